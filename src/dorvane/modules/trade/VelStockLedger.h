#pragma once
// The stock ledger: the only writer of the on-hand balances. Every row the
// data and voucher objects write to stk_trx_detail passes through its table
// writer, inside the call's transaction, and moves stk_balance (by store,
// item and lot) by the row's receipt less its issue:
// - a receipt adds to its balance row, made when missing, and a lot's first
//   receipt dates it (dFirstDate, iFirstRid);
// - an issue is one conditional UPDATE that takes the quantity only while
//   enough is on hand (never a read and then a write; on PostgreSQL the
//   statement re-reads a concurrent commit, so two callers cannot both take
//   the last unit), unless 库存管理.允许负库存 is 是; otherwise the call
//   fails with "商品“%1”在“%2”的库存不足（现有 %3，需要 %4）。";
// - a change moves the balance by the difference, a delete reverses;
// - no movement dated on or before 库存管理.关帐日期 is written, changed or
//   removed.
// Quantities are kept to 4 decimals and money to 2, halves to even. No
// logic step writes either table, and the data object writes no balance.
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelModuleOperations.h"

#include <QHash>
#include <memory>

namespace VelStockLedger {

inline const char* const kLedgerTable = "stk_trx_detail";
inline const char* const kBalanceTable = "stk_balance";

inline const char* const kLogicRefusal = "库存明细只能由库存记帐写入。";

// The writers of stk_trx_detail and stk_balance (registered by
// RegisterTradeOperations).
TVelTableWriter Writer();
TVelTableWriter BalanceWriter();

// Tcio_mek_stk_special.FIFOIssue: the issue row of the session values
// (store, item, quantity; no lot) taken from the item's lots at that store
// oldest first, one row per lot used, each at its lot's receipt unit cost
// ("未核" until costed), all under one voucher number (the one sent or the
// numbering rule's next). Too little stock writes nothing. Needs the grant
// 增加 of the call's function; closes the call's source row (Source*
// values); answers the rows written, prefixed with the table.
void FIFOIssue(TVelCallContext& c);

// The issues of one call (a sale's lines, say). Issue writes the issue rows
// of Values (sStore, sItemCode, nIssQty > 0, dTrxDate, sVocno, nIssPrice and
// the item's other columns; names in lower case): from the lot srotno when
// it names one, else from the item's lots oldest first as FIFOIssue takes
// them; each row at its lot's receipt unit cost. Too little stock raises
// the shortage (the call then writes nothing). No rights are checked (the
// caller's operation has). Answers the rids written.
// The ledger's columns, its row writer, the numbering rules and the stock
// parameters are read once for all the call's issues, and each row moves
// its balance as the table's writer would, without reading the row back.
class TVelStockIssues {
public:
  explicit TVelStockIssues(TVelCallContext& c);
  ~TVelStockIssues();
  TVelStockIssues(const TVelStockIssues&) = delete;
  TVelStockIssues& operator=(const TVelStockIssues&) = delete;
  // Takes the ids of that many rows in one step.
  void Reserve(int rows);
  // OrderNo: the rows' order number (a voucher's line, say); 0 numbers
  // each row by its id.
  QList<qint64> Issue(QHash<QString, QVariant>& Values, qint64 OrderNo = 0);
  // The ledger table's columns.
  const TVelTableColumns& Columns() const;

private:
  struct TState;
  std::unique_ptr<TState> F;
};

// The operation "入库" of every function on stk_trx_detail (a push item's
// logic, a design logic of that name still wins): one receipt row of the
// session values (store, item, lot, nRecQty > 0, nRecPrice or mRecCost)
// under the voucher number sent or the numbering rule's next; needs the
// grant 增加; answers the row, prefixed with the table.
inline const char* const kReceiveOperation = "入库";
TVelModuleOperation ReceiveOperation();

}  // namespace VelStockLedger
