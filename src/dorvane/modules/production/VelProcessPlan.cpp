/*
 * Answers BOM and routing queries for production modules, writes a plan's chosen BOM, routing and
 * process times into its row, and explodes a stored made supply into the demand of one BOM level.
 * BOM handlers derive the module from the call's table name and read that module's tables, while
 * routing handlers read the shared aps_routing. The setters load the plan by rid, check the choice
 * against the lists the queries offer, then update and answer the row. SetProcessInfo relies on
 * the stored sProcCode and DependentDemand on the stored sBOMCode, so a new choice must be saved
 * before either runs. Optional columns are looked up first and replaced by literals when absent.
 */
#include "dorvane/modules/production/VelProcessPlan.h"

#include "base/VelError.h"
#include "core/VelDecimal.h"
#include "core/VelParameters.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelSysData.h"
#include "platform/ado/VelRecordset.h"

#include <QSet>

namespace VelProcessPlanImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// These are stored data values, compared with sKind and sDirection in the SQL below, so changing
// one here would stop existing rows from matching.
const char* const kProcessBom = "工艺料单";
const char* const kOutput = "产出";
const QString kRoutingTable = QStringLiteral("aps_routing");

// "MRP_plan" gives "mrp": the text before the first underscore, in lower case, to which "_bom" and
// "_item" are then added.
QString ModuleOf(const QString& table) { return table.section(QLatin1Char('_'), 0, 0).toLower(); }

// The item code column of a table: sItemCode, else sCode.
QString CodeColumn(const TVelTableColumns& t) {
  // With neither column present the answer is still sItemCode, so a caller has to check Has on the
  // result before using it in SQL.
  return t.Has(QStringLiteral("sItemCode")) || !t.Has(QStringLiteral("sCode")) ? QStringLiteral("sItemCode") : QStringLiteral("sCode");
}

// "alias.column" when the table has it, else the fallback under that name.
QString Col(const TVelTableColumns& t, const QString& alias, const char* column, const char* fallback = "''") {
  // The literal fallback keeps the select list at a fixed length, which matters because the
  // results are read by position.
  const QString name = QString::fromLatin1(column);
  return t.Has(name) ? alias + QLatin1Char('.') + name : QString::fromLatin1(fallback);
}

// The item the call is about: the stored plan's, else the session's sCode or sItemCode.
QString SessionItem(TVelCallContext& c) {
  // sCode is tried first, and a value of blanks counts as not given.
  for (const char* name : {"sCode", "sItemCode"}) {
    const QString code = c.SessionText(QString::fromLatin1(name)).trimmed();
    if (!code.isEmpty()) return code;
  }
  return {};
}

// A module's BOM voucher table with the columns this file reads.
struct TBom {
  QString Table, ItemTable;
  TVelTableColumns Columns;
  QString Code;
};

// Throws unless the table has voucher, direction and item code columns, so code holding a TBom can
// name those three without checking again. ItemTable stays empty when the module has no item
// table, and users of it must test for that.
TBom Bom(TVelCallContext& c, const QString& module) {
  TBom b;
  b.Table = module + QStringLiteral("_bom");
  b.Columns = VelDataTables::Columns(c, b.Table);
  if (!b.Columns.Has(QStringLiteral("sVocno")) || !b.Columns.Has(QStringLiteral("sDirection")))
    throw EVelError(S("料单表 %1 不是料单单据。").arg(b.Table));
  b.Code = CodeColumn(b.Columns);
  if (!b.Columns.Has(b.Code)) throw EVelError(S("料单表 %1 没有物料编码列。").arg(b.Table));
  if (!VelDataTables::Columns(c, module + QStringLiteral("_item")).Columns.isEmpty()) b.ItemTable = module + QStringLiteral("_item");
  return b;
}

