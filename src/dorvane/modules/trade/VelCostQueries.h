#pragma once
// The cost and quantity figures the trade module answers:
// - "存货核算成本查询" (sales book): the unit cost of an item in the month of
//   the line's date, from its priced issues in the ledger, else the average
//   cost of its stock on hand; no row when it has neither;
// - "产品核算成本查询" (sales book): the product's cost of the business
//   period holding the line's date (uam_product_cost);
// - "设置建议数量" (purchase orders): one order line's suggested quantity,
//   the item's sales of a period raised by a percentage.
// All arithmetic is decimal (TVelDecimal); see docs/business-logic.md.
#include "dorvane/objects/VelModuleOperations.h"

#include <QVector>

namespace VelCostQueries {

inline constexpr const char* kSalesBookTable = "sal_book";
inline constexpr const char* kPurchaseOrderTable = "pur_order";

// The three, ready to register.
QVector<TVelModuleOperation> Operations();

}  // namespace VelCostQueries
