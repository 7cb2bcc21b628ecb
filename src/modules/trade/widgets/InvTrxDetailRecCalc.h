#pragma once
// 入库核价: every receipt row of the grid not yet "已核", in grid order,
// is priced from its received unit price: nRecCostPrice := nRecPrice,
// mRecCost := nRecQty × nRecPrice to the cent (halves to the even cent),
// sCalcStatus := "已核", through the data service's "修改". A row at price 0
// asks whether to go on (No ends the run, Yes leaves it unpriced); a
// refused row ends the run.
#include "modules/trade/widgets/VelCostRowRun.h"

class TInvTrxDetailRecCalc : public TVelCostRowRun {
  VEL_CLASS(TInvTrxDetailRecCalc, TVelCostRowRun)
public:
  TVelActionResult Execute(QVariant& rec) override;

protected:
  QString FTableName;
};
