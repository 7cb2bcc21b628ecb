#include "dorvane/modules/production/VelMrp.h"

#include "base/VelError.h"
#include "core/VelDecimal.h"
#include "core/VelParameters.h"
#include "dorvane/modules/production/VelBomTables.h"
#include "dorvane/modules/production/VelPlanTables.h"
#include "dorvane/modules/production/VelProcessPlan.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelSysData.h"
#include "platform/ado/VelRecordset.h"

#include <QDate>
#include <QHash>
#include <algorithm>
#include <cmath>

namespace VelMrpImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }
// A quantity to four decimals. A value that has no more decimals already (the
// usual case) is taken as the nearest double of its four-decimal figure, which
// is what the decimal rounding gives too, without going through text.
double Qty(double v) {
  const double scaled = v * 10000;
  const double whole = std::round(scaled);
  if (std::abs(v) < 1e12 && std::abs(scaled - whole) < 1e-7) return whole / 10000;
  return TVelDecimal::FromDouble(v).Rounded(4).ToDouble();
}

const char* const kClosed = "3-关闭";
const char* const kConfirmed = "2-确认";

// A plan table and the tables of its module, with the columns that differ
// between the modules' vocabularies.
struct TPlan {
  QString Table, Module, ItemTable, BomTable, StockTable;
  TVelTableColumns Columns;
  QString Kind;    // sKind, else hSheet
  QString Status;  // sStatus, else hStatus
  QString Code;    // the item code: sItemCode, else sCode
  QString Column(const char* name) const {
    const QString n = QString::fromLatin1(name);
    return Columns.Has(n) ? n : QString();
  }
};

TPlan Plan(TVelCallContext& c, const QString& table) {
  TPlan p;
  p.Table = table;
  p.Module = VelMrp::PlanModule(table);
  p.Columns = VelDataTables::Columns(c, table);
  if (p.Module.isEmpty() || p.Columns.Columns.isEmpty()) throw EVelError(S("%1 不是生产计划表。").arg(table));
  p.Kind = p.Columns.Has(QStringLiteral("sKind")) ? QStringLiteral("sKind") : QStringLiteral("hSheet");
  p.Status = p.Columns.Has(QStringLiteral("sStatus")) ? QStringLiteral("sStatus") : QStringLiteral("hStatus");
  p.Code = p.Columns.Has(QStringLiteral("sItemCode")) || !p.Columns.Has(QStringLiteral("sCode")) ? QStringLiteral("sItemCode") : QStringLiteral("sCode");
  for (const QString& needed : {p.Code, QStringLiteral("nReqQty"), QStringLiteral("nProvQty")})
    if (!p.Columns.Has(needed)) throw EVelError(S("生产计划表 %1 没有列 %2。").arg(table, needed));
  const TVelPlanTables tables = VelPlanTables::Of(c, p.Module);
  p.ItemTable = tables.ItemTable;
  p.BomTable = tables.BomTable;
  p.StockTable = tables.StockTable;
  return p;
}

// The BOM the plan explodes by: the tables of the plan function's parameters.
TVelBomSource BomSource(TVelCallContext& c, const TPlan& p) {
  return VelBomTables::Source(c, p.Module, p.BomTable, p.ItemTable);
}

bool IsDemand(const QString& kind) { return kind == S("市场需求") || kind == S("相关需求"); }
bool IsSupply(const QString& kind) { return kind.endsWith(S("计划")); }

struct TItem {
  QString Name, Spec, Type, Uom, ProvType, ProvDept;
  double SafeQty = 0, MinLot = 0, LotMultiple = 0;
  int Advance = 0, LowLevel = 0;
};

// The planning columns of an item row, missing ones read as empty or 0.
QStringList ItemColumns(const TVelTableColumns& t) {
  static const char* const names[] = {"sName", "sSpec", "sType", "sUom", "sProvType", "sProvDept", "nSafeQty", "nMinLot", "nLotMultiple",
                                      "iAdvance", "iLowLevel"};
  QStringList select;
  for (const char* n : names) {
    const QString name = QString::fromLatin1(n);
    select << (t.Has(name) ? name : (n[0] == 's' ? QStringLiteral("''") : QStringLiteral("0")) + QStringLiteral(" AS ") + name);
  }
  return select;
}

