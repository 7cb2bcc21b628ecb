#pragma once
// TVelMoveUp (上移) and TVelMoveDown (下移): the current record changes
// places with the one above or below it in the function's own order: the
// business server exchanges the two order numbers ("exchgorderno") and
// the grid shows each record with the other's former number, the current
// row staying on its record.
#include "actions/widgets/VelRowActions.h"

class TVelMoveUp : public TVelRowAction {
  VEL_CLASS(TVelMoveUp, TVelRowAction)
public:
  TVelActionResult Execute(QVariant& rec) override;

protected:
  bool GetEnabled() const override;
  // The neighbour's place: -1 above, +1 below.
  virtual int Step() const { return -1; }
};

class TVelMoveDown : public TVelMoveUp {
  VEL_CLASS(TVelMoveDown, TVelMoveUp)
protected:
  int Step() const override { return 1; }
};
