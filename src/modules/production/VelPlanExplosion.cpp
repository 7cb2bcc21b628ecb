/*
 * Explodes a plan into supplies and component demands without asking the user, inserting each
 * record as soon as it is worked out. Explode starts from a session and ExplodeStored from rows
 * already stored; both end in RunLevels, which balances each cached record and then explodes its
 * components. Inserted rows pass through Stored, which counts them, shows production plans and
 * caches them for the next level. Each cached record carries its chain of item codes, the guard
 * against a bill of materials that contains itself. The two free functions at the top are also
 * used by the plan calculation with preview.
 */
#include "modules/production/VelPlanExplosion.h"

#include "base/VelError.h"
#include "core/VelParameters.h"
#include "core/cio_sys_data.h"
#include "platform/ado/VelRecordset.h"

#include <utility>

namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kOperation = QStringLiteral("会话信息.操作名称");
const QString kOperationTable = QStringLiteral("会话信息.操作表名");
constexpr int kMaxChain = 64;

TVelRecordsetPtr FirstRow(const QVariant& rows) { return VelPlanFirstRow(rows); }
QVariant ValueOf(const TVelRecordset& rs, const QString& column) { return VelPlanValue(rs, column); }

}  // namespace

// Gives the whole recordset, placed on its first record, or null when there is no recordset or no
// row. Callers can then read values without moving it.
TVelRecordsetPtr VelPlanFirstRow(const QVariant& Rows) {
  TVelRecordsetPtr rs = VarToRecordset(Rows);
  if (!rs || rs->RecordCount() == 0) return nullptr;
  rs->First();
  return rs;
}

// Reads the current record, so the recordset must be positioned first. An unknown column gives an
// invalid QVariant, which turns into an empty text; a missing supply type column thus looks like
// an undefined one.
QVariant VelPlanValue(const TVelRecordset& Rows, const QString& Column) {
  const int f = Rows.FieldIndex(Column);
  return f < 0 ? QVariant() : Rows.Value(f);
}

TVelPlanExplosion::TVelPlanExplosion(TVelPlanExplosionSetup Setup, QString Location, QVariant Global, TInsert Insert, TAppend Append,
                                     TStatus Status)
    : FSetup(std::move(Setup)),
      FLocation(std::move(Location)),
      FGlobal(std::move(Global)),
      FInsert(std::move(Insert)),
      FAppend(std::move(Append)),
      FStatus(std::move(Status)) {}

// The order matters: a cached record stores its values by position in this list, and RunLevels
// reads them back by the same index. The supply type is not kept, so each balance asks for the
// item again.
const QStringList& TVelPlanExplosion::CachedFields() {
  static const QStringList fields{QStringLiteral("rid"),       QStringLiteral("sKind"),     QStringLiteral("sVocno"),
                                  QStringLiteral("dBegDate"),  QStringLiteral("dEndDate"),  QStringLiteral("sUnitCode"),
                                  QStringLiteral("sUnitName"), QStringLiteral("sRefno"),    QStringLiteral("sItemCode"),
                                  QStringLiteral("sItemName"), QStringLiteral("sItemSpec"), QStringLiteral("sItemType"),
                                  QStringLiteral("sItemUom"),  QStringLiteral("sItemPhase"), QStringLiteral("nReqQty"),
                                  QStringLiteral("nProvQty"),  QStringLiteral("sMakeno")};
  return fields;
}

QString TVelPlanExplosion::Column(const QString& Table, const char* Field) const {
  return Table + QLatin1Char('_') + QString::fromLatin1(Field);
}

// Success is the answer 1 alone. The server's number and text are dropped, so callers learn only
// that the query failed.
bool TVelPlanExplosion::Query(TVelParameters& Session, QVariant& Rows) {
  Tcio_sys_data proxy(FLocation);
  int rstno = 0;
  QString rststr;
  return proxy.query(FGlobal, QVariant(), Session.Str(), rstno, rststr, Rows) == 1;
}

// The source itself is handled first, on a working copy, since both steps write operation names
// into the session. Source stays unchanged because later levels still take the unit and make
// number from it.
void TVelPlanExplosion::Explode(const TVelParameters& Source) {
  // A failed row's records never reach the next one.
  FCache.clear();
  TVelParameters session(Source.Str());
  const QStringList chain{Source.GetValue(QStringLiteral("sItemCode")).toString().trimmed()};
  CalcMaterialBalance(session, Source, chain);
  CalcDependentDemand(session, chain);
  RunLevels(Source);
}