// An item from the columns of ItemColumns, the first at field first.
TItem ItemAt(const TVelRecordset& rs, int first) {
  TItem i;
  i.Name = rs.AsString(first);
  i.Spec = rs.AsString(first + 1);
  i.Type = rs.AsString(first + 2);
  i.Uom = rs.AsString(first + 3);
  i.ProvType = rs.AsString(first + 4);
  i.ProvDept = rs.AsString(first + 5);
  i.SafeQty = rs.AsFloat(first + 6);
  i.MinLot = rs.AsFloat(first + 7);
  i.LotMultiple = rs.AsFloat(first + 8);
  i.Advance = int(rs.AsInteger(first + 9));
  i.LowLevel = int(rs.AsInteger(first + 10));
  return i;
}

// What the run nets and sizes by: sProvType, nSafeQty, nMinLot,
// nLotMultiple and iAdvance, those of them the table has (a missing one
// reads as empty or 0) and where each lies among them (-1: missing).
struct TPlanningColumns {
  QStringList Columns;
  int At[5] = {-1, -1, -1, -1, -1};
};

TPlanningColumns PlanningColumns(const TVelTableColumns& t) {
  TPlanningColumns p;
  int k = 0;
  for (const char* n : {"sProvType", "nSafeQty", "nMinLot", "nLotMultiple", "iAdvance"}) {
    const QString name = QString::fromLatin1(n);
    if (t.Has(name)) {
      p.At[k] = int(p.Columns.size());
      p.Columns << name;
    }
    ++k;
  }
  return p;
}

// What the run keeps of an item beside its graph's name and unit.
struct TPlanningItem {
  QString ProvType;
  double SafeQty = 0, MinLot = 0, LotMultiple = 0;
  int Advance = 0;
};

// The item of the columns of PlanningColumns, the first at field first of the row.
TPlanningItem PlanningAt(const TPlanningColumns& p, const TVelRecordset& rs, int row, int first) {
  const auto at = [&](int k) { return p.At[k] < 0 ? -1 : first + p.At[k]; };
  TPlanningItem i;
  if (at(0) >= 0) i.ProvType = rs.TextAt(row, at(0));
  i.SafeQty = at(1) < 0 ? 0 : rs.FloatAt(row, at(1));
  i.MinLot = at(2) < 0 ? 0 : rs.FloatAt(row, at(2));
  i.LotMultiple = at(3) < 0 ? 0 : rs.FloatAt(row, at(3));
  i.Advance = at(4) < 0 ? 0 : int(rs.IntegerAt(row, at(4)));
  return i;
}

// A day as "YYYY-MM-DD" (empty when invalid), without the general formatter.
QString IsoDay(const QDate& d) {
  int year = 0, month = 0, day = 0;
  if (d.isValid()) d.getDate(&year, &month, &day);
  if (year < 1 || year > 9999) return d.toString(Qt::ISODate);
  QString s(10, Qt::Uninitialized);
  QChar* o = s.data();
  const auto put = [&o](int v, int digits) {
    for (int k = digits - 1; k >= 0; --k, v /= 10) o[k] = QLatin1Char(char('0' + v % 10));
    o += digits;
  };
  put(year, 4);
  *o++ = QLatin1Char('-');
  put(month, 2);
  *o++ = QLatin1Char('-');
  put(day, 2);
  return s;
}

// IsoDay of the days of a column, most of them the day of the row before:
// that one's text is kept.
class TDayTexts {
public:
  const QString& Of(const QDate& d) {
    if (!FSet || d != FDay) {
      FDay = d;
      FText = IsoDay(d);
      FSet = true;
    }
    return FText;
  }

private:
  QDate FDay;
  QString FText;
  bool FSet = false;
};

