#pragma once
// The stock module's queries of the scanning windows and the stock-take
// list, for every function on stk_trx_detail:
// - "条码规则列表": the barcode rules (sBarCodeName, sBarCodeRule) of the
//   call's function's system, in the order they were entered;
// - "序列号检查": the serial number "sSerialNo" against the ledger: a
//   receipt refuses one already on hand ("序列号“%1”已经在库。"), an issue
//   one that is not ("序列号“%1”不在库存中。"). The kind comes from
//   "sTrxMode" (出… / 入…), else from the function's window class (…iss…
//   is an issue);
// - "库存情况": the on-hand quantity per store and item, and per lot when
//   "细到跟踪批号" is 是, up to "enddate", through the call's checked
//   "wherestr" and "havingstr"; the answer holds the stock-take list's
//   columns (stk_item_sCode … stk_trx_detail_nDiffQty, counted = book).
#include "dorvane/objects/VelModuleOperations.h"

namespace VelStockScan {
QVector<TVelModuleOperation> Queries();
void Register();
}  // namespace VelStockScan
