#pragma once
// 单件入库 / 单件出库: goods received or issued piece by piece from a
// hand-over. For each ticked source line the hand-over window asks the
// product's barcode rule ("条码规则查询") and opens a scanning window for
// that one product; every scanned piece becomes one record of the target
// function (with the source line's values), and the line counts as done
// when every piece was stored.
#include "modules/trade/widgets/stk_trx_detail_scan_frm.h"
#include "workflow/widgets/sys_capture_frm.h"

#include <functional>
#include <memory>

class Tcio_sys_data;

// Stores one scanned piece: its session values; true when stored.
using TStkTrxDetailInsertEvent = std::function<bool(QObject* Sender, const QVariant& SessionParamstr)>;

// The scanning window of one product: the rule is the product's, a scan of
// other goods is refused with the product shown, no serial is checked
// against the stock, and posting goes through OnInsert; the window closes
// with OK once every piece was stored.
class Tfrm_stk_trx_detail_single_capture : public Tfrm_stk_trx_detail_scan {
  Q_OBJECT
  VEL_CLASS(Tfrm_stk_trx_detail_single_capture, Tfrm_stk_trx_detail_scan)

public:
  using Tfrm_stk_trx_detail_scan::Tfrm_stk_trx_detail_scan;
  bool FormInit() override;

  QString BarCodeRule;
  QString ItemCode, ItemName, ItemSpec, ItemType;
  TStkTrxDetailInsertEvent OnInsert;
  QLabel* pnl_ItemInfo = nullptr;

protected:
  QString NoRuleText() const override;
  bool AcceptGoods(const TVelParameters& Session) override;
  bool CheckSerials() const override { return false; }
  bool AsksPostingForm() const override { return false; }
  bool InsertLine(TVelParameters& Session) override;
  void AfterPost() override;
};

class Tfrm_stk_trx_detail_single_rec_capture : public Tfrm_stk_trx_detail_single_capture {
  Q_OBJECT
  VEL_CLASS(Tfrm_stk_trx_detail_single_rec_capture, Tfrm_stk_trx_detail_single_capture)

public:
  using Tfrm_stk_trx_detail_single_capture::Tfrm_stk_trx_detail_single_capture;
  QString GetActionCaption() const override { return QStringLiteral("入库"); }
};

class Tfrm_stk_trx_detail_single_iss_capture : public Tfrm_stk_trx_detail_single_capture {
  Q_OBJECT
  VEL_CLASS(Tfrm_stk_trx_detail_single_iss_capture, Tfrm_stk_trx_detail_single_capture)

public:
  using Tfrm_stk_trx_detail_single_capture::Tfrm_stk_trx_detail_single_capture;
  QString GetActionCaption() const override { return QStringLiteral("出库"); }
  bool IsIssue() const override { return true; }
};

// The hand-over window whose generation step scans each line's pieces.
class TfrmStkTrxDetailSingleCapture : public Tfrm_sys_capture {
  Q_OBJECT
  VEL_CLASS(TfrmStkTrxDetailSingleCapture, Tfrm_sys_capture)

public:
  explicit TfrmStkTrxDetailSingleCapture(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TfrmStkTrxDetailSingleCapture() override;
  void BeforeGenerate() override;
  // True when the scanning window of the line closed with OK.
  bool GenerateRecord(bool& Abort) override;
  void AfterGenerate() override;

protected:
  // The scanning window of the kind, for the function named.
  virtual std::unique_ptr<Tfrm_stk_trx_detail_single_capture> CreateSingleCaptureForm() = 0;
  virtual QString SingleSuffix() const = 0;

private:
  std::unique_ptr<Tcio_sys_data> cio_sys_data;
};

class TfrmStkTrxDetailSingleRecCapture : public TfrmStkTrxDetailSingleCapture {
  Q_OBJECT
  VEL_CLASS(TfrmStkTrxDetailSingleRecCapture, TfrmStkTrxDetailSingleCapture)

public:
  using TfrmStkTrxDetailSingleCapture::TfrmStkTrxDetailSingleCapture;

protected:
  std::unique_ptr<Tfrm_stk_trx_detail_single_capture> CreateSingleCaptureForm() override;
  QString SingleSuffix() const override { return QStringLiteral("-单件入库"); }
};

class TfrmStkTrxDetailSingleIssCapture : public TfrmStkTrxDetailSingleCapture {
  Q_OBJECT
  VEL_CLASS(TfrmStkTrxDetailSingleIssCapture, TfrmStkTrxDetailSingleCapture)

public:
  using TfrmStkTrxDetailSingleCapture::TfrmStkTrxDetailSingleCapture;

protected:
  std::unique_ptr<Tfrm_stk_trx_detail_single_capture> CreateSingleCaptureForm() override;
  QString SingleSuffix() const override { return QStringLiteral("-单件出库"); }
};
