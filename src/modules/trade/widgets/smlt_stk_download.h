#pragma once
// 数据下载: the selection window of the capture definition "<function>-
// <caption>" lists the rows; each 确定 writes the ticked ones to the
// terminal's download folder (one file per voucher, or one per run) and
// takes them off the list once their file is written. The window stays
// open for more until it is closed.
#include "modules/trade/widgets/smlt_stk_exchange.h"

#include <memory>

class Tfrm_sys_capture;

class Tsmlt_stk_download : public Tsmlt_stk_exchange {
  VEL_CLASS(Tsmlt_stk_download, Tsmlt_stk_exchange)
public:
  Tsmlt_stk_download();
  ~Tsmlt_stk_download() override;
  TVelActionResult Execute(QVariant& rec) override;
  // The OK handler of the selection window.
  void Save();
  Tfrm_sys_capture* Form() const { return frm_sys_capture.get(); }

protected:
  QString GetGrantName() const override { return QStringLiteral("数据下载"); }
  // The business type of "interface.txt" the kind writes.
  virtual QString Kind() const { return QString(); }

private:
  std::unique_ptr<Tfrm_sys_capture> frm_sys_capture;
};

class TSmltDownloadStkPrepare : public Tsmlt_stk_download {
  VEL_CLASS(TSmltDownloadStkPrepare, Tsmlt_stk_download)
protected:
  QString Kind() const override { return QStringLiteral("备货订单"); }
};

class Tsmlt_stk_adj_download : public Tsmlt_stk_download {
  VEL_CLASS(Tsmlt_stk_adj_download, Tsmlt_stk_download)
protected:
  QString Kind() const override { return QStringLiteral("商品盘点"); }
};

class Tsmlt_stk_ini_download : public Tsmlt_stk_download {
  VEL_CLASS(Tsmlt_stk_ini_download, Tsmlt_stk_download)
protected:
  QString Kind() const override { return QStringLiteral("期初入库"); }
};

class Tsmlt_stk_pur_download : public Tsmlt_stk_download {
  VEL_CLASS(Tsmlt_stk_pur_download, Tsmlt_stk_download)
protected:
  QString Kind() const override { return QStringLiteral("采购入库"); }
};

class Tsmlt_stk_sal_download : public Tsmlt_stk_download {
  VEL_CLASS(Tsmlt_stk_sal_download, Tsmlt_stk_download)
protected:
  QString Kind() const override { return QStringLiteral("销售出库"); }
};