// The kind condition of product BOM vouchers (true) or process BOMs (false).
QString KindCondition(const TBom& b, bool product) {
  // Without sKind every voucher counts as a product BOM and the condition has no placeholder.
  // Callers must therefore bind the kind value only when the column exists.
  if (!b.Columns.Has(QStringLiteral("sKind"))) return product ? QStringLiteral("1 = 1") : QStringLiteral("1 = 0");
  return product ? QStringLiteral("COALESCE(b.sKind, '') <> ?") : QStringLiteral("b.sKind = ?");
}

// Gives each voucher number once, in the order of its first row, and drops blank ones. Rows A, B,
// A in rid order give A, B.
QStringList Vouchers(TVelCallContext& c, const QString& sql, const QVariantList& params) {
  QStringList list;
  TVelRecordsetPtr rs = c.Query(sql, params);
  for (rs->First(); !rs->Eof(); rs->Next()) {
    const QString v = rs->AsString(0).trimmed();
    if (!v.isEmpty() && !list.contains(v)) list << v;
  }
  return list;
}

// The product BOM vouchers of an item, oldest first.
QStringList ProductVouchers(TVelCallContext& c, const TBom& b, const QString& item) {
  QVariantList params{item, S(kOutput)};
  // Matches the placeholder that KindCondition adds only when sKind exists; binding it regardless
  // would leave one parameter too many.
  if (b.Columns.Has(QStringLiteral("sKind"))) params << S(kProcessBom);
  return Vouchers(c,
                  QStringLiteral("SELECT b.sVocno FROM %1 b WHERE b.%2 = ? AND b.sDirection = ? AND %3 ORDER BY b.rid")
                      .arg(b.Table, b.Code, KindCondition(b, true)),
                  params);
}

// The process BOMs of an item: the first voucher of each, the one that
// holds no input of the item itself.
QStringList ProcessVouchers(TVelCallContext& c, const TBom& b, const QString& item) {
  // Processes of one item chain by taking the item itself as input. If V1 makes X from A, and V2
  // makes X from X and B, the NOT EXISTS drops V2 and only V1 is returned. A table without sKind
  // cannot mark process BOMs, so the list is empty.
  if (!b.Columns.Has(QStringLiteral("sKind"))) return {};
  return Vouchers(c,
                  QStringLiteral("SELECT b.sVocno FROM %1 b WHERE b.%2 = ? AND b.sDirection = ? AND b.sKind = ? AND NOT EXISTS "
                                 "(SELECT 1 FROM %1 i WHERE i.sVocno = b.sVocno AND i.sDirection <> ? AND i.%2 = b.%2) ORDER BY b.rid")
                      .arg(b.Table, b.Code),
                  {item, S(kOutput), S(kProcessBom), S(kOutput)});
}

// The item's product BOM as the BOM windows take it: the voucher its item
// row names, else its newest.
QString ChosenProductVoucher(TVelCallContext& c, const TBom& b, const QString& item) {
  // The sBOMCode of the item row counts only if it is among the product vouchers found here, so a
  // code that is outdated or names a process BOM falls through to the last voucher, the one whose
  // first row has the highest rid.
  const QStringList vouchers = ProductVouchers(c, b, item);
  if (vouchers.isEmpty()) return {};
  if (!b.ItemTable.isEmpty() && VelDataTables::Columns(c, b.ItemTable).Has(QStringLiteral("sBOMCode"))) {
    TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT sBOMCode FROM %1 WHERE sCode = ?").arg(b.ItemTable), {item});
    rs->First();
    if (!rs->Eof() && vouchers.contains(rs->AsString(0).trimmed())) return rs->AsString(0).trimmed();
  }
  return vouchers.last();
}

