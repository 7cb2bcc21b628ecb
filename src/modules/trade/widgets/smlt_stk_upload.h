#pragma once
// 数据上传: the files of the terminal's upload folder matching the kind's
// rule are offered ("请选择需要上传的文件"); each chosen file is checked
// against its download file where the kind asks for it and booked line by
// line through the business server's insert into the function's table.
// A file that went in completely is deleted, one that did not keeps only
// its failed lines; an error in a file asks whether to go on.
#include "modules/trade/widgets/smlt_stk_exchange.h"

#include <QStringList>

class TVelProgressIndicator;

class Tsmlt_stk_upload : public Tsmlt_stk_exchange {
  VEL_CLASS(Tsmlt_stk_upload, Tsmlt_stk_exchange)
public:
  TVelActionResult Execute(QVariant& rec) override;
  void UploadFiles(TVelProgressIndicator* Indicator);
  void UploadFile(const QString& FileName);

protected:
  QString GetGrantName() const override { return QStringLiteral("数据上传"); }
  virtual QString Kind() const { return QString(); }

  QString FFileFilter;
  QString FDownloadPath;
  QStringList FUploadFiles;
};

#define VEL_STK_UPLOAD_KIND(ClassName, KindText)                     \
  class ClassName : public Tsmlt_stk_upload {                        \
    VEL_CLASS(ClassName, Tsmlt_stk_upload)                           \
  protected:                                                         \
    QString Kind() const override { return QStringLiteral(KindText); } \
  };

VEL_STK_UPLOAD_KIND(TSmltUploadStkBox, "装箱管理")
VEL_STK_UPLOAD_KIND(Tsmlt_stk_adj_upload, "商品盘点")
VEL_STK_UPLOAD_KIND(Tsmlt_stk_draw_upload, "维修领料")
VEL_STK_UPLOAD_KIND(Tsmlt_stk_ini_upload, "期初入库")
VEL_STK_UPLOAD_KIND(Tsmlt_stk_iss_upload, "商品出库")
VEL_STK_UPLOAD_KIND(Tsmlt_stk_pur_upload, "采购入库")
VEL_STK_UPLOAD_KIND(Tsmlt_stk_rec_upload, "商品入库")
VEL_STK_UPLOAD_KIND(Tsmlt_stk_sal_upload, "销售出库")

#undef VEL_STK_UPLOAD_KIND