// One item of the module's item table (an empty item when there is none).
TItem ItemOf(TVelCallContext& c, const TPlan& p, const QString& code, bool* found = nullptr) {
  if (found) *found = false;
  if (p.ItemTable.isEmpty()) return {};
  const QStringList select = ItemColumns(VelDataTables::Columns(c, p.ItemTable));
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT %1 FROM %2 WHERE sCode = ?").arg(select.join(QStringLiteral(", ")), p.ItemTable), {code});
  rs->First();
  if (rs->Eof()) return {};
  if (found) *found = true;
  return ItemAt(*rs, 0);
}

double Sum(TVelCallContext& c, const QString& sql, const QVariantList& params) {
  TVelRecordsetPtr rs = c.Query(sql, params);
  rs->First();
  return rs->Eof() || rs->IsNull(0) ? 0 : rs->AsFloat(0);
}

// Item code → sum, from a grouped SELECT of (code, sum).
QHash<QString, double> Sums(TVelCallContext& c, const QString& sql, const QVariantList& params) {
  QHash<QString, double> sums;
  TVelRecordsetPtr rs = c.Query(sql, params);
  for (rs->First(); !rs->Eof(); rs->Next()) sums[rs->AsString(0).trimmed()] += rs->IsNull(1) ? 0 : rs->AsFloat(1);
  return sums;
}

double OnHand(TVelCallContext& c, const TPlan& p, const QString& item) {
  if (p.StockTable.isEmpty()) return 0;
  return Sum(c, QStringLiteral("SELECT SUM(nQty) FROM %1 WHERE sItemCode = ?").arg(p.StockTable), {item});
}

double OpenSupply(TVelCallContext& c, const TPlan& p, const QString& item) {
  return Sum(c,
             QStringLiteral("SELECT SUM(nProvQty) FROM %1 WHERE %4 = ? AND %2 LIKE ? AND %3 <> ?").arg(p.Table, p.Kind, p.Status, p.Code),
             {item, S("%计划"), S(kClosed)});
}

// Open demand of the item other than the record rid.
double OtherDemand(TVelCallContext& c, const TPlan& p, const QString& item, qint64 rid) {
  return Sum(c,
             QStringLiteral("SELECT SUM(nReqQty) FROM %1 WHERE %4 = ? AND %2 IN (?, ?) AND %3 <> ? AND rid <> ?")
                 .arg(p.Table, p.Kind, p.Status, p.Code),
             {item, S("市场需求"), S("相关需求"), S(kClosed), rid});
}

// The record of the call as stored: by rid, else by sVocno, kind and item.
// Found false: the session's own values.
struct TRecord {
  bool Found = false;
  qint64 Rid = 0;
  QString Kind, Item, Vocno, BegDate, EndDate;
  double ReqQty = 0, ProvQty = 0;
  TVelRecordsetPtr Row;  // the stored row, every column
};

TRecord Record(TVelCallContext& c, const TPlan& p) {
  TRecord r;
  const qint64 rid = VelDataTables::RecordId(c.Session, p.Table);
  TVelRecordsetPtr rs;
  if (rid > 0) {
    rs = c.Query(QStringLiteral("SELECT * FROM %1 WHERE rid = ?").arg(p.Table), {rid});
  } else if (p.Columns.Has(QStringLiteral("sVocno"))) {
    rs = c.Query(QStringLiteral("SELECT * FROM %1 WHERE sVocno = ? AND %2 = ? AND %3 = ? ORDER BY rid").arg(p.Table, p.Kind, p.Code),
                 {c.SessionText(QStringLiteral("sVocno")), c.SessionText(p.Kind), c.SessionText(p.Code)});
  }
  if (rs) rs->First();
  auto text = [&](const QString& n) {
    if (r.Found) return rs->HasField(n) ? rs->AsString(n) : QString();
    return c.SessionText(n);
  };
  r.Found = rs && !rs->Eof();
  r.Row = r.Found ? rs : nullptr;
  r.Rid = r.Found ? rs->AsInteger(QStringLiteral("rid")) : 0;
  r.Kind = r.Found ? rs->AsString(p.Kind) : c.SessionText(p.Kind);
  r.Item = text(p.Code).trimmed();
  r.Vocno = text(QStringLiteral("sVocno"));
  r.BegDate = text(QStringLiteral("dBegDate")).left(10);
  r.EndDate = text(QStringLiteral("dEndDate")).left(10);
  r.ReqQty = text(QStringLiteral("nReqQty")).toDouble();
  r.ProvQty = text(QStringLiteral("nProvQty")).toDouble();
  return r;
}

