#pragma once
// "MRP运算": the hand-over of a master-schedule plan. Each ticked demand
// row is balanced into planned supply and exploded through every BOM level
// (TVelPlanExplosion over mps_plan, mps_bom and mps_item); the records are
// stored in the target plan function, its production plans shown in the
// opener's grid. A row whose explosion fails stays ticked with its message.
#include "workflow/widgets/sys_capture_frm.h"

#include <memory>

class QCheckBox;
class QPushButton;
class TVelDateTimeEdit;
class TVelFloatEdit;
class TVelParameters;
class TVelPlanExplosion;
struct TVelPlanExplosionSetup;

class TfrmMpsPlanMRPCalc : public Tfrm_sys_capture {
  Q_OBJECT
  VEL_CLASS(TfrmMpsPlanMRPCalc, Tfrm_sys_capture)

public:
  TfrmMpsPlanMRPCalc(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TfrmMpsPlanMRPCalc() override;

  bool GenerateRecord(bool& Abort) override;
  void BeforeGenerate() override;
  void AfterGenerate() override;

  // The explosion of the current run; null outside one.
  TVelPlanExplosion* Explosion() const { return FExplosion.get(); }

protected:
  // The tables and logic names of the family member.
  virtual TVelPlanExplosionSetup Setup() const;
  // The explosion of the run, storing through the target function.
  void StartExplosion();
  // The source row: what the hand-over mapped, and the plan columns of the
  // ticked row under their own names (rid, sKind, sVocno, sItemCode …).
  void SourceRow(TVelParameters& Source) const;

private:
  std::unique_ptr<TVelPlanExplosion> FExplosion;
};

// "手工排程": the start, end and quantity of a production plan set by hand.
class Tfrm_mps_plan_mrp_manual : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_mps_plan_mrp_manual, TVelForm)

public:
  explicit Tfrm_mps_plan_mrp_manual(QWidget* AOwner = nullptr, bool IsMdiChild = false);

  bool FormInit() override;
  void reject() override { SetModalResult(mrCancel); }
  // OK only when both dates and the quantity are given, checked in that order.
  void btn_okClick();

  TVelDateTimeEdit* dat_dBegDate;
  TVelDateTimeEdit* dat_dEndDate;
  TVelFloatEdit* flt_nProvQty;
  QCheckBox* chk_confirm;
  QPushButton* btn_ok;
  QPushButton* BitBtn2;
};

// "手工排程" on the master schedule: for each ticked demand the planner sets
// a production plan in Tfrm_mps_plan_mrp_manual; it is stored and, with
// "立即确认" ticked, exploded from its dependent demand on, every BOM row
// stored as it comes (no record location).
class TfrmMpsPlanMRPManual : public TfrmMpsPlanMRPCalc {
  Q_OBJECT
  VEL_CLASS(TfrmMpsPlanMRPManual, TfrmMpsPlanMRPCalc)

public:
  using TfrmMpsPlanMRPCalc::TfrmMpsPlanMRPCalc;
  bool GenerateRecord(bool& Abort) override;
  void BeforeGenerate() override;

protected:
  TVelPlanExplosionSetup Setup() const override;
};
