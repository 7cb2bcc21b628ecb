#pragma once
// 结算成本设置 of the settlement book: every row of the grid, in grid
// order, gets its received price and cost as its price and cost
// (nPrice := nRecPrice, mCost := mRecCost) through the data service's
// "修改"; a refused row ends the run, the rows before it keep their values.
#include "modules/trade/widgets/VelCostRowRun.h"

class Tacc_inventory_set_cost : public TVelCostRowRun {
  VEL_CLASS(Tacc_inventory_set_cost, TVelCostRowRun)
public:
  TVelActionResult Execute(QVariant& rec) override;
};
