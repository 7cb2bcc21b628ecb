/*
 * Runs one plan through supply planning level by level, with queries, inserts, preview and
 * messages reached through the callbacks given to the constructor. Run empties the cache, LoadPlan
 * puts the plan's own row into it, and ProcessLevel repeats until a level leaves the cache empty
 * or returns false. Within a level the cached rows become a preview, the confirmed rows are
 * inserted as supplies, and CalcDependentDemand puts their components into the cache for the next
 * round. FCache and FChains run in parallel: chain r holds the item codes from the top plan down
 * to cache row r, so both must change together.
 */
#include "modules/production/VelMrpPlanCalc.h"

#include "base/VelError.h"
#include "core/VelParameters.h"
#include "modules/production/VelPlanExplosion.h"
#include "platform/ado/VelRecordset.h"

#include <utility>

namespace VelMrpPlanCalcImpl {

QString MT(const char* utf8) { return QString::fromUtf8(utf8); }

// Session keys for the operation to run and the table it works on. A reused session keeps the old
// values until they are set again.
const QString kMrpOp = QStringLiteral("会话信息.操作名称");
const QString kMrpOpTable = QStringLiteral("会话信息.操作表名");
const QString kProvType = QStringLiteral("sProvType");
// Bounds the depth even where no item repeats: a chain that already holds 64 codes takes no
// further component.
constexpr int kMrpMaxChain = 64;

}  // namespace VelMrpPlanCalcImpl

using VelMrpPlanCalcImpl::kMrpOp;
using VelMrpPlanCalcImpl::kMrpOpTable;
using VelMrpPlanCalcImpl::MT;

// Query, Insert and Preview are called without a test and must be set; Append, Status and Inform
// are tested first and may be empty.
TVelMrpPlanCalc::TVelMrpPlanCalc(TVelMrpPlanCalcSetup Setup, TQuery Query, TInsert Insert, TPreview Preview, TAppend Append, TText Status,
                                 TText Inform)
    : FSetup(std::move(Setup)),
      FQuery(std::move(Query)),
      FInsert(std::move(Insert)),
      FPreview(std::move(Preview)),
      FAppend(std::move(Append)),
      FStatus(std::move(Status)),
      FInform(std::move(Inform)) {}

QString TVelMrpPlanCalc::Col(const QString& Table, const char* Field) const { return Table + QLatin1Char('_') + QString::fromLatin1(Field); }

// With the plan table mrp_plan, mrp_plan_sItemCode becomes sItemCode. A column without the prefix,
// such as sProvType, keeps its name, and ProcessLevel reads it back under that name.
QString TVelMrpPlanCalc::SessionName(const QString& Column) const {
  const QString prefix = FSetup.PlanTable + QLatin1Char('_');
  return Column.startsWith(prefix, Qt::CaseInsensitive) ? Column.mid(prefix.size()) : Column;
}

void TVelMrpPlanCalc::RowToSession(const TVelRecordset& Rows, int Row, TVelParameters& Session) const {
  const QStringList names = Rows.FieldNames();
  for (int f = 0; f < names.size(); ++f) Session.SetValue(SessionName(names[f]), Rows.ValueAt(Row, f));
}

// The level and stored counters are not reset here, so they add up over several runs of one
// object. An EVelError from a level passes straight through to the caller.
void TVelMrpPlanCalc::Run(qint64 Rid) {
  // The cache is emptied at the start of every ticked row.
  FCache.reset();
  FChains.clear();
  if (!LoadPlan(Rid)) return;
  while (FCache && FCache->RecordCount() > 0)
    if (!ProcessLevel()) break;
}