// The lines of vouchers: sVocno, sCode … sUom, sDirection, nInRate, nOutRate, sStore, sPhase.
TVelRecordsetPtr Lines(TVelCallContext& c, const TBom& b, const QStringList& vouchers) {
  // With no item table this column set is empty, so described never yields the alias m, which the
  // query would then not join.
  const TVelTableColumns item = b.ItemTable.isEmpty() ? TVelTableColumns() : VelDataTables::Columns(c, b.ItemTable);
  auto described = [&](const char* column) {
    // The empty fallback serves as a "not on the BOM" sign: the line's own column wins, then the
    // item master's, then an empty literal.
    const QString own = Col(b.Columns, QStringLiteral("b"), column, "");
    if (!own.isEmpty()) return own;
    return Col(item, QStringLiteral("m"), column);
  };
  TVelRecordsetPtr out = TVelRecordset::Create();
  for (const char* f : {"sVocno", "sCode", "sName", "sSpec", "sType", "sUom", "sDirection"})
    out->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 100);
  for (const char* f : {"nInRate", "nOutRate"}) out->AddField(QString::fromLatin1(f), TVelFieldType::ftFloat);
  for (const char* f : {"sStore", "sPhase"}) out->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 60);
  // The fields are defined before this return, so a caller can loop over the empty answer like a
  // filled one.
  if (vouchers.isEmpty()) return out;
  // A left join keeps BOM lines whose code has no row in the item table.
  const QString join = b.ItemTable.isEmpty() ? QString() : QStringLiteral(" LEFT JOIN %1 m ON m.sCode = b.%2").arg(b.ItemTable, b.Code);
  QStringList marks;
  QVariantList params;
  for (const QString& v : vouchers) marks << QStringLiteral("?"), params << v;
  // The select order must match the fields added above, since rows are copied by position and
  // DependentDemand reads them by number too: 1 is the code, 6 the direction, 7 nInRate, 9 the
  // store, 10 the phase.
  const QString sql =
      QStringLiteral("SELECT b.sVocno, b.%1, %2, %3, %4, %5, b.sDirection, %6, %7, %8, %9 FROM %10 b%11 WHERE b.sVocno IN (%12) ORDER BY %13")
          .arg(b.Code, described("sName"), described("sSpec"), described("sType"), described("sUom"),
               Col(b.Columns, QStringLiteral("b"), "nInRate", "0"), Col(b.Columns, QStringLiteral("b"), "nOutRate", "0"), described("sStore"),
               Col(b.Columns, QStringLiteral("b"), "sPhase"))
          .arg(b.Table, join, marks.join(QStringLiteral(", ")),
               b.Columns.Has(QStringLiteral("orderno")) ? QStringLiteral("b.orderno, b.rid") : QStringLiteral("b.rid"));
  // IN gives no order by voucher, so the result is scanned once per voucher, keeping the line
  // order within each.
  TVelRecordsetPtr rs = c.Query(sql, params);
  // In the order the vouchers were named.
  for (const QString& v : vouchers)
    for (rs->First(); !rs->Eof(); rs->Next()) {
      if (rs->AsString(0).trimmed() != v) continue;
      out->AppendRecord({v, rs->AsString(1).trimmed(), rs->AsString(2), rs->AsString(3), rs->AsString(4), rs->AsString(5),
                         rs->AsString(6).trimmed(), rs->IsNull(7) ? 0.0 : rs->AsFloat(7), rs->IsNull(8) ? 0.0 : rs->AsFloat(8),
                         rs->AsString(9), rs->AsString(10)});
    }
  out->First();
  return out;
}

// ---- routings ----

struct TRouting {
  TVelTableColumns Columns;
  QString Code;
  bool Exists() const { return !Columns.Columns.isEmpty(); }
};

// A routing table lacking its code or voucher column is treated as missing by clearing its
// columns. Exists is then false and readers answer no rows instead of failing in SQL.
TRouting Routing(TVelCallContext& c) {
  TRouting r;
  r.Columns = VelDataTables::Columns(c, kRoutingTable);
  r.Code = CodeColumn(r.Columns);
  if (r.Exists() && (!r.Columns.Has(r.Code) || !r.Columns.Has(QStringLiteral("sVocno")))) r.Columns = {};
  return r;
}

