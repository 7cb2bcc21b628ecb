#pragma once
// Stock-in of processing task tickets: for each ticked task "入库" asks the
// good, work-scrap and material-scrap quantities and the worker, and each
// rank with a quantity becomes one stock record of the target function
// (sRank "合格", "工废" or "料废", sPerson the worker, nRecQty the quantity).
// A negative quantity is refused in the dialog; the task counts as
// generated only when every rank it asked for was stored.
#include "core/widgets/VelDialogForm.h"
#include "core/VelParameters.h"
#include "workflow/widgets/sys_capture_frm.h"

class QLabel;
class QPushButton;
class TVelEdit;
class TVelFloatEdit;

// "入库": the quantities of one task ticket by quality rank.
class Tfrm_stk_trx_detail_capture_by_mcs_task_gaf : public TVelDialogForm {
  Q_OBJECT

public:
  explicit Tfrm_stk_trx_detail_capture_by_mcs_task_gaf(QWidget* AOwner = nullptr);

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }
  // OK unless a quantity is negative ("数量不能为负数。", the edit focused).
  void btnOKClick();
  // A quantity as typed, 0 when empty.
  static double Quantity(TVelFloatEdit* Edit);

  QLabel* lbl_prompt;
  TVelFloatEdit* flt_nHGQty;
  TVelFloatEdit* flt_nGFQty;
  TVelFloatEdit* flt_nLFQty;
  TVelEdit* edt_sWorker;
  QPushButton* btnOK;
  QPushButton* btnCancel;

private:
  TVelParameters FGlobalParam;
};

class Tfrm_stk_trx_detail_capture_by_mcs_task : public Tfrm_sys_capture {
  Q_OBJECT
  VEL_CLASS(Tfrm_stk_trx_detail_capture_by_mcs_task, Tfrm_sys_capture)

public:
  explicit Tfrm_stk_trx_detail_capture_by_mcs_task(QWidget* AOwner = nullptr, bool IsMdiChild = false)
      : Tfrm_sys_capture(AOwner, IsMdiChild) {}
  // "入库" takes the place of the target's input form.
  void BeforeGenerate() override;
  // "入库" for the ticked task; Cancel leaves the row.
  bool GenerateRecord(bool& Abort) override;
  // One stock record of that rank, worker and quantity from the session
  // set; nothing (and true) for a zero quantity. False when the insert
  // failed (the service has said why).
  bool InsertRankRecord(const QString& Rank, const QString& Worker, double Quantity);

private:
  TVelParameters FSession;
};