// The given rows count as stored already: they go into the cache without raising the counter or
// being shown, and are balanced as the first level.
void TVelPlanExplosion::ExplodeStored(const QVariant& Rows, const TVelParameters& Source) {
  FCache.clear();
  const TVelRecordsetPtr row = FirstRow(Rows);
  if (!row) return;
  AddToCache(Rows, {ValueOf(*row, Column(FSetup.PlanTable, "sItemCode")).toString().trimmed()});
  RunLevels(Source);
}

void TVelPlanExplosion::RunLevels(const TVelParameters& Source) {
  while (!FCache.empty()) {
    // Takes the whole level out before working on it, so new records collect for the next round
    // and the vector being walked does not change. The loop ends when a level caches nothing.
    const std::vector<TCached> level = std::exchange(FCache, {});
    for (const TCached& record : level) {
      TVelParameters current;
      for (int i = 0; i < CachedFields().size(); ++i) {
        const QString& name = CachedFields()[i];
        // The list names the kind field sKind, while the plan table may use another name; this
        // undoes the mapping made in AddToCache.
        current.SetValue(name == QLatin1String("sKind") ? FSetup.KindField : name, record.Values.value(i));
      }
      CalcMaterialBalance(current, Source, record.Chain);
      CalcDependentDemand(current, record.Chain);
    }
  }
}

// Writes into the caller's session, and the balance query that follows relies on the table name
// left there. A failed query gives empty rows, which the caller treats like an unknown item.
QVariant TVelPlanExplosion::QueryItemInfo(TVelParameters& Session) {
  Session.SetValue(kOperation, FSetup.ItemLogic);
  Session.SetValue(kOperationTable, FSetup.PlanTable);
  QVariant rows;
  Query(Session, rows);
  return rows;
}

// Inserts the supply for the net quantity, if there is any. An unknown item raises an error at
// once, but a missing supply type does so only when the balance returns a row.
void TVelPlanExplosion::CalcMaterialBalance(TVelParameters& Session, const TVelParameters& Source, const QStringList& Chain) {
  const QString name = Session.GetValue(QStringLiteral("sItemName")).toString();
  if (FStatus) FStatus(S("正在为物料 %1 进行物料平衡运算").arg(name));
  const TVelRecordsetPtr item = FirstRow(QueryItemInfo(Session));
  if (!item) throw EVelError(S("未在基础资料中发现 %1 的信息。").arg(name));
  Session.SetValue(kOperation, FSetup.BalanceLogic);
  QVariant balance;
  if (!Query(Session, balance)) return;
  const TVelRecordsetPtr net = FirstRow(balance);
  if (!net) return;
  const QString provType = ValueOf(*item, QStringLiteral("sProvType")).toString().trimmed();
  if (provType.isEmpty()) throw EVelError(S("未定义物料 %1 的供应方式。").arg(name));
  // The supply: the session's values but its record id, numbered anew.
  TVelParameters plan;
  for (int i = 0, n = Session.Count(); i < n; ++i)
    if (Session.GetName(i).compare(QLatin1String("rid"), Qt::CaseInsensitive) != 0) plan.SetValue(Session.GetName(i), Session.GetValueAt(i));
  // A supply type of 生产 gives 生产计划, the very text Stored compares with to decide whether the row
  // is shown.
  plan.SetValue(FSetup.KindField, provType + S("计划"));
  plan.SetValue(QStringLiteral("sRefno"), Session.GetValue(QStringLiteral("sVocno")));
  plan.SetValue(QStringLiteral("sVocno"), QString());
  // Unit and make number come from the plan that started the explosion, not from the current
  // record, so supplies on every level carry the same ones.
  for (const char* f : {"sUnitCode", "sUnitName", "sMakeno"})
    plan.SetValue(QString::fromLatin1(f), Source.GetValue(QString::fromLatin1(f)));
  plan.SetValue(QStringLiteral("nReqQty"), 0);
  // The net quantity is taken by position: the balance query must return it as its first column.
  plan.SetValue(QStringLiteral("nProvQty"), net->Value(0));
  plan.SetValue(kOperation, S("增加"));
  plan.SetValue(kOperationTable, FSetup.PlanTable);
  QVariant rows;
  // The supply is for the same item, so the chain is passed on without growing.
  if (FInsert(plan, rows)) Stored(rows, Chain);
}

