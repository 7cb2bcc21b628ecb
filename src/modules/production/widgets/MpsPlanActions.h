#pragma once
// Toolbar actions of the plan and BOM lists: the BOM depth check of every
// product in the list (TMpsBomLevelCheck), the urgency of a plan passed
// down its BOM to the plans of every component (TMpsPlanSetPlanLevel) and
// the production plans made for the current plan (TMpsPlanTraceMakePlan).
#include "runtime/widgets/VelActionButton.h"

#include <QStringList>
#include <memory>

class TVelProgressIndicator;
class Tfrm_sys_detail;

// "料单层次检查": asks the allowed depth (10 suggested) and checks each
// product of the list with BomLevelCheck; a product whose BOM is deeper
// asks whether to go on.
class TMpsBomLevelCheck : public TVelActionButton {
  VEL_CLASS(TMpsBomLevelCheck, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  void CheckBomLevels(TVelProgressIndicator* Indicator);

protected:
  // While the list has rows.
  bool GetEnabled() const override;
};

// "加急": marks the current plan urgent ("是", red) or not ("否") and every
// open plan of its BOM's components, level by level; the plans shown in
// the list are marked at once.
class TMpsPlanSetPlanLevel : public TVelActionButton {
  VEL_CLASS(TMpsPlanSetPlanLevel, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // The question, its 29 blanks and the two lines under it.
  static QString Question();
  // The components of ItemCode (Path: the item codes from the plan down to
  // it) marked with Level, and theirs below. Failed counts the components
  // whose plans could not be marked.
  void SetChildPlanLevel(const QStringList& Item, int Depth, const QString& Level, const QStringList& Path, int& Failed);

private:
  // The shown plans of an item (code, name, spec, type, unit) get the mark.
  void MarkShownPlans(const QStringList& Item, const QString& Level);

  QString FTableName;
  bool FLoopShown = false;
};

// "生产计划": the production plans made for the current plan (those whose
// 来源单号 sRefno is its 计划单号) in the detail window of
// "<function>-生产计划", made on the first run and kept for the later ones.
class TMpsPlanTraceMakePlan : public TVelActionButton {
  VEL_CLASS(TMpsPlanTraceMakePlan, TVelActionButton)
public:
  TMpsPlanTraceMakePlan();
  ~TMpsPlanTraceMakePlan() override;
  TVelActionResult Execute(QVariant& rec) override;
  // "WHERE <table>.sKind = '生产计划' AND <table>.sRefno = '<plan number>'".
  static QString MadePlansCondition(const QString& Table, const QString& Vocno);
  Tfrm_sys_detail* DetailWindow() const { return FDetail.get(); }

private:
  std::unique_ptr<Tfrm_sys_detail> FDetail;
};
