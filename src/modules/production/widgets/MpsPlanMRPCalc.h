#pragma once
// "MRP运算": the hand-over of a master-schedule plan. Each ticked demand
// row is balanced into planned supply and exploded through every BOM level
// (TVelPlanExplosion over mps_plan, mps_bom and mps_item); the records are
// stored in the target plan function, its production plans shown in the
// opener's grid. A row whose explosion fails stays ticked with its message.
#include "workflow/widgets/sys_capture_frm.h"

#include <memory>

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

private:
  std::unique_ptr<TVelPlanExplosion> FExplosion;
};