// Adds to whatever the cache holds, so Run clears it first. A failed query returns false without a
// message; only a missing row or a Rid of 0 or less informs the user.
bool TVelMrpPlanCalc::LoadPlan(qint64 Rid) {
  TVelParameters session;
  session.SetValue(QStringLiteral("wherestr"), QStringLiteral("%1.rid = %2").arg(FSetup.PlanTable).arg(Rid));
  session.SetValue(kMrpOp, MT("查询"));
  QVariant rows;
  if (!FQuery(false, session, rows)) return false;
  const TVelRecordsetPtr plan = VelPlanFirstRow(rows);
  if (Rid <= 0 || !plan) {
    if (FInform) FInform(MT("无法定位到需要进行处理的计划信息，该计划可能已经被删除。"));
    return false;
  }
  // The chain starts with the plan's own item, so a component that leads back to it is caught. The
  // supply type given here counts for MES only; the MRP balance asks for the item's own.
  AddToCache(rows, {VelPlanValue(*plan, Col(FSetup.PlanTable, "sItemCode")).toString().trimmed()}, MT("生产"));
  return true;
}

void TVelMrpPlanCalc::AddToCache(const QVariant& Rows, const QStringList& Chain, const QString& ProvType) {
  const TVelRecordsetPtr rs = VarToRecordset(Rows);
  if (!rs || rs->RecordCount() == 0) return;
  if (!FCache) {
    // The layout of the first recordset, and the supply type beside it.
    FCache = TVelRecordset::Create();
    // The supply type column is left out of the copy because it is added by hand below; otherwise
    // a source that already has it would give the cache two.
    for (const TVelFieldDef& def : rs->FieldDefs())
      if (def.Name.compare(VelMrpPlanCalcImpl::kProvType, Qt::CaseInsensitive) != 0) FCache->AddField(def.Name, def.DataType, def.Size);
    FCache->AddField(VelMrpPlanCalcImpl::kProvType, TVelFieldType::ftWideString, 10);
  }
  // Later recordsets are matched by field name.
  const QStringList names = FCache->FieldNames();
  for (int r = 0; r < rs->RecordCount(); ++r) {
    QVariantList values;
    for (const QString& name : names) {
      if (name == VelMrpPlanCalcImpl::kProvType) {
        values << ProvType;
        continue;
      }
      const int f = rs->FieldIndex(name);
      // A field missing from this recordset becomes a null value, which keeps the values in step
      // with the cache's columns.
      values << (f < 0 ? QVariant() : rs->ValueAt(r, f));
    }
    FCache->AppendRecord(values);
    FChains.push_back(Chain);
  }
}

