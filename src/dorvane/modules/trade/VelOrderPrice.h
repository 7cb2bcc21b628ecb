#pragma once
// "价格设置" of order and book lines: one line (by "rid") gets the unit
// price sent, to 4 places, and, when its table keeps a quantity (nQty) and
// an amount (nAmount or mAmt), the amount quantity × price to the cent. A
// line whose voucher is confirmed or closed ("2-确认", "3-关闭": the line's
// own sStatus, else its head's), or whose hChecked is "是", is refused with
// "当前单据已经被审核，不允许修改。". Needs the grant 修改 besides its own.
#include "dorvane/objects/VelModuleOperations.h"

#include <QVector>

namespace VelOrderPrice {

// The line tables it serves, each with the head table of its voucher
// (empty when the line carries its own status).
struct TVelPricedTable {
  const char* Lines;
  const char* Head;
};
const QVector<TVelPricedTable>& PricedTables();

QVector<TVelModuleOperation> Operations();

}  // namespace VelOrderPrice
