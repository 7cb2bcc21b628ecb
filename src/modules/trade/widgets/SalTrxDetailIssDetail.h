#pragma once
// The issue records of the selected sales lines, in the detail window of
// the function "<function>-<caption with \ as ->": the session holds the
// current line under its full names and "wherestr" the selected lines'
// rids (whole numbers only; empty without a selection).
#include "runtime/widgets/VelActionButton.h"

class TSalTrxDetailIssDetail : public TVelActionButton {
  VEL_CLASS(TSalTrxDetailIssDetail, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
};
