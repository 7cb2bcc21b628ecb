#pragma once
// Toolbar actions of the plan and BOM lists: the BOM depth check of every
// product in the list (TMpsBomLevelCheck) and the urgency of a plan passed
// down its BOM to the plans of every component (TMpsPlanSetPlanLevel).
#include "runtime/widgets/VelActionButton.h"

#include <QStringList>

class TVelProgressIndicator;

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