TVelRecordsetPtr ItemInfo(TVelCallContext& c, const TVelModuleCall& call) {
  const TPlan p = Plan(c, call.Table);
  VelDataTables::RequireReadableTable(c, p.Table);
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const char* f : {"sItemCode", "sProvType", "sProvDept"}) rs->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 60);
  for (const char* f : {"iAdvance", "iLowLevel"}) rs->AddField(QString::fromLatin1(f), TVelFieldType::ftInteger);
  for (const char* f : {"nSafeQty", "nMinLot", "nLotMultiple"}) rs->AddField(QString::fromLatin1(f), TVelFieldType::ftFloat);
  const QString code = c.SessionText(p.Code).trimmed();
  bool found = false;
  const TItem it = ItemOf(c, p, code, &found);
  if (found) rs->AppendRecord({code, it.ProvType, it.ProvDept, it.Advance, it.LowLevel, it.SafeQty, it.MinLot, it.LotMultiple});
  rs->First();
  return rs;
}

TVelRecordsetPtr Netting(TVelCallContext& c, const TVelModuleCall& call) {
  const TPlan p = Plan(c, call.Table);
  VelDataTables::RequireReadableTable(c, p.Table);
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const char* f : {"nQty", "nZTCKQty", "nBalQty"}) rs->AddField(QString::fromLatin1(f), TVelFieldType::ftFloat);
  const TRecord r = Record(c, p);
  // Only demand is netted: the model never plans its own supply again.
  if (!IsDemand(r.Kind) || r.Item.isEmpty()) return rs;
  const TItem item = ItemOf(c, p, r.Item);
  TVelMrpNetInput in;
  in.Required = r.ReqQty;
  in.OnHand = OnHand(c, p, r.Item);
  in.OpenSupply = OpenSupply(c, p, r.Item);
  in.Allocated = OtherDemand(c, p, r.Item, r.Rid);
  in.SafeQty = item.SafeQty;
  in.MinLot = item.MinLot;
  in.LotMultiple = item.LotMultiple;
  const TVelMrpNetResult out = VelMrpNet(in);
  if (out.Planned > 0) rs->AppendRecord({out.Planned, Qty(in.OpenSupply), out.Balance});
  rs->First();
  return rs;
}

// True when the call's stored plan names a BOM voucher of its own.
bool ChosenBom(TVelCallContext& c, const TPlan& p) {
  const qint64 rid = VelDataTables::RecordId(c.Session, p.Table);
  if (rid <= 0) return false;
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT sBOMCode FROM %1 WHERE rid = ?").arg(p.Table), {rid});
  rs->First();
  return !rs->Eof() && !rs->AsString(0).trimmed().isEmpty();
}

