#pragma once
// Inventory costing: each call prices one item's issues of a period
// [begdate, enddate] from its movements in the stock ledger, in the call's
// one transaction. The movements are read in one ordered query (date, then
// row); a receipt costs mRecCost, or round2(nRecQty × nRecPrice) without
// one; everything before begdate is the opening.
// - "先进先出" / "后进先出": the opening layers are rebuilt by replaying the
//   earlier movements by quantity (their stored costs stay); a layer taken
//   whole gives its remaining cost, a part costs round2(q × layer unit).
// - "移动平均": an issue costs round2(q × average) and the balance keeps the
//   exact rest; an issue that empties the balance takes all that is left.
// - "加权平均": unit = round4((opening cost + receipt cost) / (opening qty +
//   receipt qty)); each issue costs round2(q × unit) and the period's last
//   one takes the remainder, so the issues add up to opening + receipts −
//   round2(closing qty × unit).
// For the averages the opening cost is the receipts less the stored issue
// costs, so an unpriced issue before begdate refuses the call. Issues beyond
// the stock on hand are priced at the last known unit cost (0 without one)
// and the call says so in its message. Unit costs are kept to 4 places and
// money to 2, halves to even. Before it reads, the engine locks the item's
// balance rows, so a checkout of the item waits for the run.
#include "dorvane/VelDorvaneCall.h"

#include <QString>

struct TVelCostingRequest {
  QString Item;       // sItemCode
  QString Method;     // "先进先出", "后进先出", "移动平均", "加权平均"
  QString BeginDate;  // yyyy-MM-dd
  QString EndDate;
  bool ByLot = false;  // one pool per lot (Lot; "" is a lot too)
  QString Lot;
};

class TVelCostingEngine {
public:
  // Prices the period's issue rows of the request's item (nIssCostPrice,
  // mIssCost, sCalcStatus "已核", sIssCalcMeans). Raises EVelError for an
  // unknown method, begdate after enddate or on or before
  // 库存管理.关帐日期, an unpriced earlier issue under an average; answers
  // the negative-stock note (empty when there is none).
  static QString Price(TVelCallContext& c, const TVelCostingRequest& request);

  // The costing methods of the trade objects: acc/ifm InvCalc and led
  // CalcIssCost ("CalcMeans", the item by "sCode"), inv InvCalc
  // ("sCalcMeans", "sItemCode") and inv MekInvCalc ("CalcMeans",
  // "sItemCode", "细到批号" 是 with "sRotno"). Each needs the grant 核价 of
  // the call's function where it is grant-controlled.
  static void InvCalcByCode(TVelCallContext& c);
  static void InvCalcByItem(TVelCallContext& c);
  static void MekInvCalc(TVelCallContext& c);
};
