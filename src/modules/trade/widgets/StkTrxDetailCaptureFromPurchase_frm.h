#pragma once
// Stock receipts from purchase-order lines ("设置" asks how to fill the
// receipt lot and the supplier mark); a serial-managed line asks one serial
// number per unit and makes one receipt line per unit, all in one voucher.
// Also the hand-over of shipping notices from order lines (cut down to the
// stock on hand when the user agrees) and of item quality checks (which
// makes nothing here).
#include "workflow/widgets/sys_capture_frm.h"
#include "core/widgets/VelDialogForm.h"

class QRadioButton;
class QPushButton;

class TfrmStkTrxDetailCaptureFromPurchaseConfig : public TVelDialogForm {
  Q_OBJECT

public:
  explicit TfrmStkTrxDetailCaptureFromPurchaseConfig(QWidget* AOwner = nullptr);
  QRadioButton* rdoSetRotnoAsVocno;
  QRadioButton* rdoSetRotnoAsNew;
  QRadioButton* rdoSetRotnoAsEmpty;
  QRadioButton* rdoSetItemNoAsUnitName;
  QRadioButton* rdoSetItemNoAsEmpty;
  QPushButton* btn_ok;
  QPushButton* BitBtn2;
};

class TfrmStkTrxDetailCaptureFromPurchase : public Tfrm_sys_capture {
  Q_OBJECT
  VEL_CLASS(TfrmStkTrxDetailCaptureFromPurchase, Tfrm_sys_capture)

public:
  explicit TfrmStkTrxDetailCaptureFromPurchase(QWidget* AOwner = nullptr, bool IsMdiChild = false)
      : Tfrm_sys_capture(AOwner, IsMdiChild) {}
  // The base step, then "设置"; true on OK.
  bool ConfirmBeforeCapture() override;
  // The lot and the supplier mark as set; a serial-managed line one
  // receipt line per unit ("商品序列号"), Cancel ending the run.
  bool GenerateRecord(bool& Abort) override;

  bool FSetRotnoAsVocno = false;
  bool FSetRotnoAsNew = true;
  bool FSetRotnoAsEmpty = false;
  bool FSetItemNoAsUnitName = true;
  bool FSetItemNoAsEmpty = false;
};

class TfrmSalShipNotifyCapture : public Tfrm_sys_capture {
  Q_OBJECT
  VEL_CLASS(TfrmSalShipNotifyCapture, Tfrm_sys_capture)

public:
  explicit TfrmSalShipNotifyCapture(QWidget* AOwner = nullptr, bool IsMdiChild = false) : Tfrm_sys_capture(AOwner, IsMdiChild) {}
  // Less stock ("nBalQty") than the notice ("nNotifyQty"): asks whether
  // to notify the stock on hand (0 when it is negative); then the base step.
  bool InputCaptureParams() override;
};

class Tfrm_qcm_item_check_capture : public Tfrm_sys_capture {
  Q_OBJECT
  VEL_CLASS(Tfrm_qcm_item_check_capture, Tfrm_sys_capture)

public:
  explicit Tfrm_qcm_item_check_capture(QWidget* AOwner = nullptr, bool IsMdiChild = false) : Tfrm_sys_capture(AOwner, IsMdiChild) {}
  void BeforeGenerate() override;
  // Makes nothing: false, saying once per run "质检记录不在此生成。".
  bool GenerateRecord(bool& Abort) override;

private:
  bool FSaid = false;
};

// A receipt quantity as a count of units: rounded to the nearest whole
// number, halves to even.
int VelUnitCount(double Qty);