// Expects the session as the balance left it and replaces only the operation and table. Each
// component row becomes a demand of its own, inserted before the next one is looked at.
void TVelPlanExplosion::CalcDependentDemand(TVelParameters& Session, const QStringList& Chain) {
  if (FStatus) FStatus(S("正在为物料 %1 进行相关需求运算").arg(Session.GetValue(QStringLiteral("sItemName")).toString()));
  Session.SetValue(kOperation, FSetup.DependentLogic);
  Session.SetValue(kOperationTable, FSetup.PlanTable);
  QVariant answer;
  if (!Query(Session, answer)) return;
  const TVelRecordsetPtr rows = VarToRecordset(answer);
  if (!rows) return;
  const QString& plan = FSetup.PlanTable;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    TVelParameters demand;
    demand.SetValue(FSetup.KindField, S("相关需求"));
    for (const char* f : {"sVocno", "dBegDate", "dEndDate", "sUnitCode", "sUnitName", "sRefno", "sMakeno"})
      demand.SetValue(QString::fromLatin1(f), ValueOf(*rows, Column(plan, f)));
    for (const char* f : {"sItemCode", "sItemName", "sItemSpec", "sItemType", "sItemUom", "sItemPhase"})
      demand.SetValue(QString::fromLatin1(f), ValueOf(*rows, Column(FSetup.BomTable, f)));
    demand.SetValue(QStringLiteral("nReqQty"), ValueOf(*rows, Column(FSetup.BomTable, "nQty")));
    demand.SetValue(QStringLiteral("sProvType"), ValueOf(*rows, Column(FSetup.ItemTable, "sProvType")));
    // The BOM may not hold its own item, however the server was passed.
    const QString child = demand.GetValue(QStringLiteral("sItemCode")).toString().trimmed();
    // Raised before this component is inserted; records stored earlier remain. A chain of A, B, C
    // stops at a component B.
    if (Chain.contains(child) || Chain.size() >= kMaxChain) throw EVelError(S("料单层次过深，料单可能出现了循环引用的情况。"));
    if (FSetup.Locate) {
      demand.SetValue(kOperation, S("记录定位"));
      demand.SetValue(kOperationTable, plan);
      QVariant located;
      // A failed lookup gives up the remaining components; a demand found in the table is skipped
      // and not exploded again.
      if (!Query(demand, located)) break;
      if (FirstRow(located)) continue;
    }
    demand.SetValue(kOperation, S("增加"));
    demand.SetValue(kOperationTable, plan);
    QVariant stored;
    // The chain grows by the component, so the next level checks its children against it as well.
    if (FInsert(demand, stored)) Stored(stored, Chain + QStringList{child});
  }
}

// An insert that returns no row is neither counted nor cached. One that returns several counts
// once, but all its rows are cached.
void TVelPlanExplosion::Stored(const QVariant& Rows, const QStringList& Chain) {
  const TVelRecordsetPtr row = FirstRow(Rows);
  if (!row) return;
  ++FStored;
  // The kind is read from the returned row, so dependent demands and purchase plans are cached
  // without being shown.
  if (FAppend && ValueOf(*row, Column(FSetup.PlanTable, FSetup.KindField.toLatin1().constData())).toString() == S("生产计划"))
    FAppend(Rows);
  AddToCache(Rows, Chain);
}

void TVelPlanExplosion::AddToCache(const QVariant& Rows, const QStringList& Chain) {
  const TVelRecordsetPtr rs = VarToRecordset(Rows);
  if (!rs) return;
  for (int r = 0; r < rs->RecordCount(); ++r) {
    TCached record;
    record.Chain = Chain;
    for (const QString& name : CachedFields()) {
      const QString field = name == QLatin1String("sKind") ? FSetup.KindField : name;
      const int f = rs->FieldIndex(FSetup.PlanTable + QLatin1Char('_') + field);
      // A missing column still takes its place as a null value; leaving it out would shift the
      // later values onto the wrong names.
      record.Values << (f < 0 ? QVariant() : rs->ValueAt(r, f));
    }
    FCache.push_back(std::move(record));
  }
}
