#pragma once
// Material requirements of a production module's plan table (<m>_plan:
// sKind demand "市场需求"/"相关需求" or supply "…计划", sItemCode, nReqQty,
// nProvQty, dBegDate, dEndDate, sStatus "1-编制"/"2-确认"/"3-关闭"), netted
// against the module's stock (<m>_stock: Σ nQty per sItemCode), open
// supply, other open demand and the item's safety stock (<m>_item:
// nSafeQty, nMinLot, nLotMultiple, iAdvance, sProvType).
//
// Bucketless: dates place releases, they do not split the netting.
#include "dorvane/VelDorvaneCall.h"
#include "dorvane/objects/VelModuleOperations.h"

struct TVelMrpNetInput {
  double Required = 0;     // R
  double OnHand = 0;       // H
  double OpenSupply = 0;   // S
  double Allocated = 0;    // A: the item's other open demand
  double SafeQty = 0;      // SS
  double MinLot = 0;
  double LotMultiple = 0;
};

struct TVelMrpNetResult {
  double Balance = 0;  // V = H + S − A − SS
  double Net = 0;      // max(0, R − max(0, V))
  double Planned = 0;  // the net sized to its lot: 0 stays 0, else at least MinLot, rounded up to LotMultiple
};

// Quantities are kept to 4 decimals.
TVelMrpNetResult VelMrpNet(const TVelMrpNetInput& in);

namespace VelMrp {

// The module of a plan table ("mps" of "mps_plan"); empty for other tables.
QString PlanModule(const QString& table);
// Registers the named queries on the plan tables of the production modules:
// "物料信息查询", "物料平衡运算"/"产品物料平衡运算" (TVelMrpNetting),
// "相关需求运算"/"产品相关需求运算" (one BOM level of a stored made supply)
// "物料需求汇总" (TVelMrpExplosion, read-only) and "记录定位" (by rid, else by
// kind, voucher, item and make number), and 查询 of the
// function 生产管理-物料需求汇总 answering the same summary; and the writer of
// each plan table (no negative quantity, a voucher number, a supply
// without a start date released its lead time before its end).
void RegisterQueries();

}  // namespace VelMrp