// The process rows of the item's routings (of one routing when named), in stored order.
TVelRecordsetPtr RoutingRows(TVelCallContext& c, const QString& item, const QString& routing = {}) {
  // SetProcessInfo reads these fields by position: 1 the order number, 2 the process, 3 the phase,
  // 5 the prepare time, 6 the unit time. Adding a field in between would shift them.
  TVelRecordsetPtr out = TVelRecordset::Create();
  for (const char* f : {"sVocno", "sOrderNo", "sProcName", "sPhase", "sStore"}) out->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 60);
  for (const char* f : {"nPrepareTime", "nUnitTime"}) out->AddField(QString::fromLatin1(f), TVelFieldType::ftFloat);
  const TRouting r = Routing(c);
  if (!r.Exists() || item.isEmpty()) return out;
  const QString a = QStringLiteral("r");
  QString sql = QStringLiteral("SELECT r.sVocno, %1, %2, %3, %4, %5, %6 FROM %7 r WHERE r.%8 = ?")
                    .arg(Col(r.Columns, a, "sOrderNo"), Col(r.Columns, a, "sProcName"), Col(r.Columns, a, "sPhase"), Col(r.Columns, a, "sStore"),
                         Col(r.Columns, a, "nPrepareTime", "0"), Col(r.Columns, a, "nUnitTime", "0"), kRoutingTable, r.Code);
  QVariantList params{item};
  // An empty routing name means all routings of the item, not none.
  if (!routing.isEmpty()) sql += QStringLiteral(" AND r.sVocno = ?"), params << routing;
  sql += r.Columns.Has(QStringLiteral("orderno")) ? QStringLiteral(" ORDER BY r.orderno, r.rid") : QStringLiteral(" ORDER BY r.rid");
  TVelRecordsetPtr rs = c.Query(sql, params);
  for (rs->First(); !rs->Eof(); rs->Next())
    out->AppendRecord({rs->AsString(0).trimmed(), rs->AsString(1).trimmed(), rs->AsString(2), rs->AsString(3), rs->AsString(4),
                       rs->IsNull(5) ? 0.0 : rs->AsFloat(5), rs->IsNull(6) ? 0.0 : rs->AsFloat(6)});
  out->First();
  return out;
}

// A routing has one row per process, so names repeat; each is listed once, at its first
// appearance.
QStringList RoutingNames(TVelCallContext& c, const QString& item) {
  QStringList names;
  TVelRecordsetPtr rs = RoutingRows(c, item);
  for (rs->First(); !rs->Eof(); rs->Next())
    if (!names.contains(rs->AsString(0))) names << rs->AsString(0);
  return names;
}

TVelRecordsetPtr OneColumn(const QStringList& values) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("sVocno"), TVelFieldType::ftWideString, 60);
  for (const QString& v : values) rs->AppendRecord({v});
  rs->First();
  return rs;
}

// ---- the plan tables ----

struct TPlanRow {
  // A snapshot of the plan row taken before any update. Kind comes from sKind, or from hSheet on
  // tables without it.
  QString Table, Module, Item, Kind, BomCode, ProcCode;
  qint64 Rid = 0;
  double ProvQty = 0;
  TVelTableColumns Columns;
};

// The stored plan record of the call (its rid); refuses a call without one.
TPlanRow StoredPlan(TVelCallContext& c, const QString& table) {
  VelDataTables::RequireReadableTable(c, table);
  TPlanRow p;
  p.Table = table;
  p.Module = ModuleOf(table);
  p.Columns = VelDataTables::Columns(c, table);
  p.Rid = VelDataTables::RecordId(c.Session, table);
  const QString code = CodeColumn(p.Columns);
  // A call without a record id is refused here, so handlers that should answer such a call have to
  // test the id before calling StoredPlan.
  if (p.Rid <= 0) throw EVelError(S("没有指定计划记录。"));
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT * FROM %1 WHERE rid = ?").arg(table), {p.Rid});
  rs->First();
  if (rs->Eof()) throw EVelError(S("计划记录不存在，可能已被删除。"));
  // A column the table lacks reads as empty text, so the same loader serves plan tables with
  // different columns.
  auto text = [&](const char* name) {
    const QString n = QString::fromLatin1(name);
    return rs->HasField(n) ? rs->AsString(n).trimmed() : QString();
  };
  p.Item = rs->HasField(code) ? rs->AsString(code).trimmed() : QString();
  p.Kind = p.Columns.Has(QStringLiteral("sKind")) ? text("sKind") : text("hSheet");
  p.BomCode = text("sBOMCode");
  p.ProcCode = text("sProcCode");
  p.ProvQty = rs->HasField(QStringLiteral("nProvQty")) ? rs->AsFloat(QStringLiteral("nProvQty")) : 0;
  return p;
}

