#pragma once
// TVelInclosure (附件): the attachment window of the grid's current record;
// when it closes the record's attachment count goes into the grid's column
// "<table>_hAttach" (when the grid has one). Needs the grant "附件".
#include "runtime/widgets/VelActionButton.h"

class TVelInclosure : public TVelActionButton {
  VEL_CLASS(TVelInclosure, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;

protected:
  QString GetGrantName() const override { return QStringLiteral("附件"); }
};
