#pragma once
// "联想": the association query. The user ticks fields of the current row;
// the screen queries again for the records that match the row in those
// fields (arParameter with the matched values and "wherestr"), within the
// user's data slice.
#include "runtime/widgets/VelActionButton.h"

class TVelLegend : public TVelActionButton {
  VEL_CLASS(TVelLegend, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;

protected:
  QString GetGrantName() const override { return QStringLiteral("查询"); }
};