// Passes only the columns and the rid, because the values held in p date from before the update.
TVelRecordsetPtr Answer(TVelCallContext& c, const TPlanRow& p) { return VelDataTables::PrefixedRecord(c, p.Columns, p.Rid); }

TVelRecordsetPtr SetBom(TVelCallContext& c, const TVelModuleCall& call) {
  const TPlanRow p = StoredPlan(c, call.Table);
  const QString chosen = c.SessionText(QStringLiteral("sBOMCode")).trimmed();
  const TBom b = Bom(c, p.Module);
  // Both kinds of voucher are allowed. Blank numbers are never in these lists, so an empty
  // sBOMCode is refused and the choice cannot be cleared this way.
  const QStringList allowed = ProcessVouchers(c, b, p.Item) + ProductVouchers(c, b, p.Item);
  bool known = false;
  for (const QString& v : allowed) known = known || v.compare(chosen, Qt::CaseInsensitive) == 0;
  if (!known) throw EVelError(S("料单“%1”不是物料 %2 的工艺料单或产品料单。").arg(chosen, p.Item));
  c.Exec(QStringLiteral("UPDATE %1 SET sBOMCode = ? WHERE rid = ?").arg(p.Table), {chosen, p.Rid});
  return Answer(c, p);
}

TVelRecordsetPtr SetRouting(TVelCallContext& c, const TVelModuleCall& call) {
  const TPlanRow p = StoredPlan(c, call.Table);
  const QString chosen = c.SessionText(QStringLiteral("sProcCode")).trimmed();
  bool known = false;
  // Compared without regard to case. If the item has no routings, or there is no usable routing
  // table, nothing matches and the call is refused.
  for (const QString& v : RoutingNames(c, p.Item)) known = known || v.compare(chosen, Qt::CaseInsensitive) == 0;
  if (!known) throw EVelError(S("工艺编号“%1”不是物料 %2 的加工工艺。").arg(chosen, p.Item));
  c.Exec(QStringLiteral("UPDATE %1 SET sProcCode = ? WHERE rid = ?").arg(p.Table), {chosen, p.Rid});
  return Answer(c, p);
}

// The routing's last process and its times: prepare once per process, unit time per piece.
TVelRecordsetPtr SetProcessInfo(TVelCallContext& c, const TVelModuleCall& call) {
  const TPlanRow p = StoredPlan(c, call.Table);
  TVelRecordsetPtr rows = RoutingRows(c, p.Item, p.ProcCode);
  // An empty sProcCode makes RoutingRows return every routing of the item, whose times must not be
  // added together, so the plan is answered unchanged.
  if (p.ProcCode.isEmpty() || rows->IsEmpty()) return Answer(c, p);
  QString lastOrder, name, phase;
  double lastKey = 0;
  bool first = true;
  // Summed as decimals so that binary fractions do not build up an error over many processes.
  TVelDecimal prepare, unit;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    prepare = prepare + TVelDecimal::FromDouble(rows->AsFloat(5));
    unit = unit + TVelDecimal::FromDouble(rows->AsFloat(6));
    bool numeric = false;
    const double key = rows->AsString(1).toDouble(&numeric);
    // Order numbers compare as numbers where they can: "10" follows "9", though as text it would
    // sort before it. On a tie the later stored row wins.
    const bool later = first || (numeric ? key >= lastKey : rows->AsString(1) >= lastOrder);
    if (later) {
      first = false;
      lastKey = key, lastOrder = rows->AsString(1), name = rows->AsString(2), phase = rows->AsString(3);
    }
  }
  // Only the unit time grows with the quantity. Unit times 0.5 and 1.25 for 100 pieces give 175;
  // prepare times 10 and 5 are added once, so nFinishTime is 190.
  const TVelDecimal plan = (unit * TVelDecimal::FromDouble(p.ProvQty)).Rounded(4);
  QStringList set;
  QVariantList params;
  // Adds the assignment and its value together, so both lists stay in step, and skips columns the
  // plan table does not have.
  auto put = [&](const char* column, const QVariant& value) {
    if (!p.Columns.Has(QString::fromLatin1(column))) return;
    set << QStringLiteral("%1 = ?").arg(QString::fromLatin1(column));
    params << value;
  };
  put("sProcName", name);
  put("sPhase", phase);
  put("nPrepareTime", prepare.Rounded(4).ToDouble());
  put("nPlanTime", plan.ToDouble());
  put("nFinishTime", (prepare + plan).Rounded(4).ToDouble());
  // The rid is appended last because its placeholder follows all the assignments. With none of the
  // columns present there is nothing to update.
  if (!set.isEmpty()) c.Exec(QStringLiteral("UPDATE %1 SET %2 WHERE rid = ?").arg(p.Table, set.join(QStringLiteral(", "))), params << p.Rid);
  return Answer(c, p);
}