// Works in two passes with the preview between them, so nothing of a level is stored before the
// user has seen all of it. A failed balance query therefore leaves the level without any insert.
bool TVelMrpPlanCalc::ProcessLevel() {
  if (!FCache || FCache->RecordCount() == 0) return false;
  ++FLevels;
  const QString& plan = FSetup.PlanTable;
  const QString kindColumn = Col(plan, FSetup.Mes ? "hSheet" : "sKind");
  TVelRecordsetPtr preview = TVelRecordset::Create();
  for (const TVelFieldDef& def : FCache->FieldDefs()) preview->AddField(def.Name, def.DataType, def.Size);
  for (const char* f : {"nCalcZTCKQty", "nCalcBalQty"}) preview->AddField(Col(plan, f), TVelFieldType::ftFloat);
  if (!preview->HasField(kindColumn)) preview->AddField(kindColumn, TVelFieldType::ftWideString, 20);
  for (const char* f : {"nReqQty", "nProvQty"})
    if (!preview->HasField(Col(plan, f))) preview->AddField(Col(plan, f), TVelFieldType::ftFloat);
  if (!FSetup.Mes && !preview->HasField(Col(plan, "sMakeType"))) preview->AddField(Col(plan, "sMakeType"), TVelFieldType::ftWideString, 20);
  // One chain per preview row. It can be shorter than the cache's list, because records without a
  // balance row get no preview row.
  std::vector<QStringList> chains;
  // Balance pass: the whole cache into the preview.
  const TVelRecordsetPtr cache = std::exchange(FCache, nullptr);
  const std::vector<QStringList> cacheChains = std::exchange(FChains, {});
  // The level's rows were moved out above. The new cache has the same layout but no rows, so
  // components found in the generation pass form the next level and do not mix with this one.
  FCache = TVelRecordset::Create();
  for (const TVelFieldDef& def : cache->FieldDefs()) FCache->AddField(def.Name, def.DataType, def.Size);
  for (int r = 0; r < cache->RecordCount(); ++r) {
    TVelParameters session;
    RowToSession(*cache, r, session);
    const QString name = session.GetValue(QStringLiteral("sItemName")).toString();
    if (FStatus) FStatus(MT("正在为物料 %1 进行物料平衡运算").arg(name));
    QString provType = session.GetValue(VelMrpPlanCalcImpl::kProvType).toString().trimmed();
    if (!FSetup.Mes) {
      // The item query gets a copy, so its operation name and table do not touch the session used
      // for the balance.
      TVelParameters ask(session.Str());
      ask.SetValue(kMrpOp, MT("物料信息查询"));
      ask.SetValue(kMrpOpTable, plan);
      QVariant info;
      FQuery(false, ask, info);
      const TVelRecordsetPtr item = VelPlanFirstRow(info);
      if (!item) throw EVelError(MT("未在基础资料中发现 %1 的信息。").arg(name));
      provType = VelPlanValue(*item, VelMrpPlanCalcImpl::kProvType).toString().trimmed();
      if (provType.isEmpty()) throw EVelError(MT("未定义物料 %1 的供应方式。").arg(name));
    }
    session.SetValue(kMrpOp, FSetup.Mes ? MT("物料平衡运算") : MT("产品物料平衡运算"));
    session.SetValue(kMrpOpTable, plan);
    QVariant balance;
    if (!FQuery(FSetup.Mes, session, balance)) return false;
    const TVelRecordsetPtr net = VelPlanFirstRow(balance);
    // No balance row means nothing to plan: the record drops out of the level, and its components
    // are not exploded.
    if (!net) continue;
    const bool bought = provType == MT("采购");
    QVariantList values;
    for (const QString& column : preview->FieldNames()) {
      const int f = cache->FieldIndex(column);
      QVariant v = f < 0 ? QVariant() : cache->ValueAt(r, f);
      // The row changes from a demand into a supply: a net nQty of 40 gives nProvQty 40 and
      // nReqQty 0, whatever was required before.
      if (column == kindColumn) v = bought ? MT("采购计划") : MT("生产计划");
      else if (column == Col(plan, "nReqQty")) v = 0;
      else if (column == Col(plan, "nCalcZTCKQty")) v = VelPlanValue(*net, QStringLiteral("nZTCKQty"));
      else if (column == Col(plan, "nCalcBalQty")) v = VelPlanValue(*net, QStringLiteral("nBalQty"));
      else if (column == Col(plan, "nProvQty")) v = VelPlanValue(*net, QStringLiteral("nQty"));
      else if (column == Col(plan, "sMakeType") && !FSetup.Mes) v = bought ? QString() : provType;
      values << v;
    }
    preview->AppendRecord(values);
    chains.push_back(cacheChains[size_t(r)]);
  }
  preview->First();
  if (!FPreview(preview)) return false;
  // Generation pass: the confirmed plans and their dependent demand.
  bool result = false;
  // Quantities are read after the preview returns, from the same recordset, so a value changed
  // there counts and a 0 leaves the item out. Rows must keep their order and number, since chains
  // is indexed by row.
  const int qty = preview->FieldIndex(Col(plan, "nProvQty"));
  for (int r = 0; r < preview->RecordCount(); ++r) {
    if (qty < 0 || preview->FloatAt(r, qty) == 0) continue;
    TVelParameters session;
    RowToSession(*preview, r, session);
    if (FStatus) FStatus(MT("正在为物料 %1 生成物料计划").arg(session.GetValue(QStringLiteral("sItemName")).toString()));
    TVelParameters supply;
    for (int i = 0, n = session.Count(); i < n; ++i) {
      const QString field = session.GetName(i);
      // The supply is a new record, so the demand's rid and voucher number are not passed on; the
      // voucher number goes into sRefno instead, linking the supply to its demand.
      if (field.compare(QLatin1String("rid"), Qt::CaseInsensitive) != 0 && field.compare(QLatin1String("sVocno"), Qt::CaseInsensitive) != 0 &&
          field != VelMrpPlanCalcImpl::kProvType)
        supply.SetValue(field, session.GetValueAt(i));
    }
    supply.SetValue(QStringLiteral("sRefno"), session.GetValue(QStringLiteral("sVocno")));
    supply.SetValue(kMrpOp, MT("增加"));
    supply.SetValue(kMrpOpTable, plan);
    QVariant stored;
    // Set before the insert: one row with a quantity makes the level count as confirmed even if
    // its insert is refused.
    result = true;
    if (!FInsert(supply, stored)) continue;
    ++FStored;
    const TVelRecordsetPtr row = VelPlanFirstRow(stored);
    if (!row) continue;
    if (!FSetup.Mes && FAppend && VelPlanValue(*row, kindColumn).toString() == MT("生产计划")) FAppend(stored);
    // The explosion starts from the row the insert returned, not from the values sent.
    TVelParameters made;
    RowToSession(*row, 0, made);
    CalcDependentDemand(made, chains[size_t(r)]);
  }
  return result;
}