TVelRecordsetPtr DependentDemand(TVelCallContext& c, const TVelModuleCall& call) {
  const TPlan p = Plan(c, call.Table);
  VelDataTables::RequireReadableTable(c, p.Table);
  // Plans that name their own BOM voucher explode by it: every plan of the
  // workshop's vocabulary, and a plan of the planners' whose BOM was chosen.
  if (p.Columns.Has(QStringLiteral("sBOMCode")) && (p.Columns.Has(QStringLiteral("dTrxDate")) || ChosenBom(c, p)))
    return VelProcessPlan::DependentDemand(c, call);
  // The answer keeps the module's own column names whichever tables were read.
  const QString bom = p.Module + QStringLiteral("_bom");
  const QString item = p.Module + QStringLiteral("_item");
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const char* f : {"sItemCode", "sItemName", "sItemSpec", "sItemType", "sItemUom", "sItemPhase"})
    rs->AddField(bom + QLatin1Char('_') + QString::fromLatin1(f), TVelFieldType::ftWideString, 100);
  rs->AddField(bom + QStringLiteral("_nQty"), TVelFieldType::ftFloat);
  rs->AddField(item + QStringLiteral("_sProvType"), TVelFieldType::ftWideString, 20);
  rs->AddField(item + QStringLiteral("_sProvDept"), TVelFieldType::ftWideString, 60);
  rs->AddField(bom + QStringLiteral("_sProvType"), TVelFieldType::ftWideString, 20);
  QStringList carried;
  for (const char* f : {"sVocno", "sRefno", "sUnitCode", "sUnitName", "sMakeno", "sTraceNo", "sFlowno"})
    if (p.Columns.Has(QString::fromLatin1(f))) carried << QString::fromLatin1(f);
  for (const QString& f : carried) rs->AddField(p.Table + QLatin1Char('_') + f, TVelFieldType::ftWideString, 100);
  rs->AddField(p.Table + QStringLiteral("_dBegDate"), TVelFieldType::ftWideString, 10);
  rs->AddField(p.Table + QStringLiteral("_dEndDate"), TVelFieldType::ftWideString, 10);
  // Only a stored supply of a made kind explodes, so each demand explodes once.
  if (VelDataTables::RecordId(c.Session, p.Table) <= 0) return rs;
  const TRecord r = Record(c, p);
  if (!r.Found || !IsSupply(r.Kind) || r.Kind == S("采购计划")) return rs;
  const TVelBomGraph g = VelBomTables::Load(c, BomSource(c, p));
  for (const TVelBomRow& row : g.Children(r.Item)) {
    const TVelBomItem& child = g.Item(row.Item);
    const TItem info = ItemOf(c, p, child.Code);
    QVariantList values{child.Code, child.Name, child.Spec, child.Type, child.Uom, QString(), Qty(r.ProvQty * row.Qty), info.ProvType,
                        info.ProvDept, info.ProvType};
    for (const QString& f : carried) values << r.Row->AsString(f);
    values << QString() << r.BegDate;
    rs->AppendRecord(values);
  }
  rs->First();
  return rs;
}

// "记录定位": the record of the session's rid, else (a demand about to be
// stored) the one with the same kind, voucher, item and make number.
TVelRecordsetPtr Locate(TVelCallContext& c, const TVelModuleCall& call) {
  const TPlan p = Plan(c, call.Table);
  VelDataTables::RequireReadableTable(c, p.Table);
  qint64 rid = VelDataTables::RecordId(c.Session, p.Table);
  if (rid <= 0) {
    QStringList where{QStringLiteral("%1 = ?").arg(p.Kind), QStringLiteral("%1 = ?").arg(p.Code)};
    QVariantList params{c.SessionText(p.Kind), c.SessionText(p.Code)};
    for (const char* f : {"sVocno", "sMakeno"})
      if (p.Columns.Has(QString::fromLatin1(f))) {
        where << QStringLiteral("%1 = ?").arg(QString::fromLatin1(f));
        params << c.SessionText(QString::fromLatin1(f));
      }
    TVelRecordsetPtr found =
        c.Query(QStringLiteral("SELECT rid FROM %1 WHERE %2 ORDER BY rid").arg(p.Table, where.join(QStringLiteral(" AND "))), params);
    found->First();
    rid = found->Eof() ? 0 : found->AsInteger(0);
  }
  return VelDataTables::PrefixedRecord(c, p.Columns, rid);
}

// ---- the regenerative run ----

QDate Day(const QString& text) { return QDate::fromString(text.left(10), Qt::ISODate); }