TVelRecordsetPtr ProcessBoms(TVelCallContext& c, const TVelModuleCall& call) {
  VelDataTables::RequireReadableTable(c, call.Table);
  // Works from the session's item rather than a stored plan, so it can offer choices before the
  // plan row is saved.
  return OneColumn(ProcessVouchers(c, Bom(c, ModuleOf(call.Table)), SessionItem(c)));
}

TVelRecordsetPtr Routings(TVelCallContext& c, const TVelModuleCall& call) {
  VelDataTables::RequireReadableTable(c, call.Table);
  return OneColumn(RoutingNames(c, SessionItem(c)));
}

// The call's table plays no part, because all modules share aps_routing.
TVelRecordsetPtr RoutingQuery(TVelCallContext& c, const TVelModuleCall&) { return RoutingRows(c, SessionItem(c)); }

// "产品料单查询": on a BOM table the item's product BOM as the BOM windows
// take it; on a plan table every product BOM of the item, to choose from.
TVelRecordsetPtr ProductBom(TVelCallContext& c, const TVelModuleCall& call) {
  const TBom b = Bom(c, ModuleOf(call.Table));
  const QString item = SessionItem(c);
  // The same handler is registered on BOM and plan tables, and the table's suffix alone decides
  // between one voucher and all of them.
  if (call.Table.endsWith(QStringLiteral("_bom"), Qt::CaseInsensitive)) {
    const QString chosen = ChosenProductVoucher(c, b, item);
    return Lines(c, b, chosen.isEmpty() ? QStringList() : QStringList{chosen});
  }
  return Lines(c, b, ProductVouchers(c, b, item));
}

}  // namespace VelProcessPlanImpl

