#pragma once
// A line of a filled-in stock-take list as the session values of its
// adjustment record: the goods (stk_item_sCode … stk_item_sStore under the
// ledger's names sItemCode … sStore, and under the list's short names
// sCode … sStore), lot, grade and id number, and the quantity counted less
// book (stk_trx_detail_nActualQty − stk_trx_detail_nBalanceQty) in nIssQty
// (issue kind) or nRecQty (receipt kind).
#include <QString>

class TVelParameters;
class TVelRecordset;

// The columns a stock-take list line holds, in list order.
extern const char* const kVelStockTakeColumns[11];

void VelStockTakeAdjustment(const TVelRecordset& Lines, int Row, bool Issue, TVelParameters& Session);

// The difference of a loaded list line: the typed stk_trx_detail_nDiffQty,
// or, when that is 0, counted less book (a list whose 实盘数量 was changed).
double VelStockTakeDifference(const TVelParameters& Line);

// The session values of the record a loaded list line makes (its values,
// then the difference in nRecQty, the load's voucher once there is one, the
// line's TableName_ columns under their short names and the goods under the
// ledger's names); false, and nothing set, when the line has no difference.
bool VelStockTakeLoadLine(const TVelParameters& Line, const QString& TableName, const QString& Vocno, TVelParameters& Session);
