#pragma once
// 成本核算 of the sales book: every row of the grid, in grid order, gets
// its unit cost from GetCostPrice, divided by the rate of the line's
// currency (asked once per currency in a run): nCostPrice = cost ÷ rate
// to 4 places, mCost = nCostPrice × nConfirmQty to the cent, sCalcCost
// "是", through the data service's "修改". A row without a cost is left as
// it is; a refused row or a cancelled rate ends the run.
#include "modules/trade/widgets/VelCostRowRun.h"

class TSalBookCostCalc : public TVelCostRowRun {
  VEL_CLASS(TSalBookCostCalc, TVelCostRowRun)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // The unit cost of the current row (its values are in SessionParam);
  // false when it has none. The base has none.
  virtual bool GetCostPrice(double& Price);

protected:
  // "query" with the operation Query; the first row's nCostPrice.
  bool QueryCostPrice(const QString& Query, double& Price);
  void CalcCosts();
};

class TSalBookCostCalcByProduct : public TSalBookCostCalc {
  VEL_CLASS(TSalBookCostCalcByProduct, TSalBookCostCalc)
public:
  bool GetCostPrice(double& Price) override;
};

class TSalBookCostCalcByInventory : public TSalBookCostCalc {
  VEL_CLASS(TSalBookCostCalcByInventory, TSalBookCostCalc)
public:
  bool GetCostPrice(double& Price) override;
};