namespace VelProcessPlan {

using namespace VelProcessPlanImpl;

// Also used by VelPlanLevel::Register. The name must be UTF-8, since it is converted as such and
// later compared with Chinese operation names.
void RegisterOnTable(TVelModuleKind kind, const char* name, const QString& table, TVelModuleHandler handler) {
  TVelModuleOperation op;
  op.Kind = kind;
  op.Name = QString::fromUtf8(name);
  op.Table = table;
  op.Handler = std::move(handler);
  VelModuleOperations::Register(op);
}

void Register() {
  // pdm gets the two BOM table queries only; the plan table operations below cover mcs and mrp.
  for (const char* m : {"mcs", "mrp", "pdm"}) {
    const QString bom = QString::fromLatin1(m) + QStringLiteral("_bom");
    RegisterOnTable(TVelModuleKind::mkQuery, "生产工艺查询", bom, RoutingQuery);
    RegisterOnTable(TVelModuleKind::mkQuery, "产品料单查询", bom, ProductBom);
  }
  for (const char* m : {"mcs", "mrp"}) {
    const QString plan = QString::fromLatin1(m) + QStringLiteral("_plan");
    RegisterOnTable(TVelModuleKind::mkQuery, "工艺料单查询", plan, ProcessBoms);
    RegisterOnTable(TVelModuleKind::mkQuery, "工艺编号查询", plan, Routings);
    RegisterOnTable(TVelModuleKind::mkQuery, "产品料单查询", plan, ProductBom);
    RegisterOnTable(TVelModuleKind::mkOperation, "设置工艺料单", plan, SetBom);
    RegisterOnTable(TVelModuleKind::mkOperation, "设置工艺编号", plan, SetRouting);
    RegisterOnTable(TVelModuleKind::mkOperation, "设置工序信息", plan, SetProcessInfo);
  }
}

// Turns one stored supply into rows of demand, with fields named after the BOM, item and plan
// tables they come from. It writes nothing, and every case that yields no demand still answers the
// full field list.
TVelRecordsetPtr DependentDemand(TVelCallContext& c, const TVelModuleCall& call) {
  const QString table = call.Table;
  const QString module = ModuleOf(table);
  const TBom b = Bom(c, module);
  // Only names the result fields here; reading the item table further down is guarded by
  // b.ItemTable.
  const QString item = b.ItemTable.isEmpty() ? module + QStringLiteral("_item") : b.ItemTable;
  const TVelTableColumns planCols = VelDataTables::Columns(c, table);
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const char* f : {"sCode", "sName", "sSpec", "sType", "sUom", "sStore", "sPhase"})
    rs->AddField(b.Table + QLatin1Char('_') + QString::fromLatin1(f), TVelFieldType::ftWideString, 100);
  rs->AddField(b.Table + QStringLiteral("_nQty"), TVelFieldType::ftFloat);
  rs->AddField(item + QStringLiteral("_sProvType"), TVelFieldType::ftWideString, 20);
  rs->AddField(item + QStringLiteral("_sProvDept"), TVelFieldType::ftWideString, 60);
  QStringList carried;
  for (const char* f : {"sVocno", "sTraceNo", "sRefno", "sMakeno", "dTrxDate"})
    if (planCols.Has(QString::fromLatin1(f))) carried << QString::fromLatin1(f);
  // A plan table of the planners' vocabulary is dated by dEndDate.
  if (!planCols.Has(QStringLiteral("dTrxDate")) && planCols.Has(QStringLiteral("dEndDate"))) carried << QStringLiteral("dEndDate");
  for (const QString& f : carried) rs->AddField(table + QLatin1Char('_') + f, TVelFieldType::ftWideString, 100);
  // Has to come before StoredPlan, which would throw for an unsaved plan instead of answering no
  // rows.
  if (VelDataTables::RecordId(c.Session, table) <= 0) return rs;
  const TPlanRow p = StoredPlan(c, table);
  // Only a stored supply of a made kind explodes, so each demand explodes once.
  if (!p.Kind.endsWith(S("计划")) || p.Kind == S("采购计划")) return rs;
  // The plan's own sBOMCode comes first. Only the product variant falls back to the item's chosen
  // product BOM; the other one yields no demand without a stored code.
  QString voucher = p.BomCode;
  const bool product = call.Operation == S("产品相关需求运算");
  if (voucher.isEmpty() && product) voucher = ChosenProductVoucher(c, b, p.Item);
  if (voucher.isEmpty()) return rs;
  // Read again because TPlanRow does not hold the carried columns such as sTraceNo or sMakeno.
  TVelRecordsetPtr stored = c.Query(QStringLiteral("SELECT * FROM %1 WHERE rid = ?").arg(table), {p.Rid});
  stored->First();
  TVelRecordsetPtr lines = Lines(c, b, {voucher});
  for (lines->First(); !lines->Eof(); lines->Next()) {
    const QString code = lines->AsString(1);
    // The product's own rows (its output, its input from the process before) are no demand.
    if (lines->AsString(6) == S(kOutput) || code.isEmpty() || code == p.Item) continue;
    QString provType, provDept;
    if (!b.ItemTable.isEmpty()) {
      // A missing column is selected as an empty literal, and a component without an item row
      // keeps both values empty.
      const TVelTableColumns ic = VelDataTables::Columns(c, b.ItemTable);
      TVelRecordsetPtr info = c.Query(QStringLiteral("SELECT %1, %2 FROM %3 WHERE sCode = ?")
                                          .arg(ic.Has(QStringLiteral("sProvType")) ? QStringLiteral("sProvType") : QStringLiteral("''"),
                                               ic.Has(QStringLiteral("sProvDept")) ? QStringLiteral("sProvDept") : QStringLiteral("''"), b.ItemTable),
                                      {code});
      info->First();
      if (!info->Eof()) provType = info->AsString(0).trimmed(), provDept = info->AsString(1).trimmed();
    }
    // Input rate times supply quantity, to 4 decimals: 0.12346 per piece for 3 pieces is 0.37038,
    // kept as 0.3704.
    const double qty = (TVelDecimal::FromDouble(lines->AsFloat(7)) * TVelDecimal::FromDouble(p.ProvQty)).Rounded(4).ToDouble();
    // Values must follow the order of the AddField calls above, with the carried columns last. The
    // product variant leaves sPhase empty.
    QVariantList values{code, lines->AsString(2), lines->AsString(3), lines->AsString(4), lines->AsString(5), lines->AsString(9),
                        product ? QString() : lines->AsString(10), qty, provType, provDept};
    // Carried columns starting with d are dates, cut to ten characters to drop a time part.
    for (const QString& f : carried) values << (f.startsWith(u'd') ? stored->AsString(f).left(10) : stored->AsString(f));
    rs->AppendRecord(values);
  }
  rs->First();
  return rs;
}