TVelRecordsetPtr Summary(TVelCallContext& c, const TVelModuleCall& call) {
  QString table = call.Table;
  if (VelMrp::PlanModule(table).isEmpty()) table = QStringLiteral("mps_plan");
  const TPlan p = Plan(c, table);
  const QString pre = p.Table + QLatin1Char('_');
  TVelRecordsetPtr out = TVelRecordset::Create();
  out->AddField(pre + QStringLiteral("iLowLevel"), TVelFieldType::ftInteger);
  for (const char* f : {"sItemCode", "sItemName", "sItemUom", "sProvType"})
    out->AddField(pre + QString::fromLatin1(f), TVelFieldType::ftWideString, 60);
  for (const char* f : {"nGrossQty", "nOnHand", "nOpenSupply", "nAllocated", "nSafeQty", "nNetQty", "nPlanQty"})
    out->AddField(pre + QString::fromLatin1(f), TVelFieldType::ftFloat);
  for (const char* f : {"dNeedDate", "dReleaseDate"}) out->AddField(pre + QString::fromLatin1(f), TVelFieldType::ftWideString, 10);

  // The graph and the items' planning columns in one read of the item table.
  const TVelBomSource source = BomSource(c, p);
  std::vector<TPlanningItem> items;
  TVelBomItemColumns more;
  more.NameAndUomOnly = true;
  TPlanningColumns planning;
  if (!source.ItemTable.isEmpty()) planning = PlanningColumns(VelDataTables::Columns(c, source.ItemTable));
  more.Columns = planning.Columns;
  more.Row = [&items, &planning](int item, const TVelRecordset& rs, int row, int first) {
    if (items.empty()) items.reserve(size_t(rs.RecordCount()));
    if (size_t(item) >= items.size()) items.resize(size_t(item) + 1);
    items[size_t(item)] = PlanningAt(planning, rs, row, first);
  };
  TVelBomGraph g = VelBomTables::Load(c, source, {}, &more);
  items.resize(size_t(g.Count()));
  QString loop;
  if (!g.ComputeLowLevels(&loop)) throw EVelError(loop);

  // Gross requirements of the open, confirmed market demands the condition selects.
  QString sql = QStringLiteral("SELECT %5, nReqQty, %1 FROM %2 WHERE %3 = ? AND %4 = ?")
                    .arg(p.Columns.Has(QStringLiteral("dEndDate")) ? QStringLiteral("dEndDate") : QStringLiteral("''"), p.Table, p.Kind, p.Status, p.Code);
  if (!call.Sources.Where.trimmed().isEmpty()) sql += QStringLiteral(" AND (%1)").arg(call.Sources.Where);
  TVelRecordsetPtr demands = c.Query(sql, QVariantList{S("市场需求"), S(kConfirmed)} + call.Sources.WhereParams);
  std::vector<double> gross(size_t(g.Count()), 0);
  std::vector<QDate> need(size_t(g.Count()));
  for (demands->First(); !demands->Eof(); demands->Next()) {
    const int i = g.IndexOf(demands->AsString(0).trimmed());
    if (i < 0) continue;
    gross[size_t(i)] += demands->AsFloat(1);
    const QDate due = Day(demands->AsString(2));
    if (due.isValid() && (!need[size_t(i)].isValid() || due < need[size_t(i)])) need[size_t(i)] = due;
  }
  // Stock, open supply and stored dependent demand of every item, one grouped SELECT each.
  const QHash<QString, double> onHand =
      p.StockTable.isEmpty() ? QHash<QString, double>()
                             : Sums(c, QStringLiteral("SELECT sItemCode, SUM(nQty) FROM %1 GROUP BY sItemCode").arg(p.StockTable), {});
  const QHash<QString, double> openSupply =
      Sums(c, QStringLiteral("SELECT %4, SUM(nProvQty) FROM %1 WHERE %2 LIKE ? AND %3 <> ? GROUP BY %4").arg(p.Table, p.Kind, p.Status, p.Code),
           {S("%计划"), S(kClosed)});
  const QHash<QString, double> allocated =
      Sums(c, QStringLiteral("SELECT %4, SUM(nReqQty) FROM %1 WHERE %2 = ? AND %3 <> ? GROUP BY %4").arg(p.Table, p.Kind, p.Status, p.Code),
           {S("相关需求"), S(kClosed)});
  // Each item once, after all its parents: in low-level-code order.
  std::vector<int> order(size_t(g.Count()));
  for (int i = 0; i < g.Count(); ++i) order[size_t(i)] = i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return g.LowLevel(a) < g.LowLevel(b); });
  out->ReserveRows(g.Count());
  TDayTexts needTexts, releaseTexts;
  for (int i : order) {
    if (gross[size_t(i)] <= 0) continue;
    const QString& code = g.Item(i).Code;
    const TPlanningItem& info = items[size_t(i)];
    TVelMrpNetInput in;
    in.Required = Qty(gross[size_t(i)]);
    in.OnHand = onHand.value(code);
    in.OpenSupply = openSupply.value(code);
    in.Allocated = allocated.value(code);
    in.SafeQty = info.SafeQty;
    in.MinLot = info.MinLot;
    in.LotMultiple = info.LotMultiple;
    const TVelMrpNetResult r = VelMrpNet(in);
    const QDate release = need[size_t(i)].isValid() ? need[size_t(i)].addDays(-info.Advance) : QDate();
    for (const TVelBomGraph::TEdge& child : g.Edges(i)) {
      gross[size_t(child.Child)] += r.Planned * child.Qty;
      if (r.Planned > 0 && release.isValid() && (!need[size_t(child.Child)].isValid() || release < need[size_t(child.Child)]))
        need[size_t(child.Child)] = release;
    }
    // The row's cells straight into their columns, in field order.
    const TVelBomItem& it = g.Item(i);
    out->LoadInteger(g.LowLevel(i));
    for (const QString* text : {&code, &it.Name, &it.Uom, &info.ProvType}) out->LoadText(*text);
    for (double v : {in.Required, Qty(in.OnHand), Qty(in.OpenSupply), Qty(in.Allocated), Qty(in.SafeQty), r.Net, r.Planned}) out->LoadFloat(v);
    out->LoadText(needTexts.Of(need[size_t(i)]));
    out->LoadText(releaseTexts.Of(release));
    out->LoadEndRow();
  }
  out->EndLoad();
  return out;
}