// Inserts one demand per component row and caches it for the next level. VelPlanValue reads the
// current record, so the loop has to move the recordset itself.
void TVelMrpPlanCalc::CalcDependentDemand(TVelParameters& Session, const QStringList& Chain) {
  if (FStatus) FStatus(MT("正在为物料 %1 进行相关需求运算").arg(Session.GetValue(QStringLiteral("sItemName")).toString()));
  Session.SetValue(kMrpOp, FSetup.Mes ? MT("相关需求运算") : MT("产品相关需求运算"));
  Session.SetValue(kMrpOpTable, FSetup.PlanTable);
  QVariant answer;
  if (!FQuery(FSetup.Mes, Session, answer)) return;
  const TVelRecordsetPtr rows = VarToRecordset(answer);
  if (!rows) return;
  const QString& plan = FSetup.PlanTable;
  const QString& bom = FSetup.BomTable;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    TVelParameters demand;
    demand.SetValue(FSetup.Mes ? QStringLiteral("hSheet") : QStringLiteral("sKind"), MT("相关需求"));
    const QStringList planFields = FSetup.Mes ? QStringList{"sVocno", "dBegDate", "dEndDate", "sUnitName", "sRefno", "sFlowno", "sMakeno"}
                                              : QStringList{"sVocno", "dBegDate", "dEndDate", "sUnitCode", "sUnitName", "sRefno", "sMakeno"};
    for (const QString& f : planFields) demand.SetValue(f, VelPlanValue(*rows, plan + QLatin1Char('_') + f));
    QStringList bomFields{"sItemCode", "sItemName", "sItemSpec", "sItemType", "sItemUom"};
    if (!FSetup.Mes) bomFields << QStringLiteral("sItemPhase");
    for (const QString& f : bomFields) demand.SetValue(f, VelPlanValue(*rows, bom + QLatin1Char('_') + f));
    demand.SetValue(QStringLiteral("nReqQty"), VelPlanValue(*rows, Col(bom, "nQty")));
    const QString provType = VelPlanValue(*rows, FSetup.Mes ? Col(bom, "sProvType") : Col(FSetup.ItemTable, "sProvType")).toString();
    if (!FSetup.Mes) demand.SetValue(VelMrpPlanCalcImpl::kProvType, provType);
    const QString child = demand.GetValue(QStringLiteral("sItemCode")).toString().trimmed();
    // Checked before the insert, so the repeated item is not stored, though its earlier siblings
    // stay. With the chain A, B, a component A raises the error.
    if (Chain.contains(child) || Chain.size() >= VelMrpPlanCalcImpl::kMrpMaxChain)
      throw EVelError(MT("料单层次过深，料单可能出现了循环引用的情况。"));
    demand.SetValue(kMrpOp, MT("记录定位"));
    demand.SetValue(kMrpOpTable, plan);
    QVariant located;
    // A failed lookup ends the remaining components, while a demand that is already there skips
    // just this one, together with everything below it.
    if (!FQuery(false, demand, located)) break;
    if (VelPlanFirstRow(located)) continue;
    demand.SetValue(kMrpOp, MT("增加"));
    QVariant stored;
    if (!FInsert(demand, stored)) continue;
    ++FStored;
    // The supply type travels beside the row because MES does not put it into the demand, yet the
    // next balance reads it from the cache.
    AddToCache(stored, Chain + QStringList{child}, provType);
  }
}
