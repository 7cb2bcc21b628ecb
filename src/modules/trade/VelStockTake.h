#pragma once
// A line of a filled-in stock-take list as the session values of its
// adjustment record: the goods (stk_item_sCode … stk_item_sStore under the
// ledger's names sItemCode … sStore, and under the list's short names
// sCode … sStore), lot, grade and id number, and the quantity counted less
// book (stk_trx_detail_nActualQty − stk_trx_detail_nBalanceQty) in nIssQty
// (issue kind) or nRecQty (receipt kind).
class TVelParameters;
class TVelRecordset;

// The columns a stock-take list line holds, in list order.
extern const char* const kVelStockTakeColumns[11];

void VelStockTakeAdjustment(const TVelRecordset& Lines, int Row, bool Issue, TVelParameters& Session);