// Every written plan record: no negative quantity; a numbered voucher; a
// supply without a start released its item's lead time before its end.
void AfterPlanWrite(TVelCallContext& c, const TVelTableWrite& write) {
  if (write.Kind == TVelWriteKind::wkDelete) return;
  // A table of that name without the plan's quantities is not a plan this writer knows.
  const TVelTableColumns cols = VelDataTables::Columns(c, write.Table);
  for (const char* needed : {"nReqQty", "nProvQty"})
    if (!cols.Has(QString::fromLatin1(needed))) return;
  if (!cols.Has(QStringLiteral("sItemCode")) && !cols.Has(QStringLiteral("sCode"))) return;
  const TPlan p = Plan(c, write.Table);
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT * FROM %1 WHERE rid = ?").arg(p.Table), {write.Rid});
  rs->First();
  if (rs->Eof()) return;
  if (rs->AsFloat(QStringLiteral("nReqQty")) < 0 || rs->AsFloat(QStringLiteral("nProvQty")) < 0)
    throw EVelError(S("计划的需求数量和计划数量不能为负数。"));
  // A plan table that keeps its kind in hSheet: an insert fills that column
  // from the data design's sheet only, so a design without a sheet would
  // store the plan without its kind, and it would neither net nor explode.
  // The plan kind the call names is kept then; any other text is not.
  QString kind = rs->AsString(p.Kind);
  if (write.Kind == TVelWriteKind::wkInsert && p.Kind == QStringLiteral("hSheet") && kind.trimmed().isEmpty()) {
    const QString asked = c.SessionText(QStringLiteral("hSheet")).trimmed();
    if (IsDemand(asked) || IsSupply(asked)) {
      c.Exec(QStringLiteral("UPDATE %1 SET hSheet = ? WHERE rid = ?").arg(p.Table), {asked, write.Rid});
      kind = asked;
    }
  }
  if (p.Columns.Has(QStringLiteral("sVocno")) && rs->AsString(QStringLiteral("sVocno")).trimmed().isEmpty()) {
    TVelParameters numbered;
    numbered.SetValue(QStringLiteral("sVocno"), QString());
    VelNumberEmptyColumns(c, p.Columns, numbered);
    const QString vocno = numbered.GetValue(QStringLiteral("sVocno")).toString();
    if (vocno.trimmed().isEmpty()) throw EVelError(S("计划单号为空：请先在编号规则中为 %1.sVocno 定义规则。").arg(p.Table));
    c.Exec(QStringLiteral("UPDATE %1 SET sVocno = ? WHERE rid = ?").arg(p.Table), {vocno, write.Rid});
  }
  if (!IsSupply(kind) || !p.Columns.Has(QStringLiteral("dBegDate")) || !p.Columns.Has(QStringLiteral("dEndDate"))) return;
  if (!rs->AsString(QStringLiteral("dBegDate")).trimmed().isEmpty()) return;
  const QDate end = Day(rs->AsString(QStringLiteral("dEndDate")));
  if (!end.isValid()) return;
  const TItem item = ItemOf(c, p, rs->AsString(p.Code).trimmed());
  c.Exec(QStringLiteral("UPDATE %1 SET dBegDate = ? WHERE rid = ?").arg(p.Table), {end.addDays(-item.Advance).toString(Qt::ISODate), write.Rid});
}

