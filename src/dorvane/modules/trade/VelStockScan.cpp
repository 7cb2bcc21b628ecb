/*
 * Answers three lookups of the stock module by reading the database: barcode rules, a serial
 * number's state and a stock-take list. The handlers share no state; each takes its input from the
 * call or its session values and returns a recordset, and unusable input is raised as EVelError.
 * Queries wraps the handlers as named operations on the ledger table, and Register hands those to
 * the module registry.
 */
#include "dorvane/modules/trade/VelStockScan.h"

#include "base/VelError.h"
#include "base/VelRound.h"
#include "dorvane/modules/trade/VelStockLedger.h"
#include "platform/ado/VelRecordset.h"

#include <QDate>

namespace VelStockScanImpl {

QString SS(const char* utf8) { return QString::fromUtf8(utf8); }

TVelRecordsetPtr BarCodeRules(TVelCallContext& c, const TVelModuleCall& call) {
  // MAX reduces the subquery to a single value even when several function rows match without
  // regard to case. With no match it yields NULL, the comparison holds for no rule, and the answer
  // is empty.
  return c.Query(SS("SELECT b.sBarCodeName AS \"sBarCodeName\", b.sBarCodeRule AS \"sBarCodeRule\" FROM sys_barcode b "
                    "WHERE b.sSystem = (SELECT MAX(f.sSystem) FROM sys_function f WHERE lower(f.sFunction) = lower(?)) ORDER BY b.rid"),
                 {call.Function});
}

// Decides which way SerialCheck tests. The mode text wins when its start or end is recognised, so
// "销售出库" is an issue by its ending; other text, or none, falls back to the function's class name.
// A function without a row counts as a receipt.
bool IsIssue(TVelCallContext& c, const TVelModuleCall& call) {
  const QString mode = c.SessionText(SS("sTrxMode")).trimmed();
  if (mode.startsWith(SS("出")) || mode.endsWith(SS("出库"))) return true;
  if (mode.startsWith(SS("入")) || mode.endsWith(SS("入库"))) return false;
  const TVelRecordsetPtr cls =
      c.Query(SS("SELECT sClassName FROM sys_function WHERE lower(sFunction) = lower(?)"), {call.Function});
  cls->First();
  return !cls->Eof() && cls->AsString(0).contains(SS("iss"), Qt::CaseInsensitive);
}

TVelRecordsetPtr SerialCheck(TVelCallContext& c, const TVelModuleCall& call) {
  const QString serial = c.SessionText(SS("sSerialNo")).trimmed();
  if (serial.isEmpty()) throw EVelError(SS("没有需要检查的序列号。"));
  // An aggregate without GROUP BY returns one row even for an unknown serial number, and COALESCE
  // turns its NULL sum into 0, so the value can be read without an Eof test.
  const TVelRecordsetPtr held = c.Query(
      SS("SELECT COALESCE(SUM(nRecQty - nIssQty), 0) FROM stk_trx_detail WHERE sSerialNo = ?"), {serial});
  held->First();
  // Rounding drops floating-point residue: a net sum of 0.00001 becomes 0 and counts as not on
  // hand.
  const bool onHand = VelRoundHalfEven(held->AsFloat(0), 4) > 0;
  if (IsIssue(c, call)) {
    if (!onHand) throw EVelError(SS("序列号“%1”不在库存中。").arg(serial));
  } else if (onHand) {
    throw EVelError(SS("序列号“%1”已经在库。").arg(serial));
  }
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(SS("sSerialNo"), TVelFieldType::ftWideString, 255);
  rs->AppendRecord({serial});
  rs->First();
  return rs;
}

TVelRecordsetPtr StockSituation(TVelCallContext& c, const TVelModuleCall& call) {
  const bool byLot = c.SessionText(SS("细到跟踪批号")).trimmed() == SS("是");
  QString sql = SS("SELECT stk_trx_detail.sStore, stk_trx_detail.sItemCode, MAX(stk_trx_detail.sItemName), MAX(stk_trx_detail.sItemSpec), "
                   "MAX(stk_trx_detail.sItemType), MAX(stk_trx_detail.sItemUom), ");
  // The empty literal holds the lot's place when lots are not split, so the quantity stays at
  // index 7 in both forms. Grouping and ordering must follow the same byLot choice.
  sql += byLot ? SS("stk_trx_detail.sRotno, ") : SS("'', ");
  sql += SS("SUM(stk_trx_detail.nRecQty - stk_trx_detail.nIssQty) FROM stk_trx_detail WHERE 1 = 1");
  QVariantList params;
  // Ten characters keep just the date part: "2024-05-31 18:30:00" becomes "2024-05-31".
  const QString end = c.SessionText(SS("enddate")).trimmed().left(10);
  if (!end.isEmpty()) {
    if (!QDate::fromString(end, Qt::ISODate).isValid()) throw EVelError(SS("盘点表截止日期“%1”不正确。").arg(end));
    sql += SS(" AND stk_trx_detail.dTrxDate <= ?");
    params << end;
  }
  if (!call.Sources.Where.trimmed().isEmpty()) {
    // The brackets keep an OR inside the caller's condition from bypassing the date limit. Its
    // parameters are appended after the end date because the placeholders are filled in order.
    sql += SS(" AND (") + call.Sources.Where + QLatin1Char(')');
    params += call.Sources.WhereParams;
  }
  sql += SS(" GROUP BY stk_trx_detail.sStore, stk_trx_detail.sItemCode");
  if (byLot) sql += SS(", stk_trx_detail.sRotno");
  if (!call.Sources.Having.trimmed().isEmpty()) sql += SS(" HAVING ") + call.Sources.Having;
  sql += SS(" ORDER BY stk_trx_detail.sItemCode, stk_trx_detail.sStore");
  if (byLot) sql += SS(", stk_trx_detail.sRotno");
  const TVelRecordsetPtr rows = c.Query(sql, params);
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const char* f : {"stk_item_sCode", "stk_item_sName", "stk_item_sSpec", "stk_item_sType", "stk_item_sUom", "stk_item_sStore",
                        "stk_trx_detail_sRotno"})
    rs->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 100);
  for (const char* f : {"stk_trx_detail_nBalanceQty", "stk_trx_detail_nActualQty", "stk_trx_detail_nDiffQty"})
    rs->AddField(QString::fromLatin1(f), TVelFieldType::ftFloat);
  for (rows->First(); !rows->Eof(); rows->Next()) {
    const double qty = VelRoundHalfEven(rows->AsFloat(7), 4);
    // The query starts with the store while the answer puts it sixth, hence index 0 after index 5.
    // A book quantity of 12.5 gives 12.5, 12.5 and a difference of 0.
    rs->AppendRecord({rows->AsString(1), rows->AsString(2), rows->AsString(3), rows->AsString(4), rows->AsString(5), rows->AsString(0),
                      rows->AsString(6), qty, qty, 0.0});
  }
  rs->First();
  return rs;
}

}  // namespace VelStockScanImpl

namespace VelStockScan {

QVector<TVelModuleOperation> Queries() {
  QVector<TVelModuleOperation> out;
  const auto add = [&](const char* name, TVelModuleHandler handler) {
    TVelModuleOperation op;
    op.Kind = TVelModuleKind::mkQuery;
    op.Name = QString::fromUtf8(name);
    op.Table = QString::fromLatin1(VelStockLedger::kLedgerTable);
    op.Handler = std::move(handler);
    out << op;
  };
  add("条码规则列表", VelStockScanImpl::BarCodeRules);
  add("序列号检查", VelStockScanImpl::SerialCheck);
  add("库存情况", VelStockScanImpl::StockSituation);
  return out;
}

void Register() {
  for (const TVelModuleOperation& op : Queries()) VelModuleOperations::Register(op);
}

}  // namespace VelStockScan