// Runs on a row that is already stored and acts only on inserted process BOM rows. A first row
// comes without a number and receives one; a row that has a number must name a voucher that
// already has another row.
void AfterVoucherWrite(TVelCallContext& c, const TVelTableWrite& write, const QString& module) {
  if (write.Kind != TVelWriteKind::wkInsert) return;
  const TVelTableColumns cols = VelDataTables::Columns(c, module + QStringLiteral("_bom"));
  if (!cols.Has(QStringLiteral("sKind")) || !cols.Has(QStringLiteral("sVocno"))) return;
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT sKind, sVocno FROM %1 WHERE rid = ?").arg(cols.Table), {write.Rid});
  rs->First();
  if (rs->Eof() || rs->AsString(0).trimmed() != S(kProcessBom)) return;
  // The check for an existing voucher leaves out this row's rid, as the new row would otherwise
  // confirm its own number.
  const QString vocno = rs->AsString(1).trimmed();
  if (vocno.isEmpty()) {
    TVelParameters numbered;
    // Only the empty sVocno is handed over for numbering, so no other column of the row takes
    // part. If it is still empty afterwards, no rule produced a number and the call fails.
    numbered.SetValue(QStringLiteral("sVocno"), QString());
    VelNumberEmptyColumns(c, cols, numbered);
    const QString number = numbered.GetValue(QStringLiteral("sVocno")).toString().trimmed();
    if (number.isEmpty()) throw EVelError(S("料单编号为空：请先在编号规则中为 %1.sVocno 定义规则。").arg(cols.Table));
    c.Exec(QStringLiteral("UPDATE %1 SET sVocno = ? WHERE rid = ?").arg(cols.Table), {number, write.Rid});
    return;
  }
  // A later row joins a voucher begun before.
  if (c.Query(QStringLiteral("SELECT 1 FROM %1 WHERE sVocno = ? AND rid <> ?").arg(cols.Table), {vocno, write.Rid})->IsEmpty())
    throw EVelError(S("料单“%1”不存在：工艺料单的第一行不填料单编号，由系统编号。").arg(vocno));
}

}  // namespace VelProcessPlan