void Register(TVelModuleKind kind, const char* name, const QString& table, const QString& function, TVelModuleHandler handler) {
  TVelModuleOperation op;
  op.Kind = kind;
  op.Name = QString::fromUtf8(name);
  op.Table = table;
  op.Function = function;
  op.Handler = std::move(handler);
  VelModuleOperations::Register(op);
}

}  // namespace VelMrpImpl

TVelMrpNetResult VelMrpNet(const TVelMrpNetInput& in) {
  using VelMrpImpl::Qty;
  TVelMrpNetResult r;
  r.Balance = Qty(in.OnHand + in.OpenSupply - in.Allocated - in.SafeQty);
  r.Net = Qty(std::max(0.0, in.Required - std::max(0.0, r.Balance)));
  if (r.Net <= 0) return r;
  double lot = std::max(r.Net, in.MinLot);
  if (in.LotMultiple > 0) lot = std::ceil(Qty(lot / in.LotMultiple) - 1e-9) * in.LotMultiple;
  r.Planned = Qty(lot);
  return r;
}

namespace VelMrp {

QString PlanModule(const QString& table) {
  const QString t = table.trimmed().toLower();
  for (const char* m : {"mps", "mes", "mcs", "mrp"})
    if (t == QString::fromLatin1(m) + QStringLiteral("_plan")) return QString::fromLatin1(m);
  return {};
}

void RegisterQueries() {
  using namespace VelMrpImpl;
  for (const char* m : {"mps", "mes", "mcs", "mrp"}) {
    const QString table = QString::fromLatin1(m) + QStringLiteral("_plan");
    Register(TVelModuleKind::mkQuery, "物料信息查询", table, {}, ItemInfo);
    Register(TVelModuleKind::mkQuery, "物料平衡运算", table, {}, Netting);
    Register(TVelModuleKind::mkQuery, "产品物料平衡运算", table, {}, Netting);
    Register(TVelModuleKind::mkQuery, "相关需求运算", table, {}, DependentDemand);
    Register(TVelModuleKind::mkQuery, "产品相关需求运算", table, {}, DependentDemand);
    Register(TVelModuleKind::mkQuery, "物料需求汇总", table, {}, Summary);
    Register(TVelModuleKind::mkQuery, "记录定位", table, {}, Locate);
    TVelTableWriter writer;
    writer.Table = table;
    writer.After = AfterPlanWrite;
    VelModuleOperations::RegisterWriter(writer);
  }
  Register(TVelModuleKind::mkQuery, "查询", {}, S("生产管理-物料需求汇总"), Summary);
}

}  // namespace VelMrp
