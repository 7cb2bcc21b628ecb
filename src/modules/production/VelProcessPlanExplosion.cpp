/*
 * Explodes a plan record into planned supply and dependent demand, with the server doing the
 * arithmetic. Explode sends a copy of the source row, then every cached record, through the same
 * sequence: settle the BOM and routing, balance, derive the dependent demand. The two calculations
 * store their results through FInsert and add them to FCache, which Explode takes out one level at
 * a time until a level adds nothing. Each step writes its operation name into the session before
 * Call sends it, so steps sharing a session must run one after another.
 */
#include "modules/production/VelProcessPlanExplosion.h"

#include "base/VelError.h"
#include "core/VelParameters.h"
#include "core/cio_sys_data.h"
#include "modules/production/VelPlanExplosion.h"
#include "platform/ado/VelRecordset.h"

#include <cmath>
#include <utility>

namespace VelProcessPlanExplosionImpl {

QString PlanText(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kPlanOp = QStringLiteral("会话信息.操作名称");
const QString kPlanOpTable = QStringLiteral("会话信息.操作表名");
// The chain counts the source item too, so a stored record has at most 64 codes on it, 63 BOM
// steps below the source.
constexpr int kPlanMaxChain = 64;

TVelRecordsetPtr FirstPlanRow(const QVariant& rows) { return VelPlanFirstRow(rows); }
QVariant PlanValue(const TVelRecordset& rs, const QString& column) { return VelPlanValue(rs, column); }

}  // namespace VelProcessPlanExplosionImpl

using namespace VelProcessPlanExplosionImpl;

// Without sItemCode the workshop defaults stand and MakeType stays empty, even if the table has
// sMakeType. A table with sItemCode and sMakeType but no dTrxDate gets dEndDate as its date and
// sMakeType as its supply type column.
TVelPlanFields TVelPlanFields::FromFieldNames(const QStringList& Names) {
  TVelPlanFields f;
  if (!Names.contains(QStringLiteral("sItemCode"), Qt::CaseInsensitive)) return f;
  f.Code = QStringLiteral("sItemCode");
  f.Name = QStringLiteral("sItemName");
  f.Spec = QStringLiteral("sItemSpec");
  f.Type = QStringLiteral("sItemType");
  f.Uom = QStringLiteral("sItemUom");
  f.Date = Names.contains(QStringLiteral("dTrxDate"), Qt::CaseInsensitive) ? QStringLiteral("dTrxDate") : QStringLiteral("dEndDate");
  if (Names.contains(QStringLiteral("sMakeType"), Qt::CaseInsensitive)) f.MakeType = QStringLiteral("sMakeType");
  return f;
}

// Names outside the vocabulary pass through unchanged, so callers can send any field through here:
// with the sItemCode names, sCode becomes sItemCode while nReqQty stays nReqQty. The match is
// case-sensitive.
QString TVelPlanFields::Field(const QString& WorkshopName) const {
  if (WorkshopName == QLatin1String("sCode")) return Code;
  if (WorkshopName == QLatin1String("sName")) return Name;
  if (WorkshopName == QLatin1String("sSpec")) return Spec;
  if (WorkshopName == QLatin1String("sType")) return Type;
  if (WorkshopName == QLatin1String("sUom")) return Uom;
  if (WorkshopName == QLatin1String("dTrxDate")) return Date;
  return WorkshopName;
}

TVelProcessPlanExplosion::TVelProcessPlanExplosion(TVelProcessPlanSetup Setup, QString Location, QVariant Global, TInsert Insert,
                                                   TChoose Choose, TStatus Status)
    : FSetup(std::move(Setup)),
      FLocation(std::move(Location)),
      FGlobal(std::move(Global)),
      FInsert(std::move(Insert)),
      FChoose(std::move(Choose)),
      FStatus(std::move(Status)) {}

// The order matters: AddToCache stores the values by position and Explode reads them back by the
// same index. A field that a later level needs has to be listed here, or it is lost between the
// levels.
const QStringList& TVelProcessPlanExplosion::LevelFields() {
  static const QStringList fields = QStringLiteral(
                                        "rid sKind sVocno dTrxDate sReqUnit sTraceNo sCode sName sSpec sType sUom sStore sProcName sPhase "
                                        "sProvType sProvDept nReqQty nProvQty sMakeno nPrepareTime nPlanTime nFinishTime sBOMCode sProcCode "
                                        "sApsFactor")
                                        .split(QLatin1Char(' '));
  return fields;
}

QString TVelProcessPlanExplosion::LeadTimeDate(const QVariant& Date, const QVariant& Advance, const QDate& Today) {
  // The first ten characters are the date part of an ISO text, so a time behind it is ignored.
  QDate day = QDate::fromString(Date.toString().trimmed().left(10), Qt::ISODate);
  if (!day.isValid()) day = Today;
  bool ok = false;
  const double advance = Advance.toString().trimmed().toDouble(&ok);
  const qint64 days = ok && std::isfinite(advance) ? qint64(std::llround(advance)) : 0;
  return day.addDays(-days).toString(QStringLiteral("yyyy-MM-dd"));
}

QString TVelProcessPlanExplosion::ItemName(const TVelParameters& Session) const {
  return Session.GetValue(FSetup.Fields.Name).toString();
}

// The caller sets the operation name first; the table is added here, before the session is turned
// into the string that is sent. Only a return value of 1 counts as success.
bool TVelProcessPlanExplosion::Call(bool Update, TVelParameters& Session, QVariant& Rows) {
  Session.SetValue(kPlanOpTable, FSetup.PlanTable);
  Tcio_sys_data proxy(FLocation);
  int rstno = 0;
  QString rststr;
  const QVariant session = Session.Str();
  return (Update ? proxy.update(FGlobal, QVariant(), session, rstno, rststr, Rows) : proxy.query(FGlobal, QVariant(), session, rstno, rststr, Rows)) == 1;
}

bool TVelProcessPlanExplosion::Explode(const TVelParameters& Source) {
  // A failed row's records never reach the next one.
  FCache.clear();
  // The steps write operation names and choices into this copy; the caller's Source stays
  // unchanged.
  TVelParameters session(Source.Str());
  const QStringList chain{Source.GetValue(FSetup.Fields.Code).toString().trimmed()};
  // The choices come first so that the session already carries the chosen BOM and routing when the
  // calculations send it.
  if (!ChooseAll(session)) return false;
  if (FSetup.Capture) SetProcessInfo(session);
  CalcMaterialBalance(session, chain);
  CalcDependentDemand(session, chain);
  while (!FCache.empty()) {
    // The level is moved out before it is walked, because the calculations push new records into
    // FCache meanwhile. Those form the next level, and pushing into a vector being iterated would
    // invalidate the loop.
    const std::vector<TCached> level = std::exchange(FCache, {});
    for (const TCached& record : level) {
      TVelParameters current;
      for (int i = 0; i < LevelFields().size(); ++i) current.SetValue(FSetup.Fields.Field(LevelFields()[i]), record.Values.value(i));
      if (!ChooseAll(current)) return false;
      if (FSetup.Capture) SetProcessInfo(current);
      CalcMaterialBalance(current, record.Chain);
      CalcDependentDemand(current, record.Chain);
    }
  }
  return true;
}

bool TVelProcessPlanExplosion::ChooseAll(TVelParameters& Session) {
  if (!FSetup.Capture) return ChooseProductBOM(Session);
  // The routing is asked for only when the BOM is settled; a cancel at the BOM ends the row.
  return ChooseProcessBOM(Session) && ChooseRouting(Session);
}

// Settles one code of a production plan: ask the server for the candidates, keep or pick one, and
// write it both to the session and, by the update logic, to the plan. Other record kinds return
// true at once, so that the explosion goes on with them. False means a cancel or a failed call,
// while an empty answer raises.
bool TVelProcessPlanExplosion::Choose(TVelParameters& Session, const TChoice& Choice) {
  if (Session.GetValue(QStringLiteral("sKind")).toString() != PlanText("生产计划")) return true;
  const QString name = ItemName(Session);
  if (FStatus) FStatus(PlanText(Choice.Status).arg(name));
  Session.SetValue(kPlanOp, PlanText(Choice.Logic));
  QVariant answer;
  if (!Call(false, Session, answer)) return false;
  const TVelRecordsetPtr rows = FirstPlanRow(answer);
  if (!rows) throw EVelError(PlanText(Choice.Missing).arg(name));
  // Each voucher once, in the order answered.
  QStringList list;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    const QString v = PlanValue(*rows, QStringLiteral("sVocno")).toString();
    if (!list.contains(v)) list << v;
  }
  const QString field = QString::fromLatin1(Choice.Field);
  const QString current = Session.GetValue(field).toString().trimmed();
  // A code already among the candidates is kept without an update. With candidates A and B, a plan
  // naming "a" is left alone; one naming C leads to the question, with A preset.
  if (!current.isEmpty() && list.contains(current, Qt::CaseInsensitive)) return true;
  QString value = list.first();
  if (list.size() >= 2 && !FChoose(PlanText(Choice.Caption), PlanText(Choice.Prompt), list, value)) return false;
  Session.SetValue(field, value);
  Session.SetValue(kPlanOp, PlanText(Choice.Update));
  QVariant stored;
  return Call(true, Session, stored);
}

bool TVelProcessPlanExplosion::ChooseProcessBOM(TVelParameters& Session) {
  return Choose(Session, {"正在确定物料 %1 的工艺料单", "工艺料单查询", "没有为物料 %1 定义工艺料单信息。", "sBOMCode", "工艺料单", "请选择工艺料单",
                          "设置工艺料单"});
}

bool TVelProcessPlanExplosion::ChooseRouting(TVelParameters& Session) {
  return Choose(Session,
                {"正在确定物料 %1 的工序信息", "工艺编号查询", "没有为物料 %1 定义加工工艺。", "sProcCode", "工艺编号", "请选择工艺编号", "设置工艺编号"});
}

bool TVelProcessPlanExplosion::ChooseProductBOM(TVelParameters& Session) {
  // The result goes into the same field and through the same update logic as the process BOM; the
  // query and the wording of the question differ.
  return Choose(Session, {"正在确定物料 %1 的工艺料单", "产品料单查询", "没有为物料 %1 定义产品料单信息。", "sBOMCode", "产品料单", "请选择产品料单",
                          "设置工艺料单"});
}

// Runs after the choices, so the session sent holds the chosen BOM and routing. The result is not
// examined, and the row goes on either way.
void TVelProcessPlanExplosion::SetProcessInfo(TVelParameters& Session) {
  if (Session.GetValue(QStringLiteral("sKind")).toString() != PlanText("生产计划")) return;
  Session.SetValue(kPlanOp, PlanText("设置工序信息"));
  QVariant rows;
  Call(true, Session, rows);
}

QVariant TVelProcessPlanExplosion::QueryItemInfo(TVelParameters& Session) {
  Session.SetValue(kPlanOp, PlanText("物料信息查询"));
  QVariant rows;
  Call(false, Session, rows);
  return rows;
}

// Balances the session's record and stores the supply it calls for. An answer without a row means
// nothing to supply, and the item is looked up only after that, so missing item data raises only
// when a supply is due. The supply is for the same item and therefore keeps the chain unchanged.
void TVelProcessPlanExplosion::CalcMaterialBalance(TVelParameters& Session, const QStringList& Chain) {
  const QString name = ItemName(Session);
  if (FStatus) FStatus(PlanText("正在为物料 %1 进行物料平衡运算").arg(name));
  Session.SetValue(kPlanOp, FSetup.Capture ? PlanText("物料平衡运算") : PlanText("产品物料平衡运算"));
  QVariant balance;
  if (!Call(false, Session, balance)) return;
  const TVelRecordsetPtr net = FirstPlanRow(balance);
  if (!net) return;
  const TVelRecordsetPtr item = FirstPlanRow(QueryItemInfo(Session));
  if (!item) throw EVelError(PlanText("未在基础资料中发现 %1 的信息。").arg(name));
  const QString provType = PlanValue(*item, QStringLiteral("sProvType")).toString().trimmed();
  if (provType.isEmpty()) throw EVelError(PlanText("未定义物料 %1 的供应方式。").arg(name));
  // The supply: the session's values but its record id and voucher.
  TVelParameters plan;
  // Both names are left out so that the supply goes in as a new record; the demand's voucher
  // number returns below as sRefno.
  for (int i = 0, n = Session.Count(); i < n; ++i) {
    const QString field = Session.GetName(i);
    if (field.compare(QLatin1String("rid"), Qt::CaseInsensitive) != 0 && field.compare(QLatin1String("sVocno"), Qt::CaseInsensitive) != 0)
      plan.SetValue(field, Session.GetValueAt(i));
  }
  // The kind decides whether the next level chooses a BOM for the record, as Choose acts on 生产计划
  // only. Supply type 委外 gives 委外计划 here, but 生产计划 with 委外 in the supply type column when the
  // table has one.
  if (FSetup.Fields.MakeType.isEmpty()) {
    plan.SetValue(QStringLiteral("sKind"), provType + PlanText("计划"));
  } else {
    const bool bought = provType == PlanText("采购");
    plan.SetValue(QStringLiteral("sKind"), bought ? PlanText("采购计划") : PlanText("生产计划"));
    plan.SetValue(FSetup.Fields.MakeType, bought ? QString() : provType);
  }
  plan.SetValue(FSetup.Fields.Date,
                LeadTimeDate(Session.GetValue(FSetup.Fields.Date), PlanValue(*item, QStringLiteral("iAdvance")), QDate::currentDate()));
  plan.SetValue(QStringLiteral("sRefno"), Session.GetValue(QStringLiteral("sVocno")));
  // The demand quantity came along with the copied values; it is zeroed so that the record counts
  // as supply only.
  plan.SetValue(QStringLiteral("nReqQty"), 0);
  // The net quantity is read by position, as the first column of the balance answer.
  plan.SetValue(QStringLiteral("nProvQty"), net->Value(0));
  plan.SetValue(QStringLiteral("sProvType"), PlanValue(*item, QStringLiteral("sProvType")));
  plan.SetValue(QStringLiteral("sProvDept"), PlanValue(*item, QStringLiteral("sProvDept")));
  plan.SetValue(kPlanOp, PlanText("增加"));
  plan.SetValue(kPlanOpTable, FSetup.PlanTable);
  QVariant rows;
  if (FInsert(plan, rows)) Stored(rows, Chain);
}

// Stores one demand for each row of the answer. The columns are told apart by their table prefix:
// numbers and date come from the parent plan, item, store and quantity from the BOM, and the
// supply type and department from the item table.
void TVelProcessPlanExplosion::CalcDependentDemand(TVelParameters& Session, const QStringList& Chain) {
  if (FStatus) FStatus(PlanText("正在为物料 %1 进行相关需求运算").arg(ItemName(Session)));
  Session.SetValue(kPlanOp, FSetup.Capture ? PlanText("相关需求运算") : PlanText("产品相关需求运算"));
  QVariant answer;
  if (!Call(false, Session, answer)) return;
  const TVelRecordsetPtr rows = VarToRecordset(answer);
  if (!rows) return;
  const QString& plan = FSetup.PlanTable;
  const QString& bom = FSetup.BomTable;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    TVelParameters demand;
    demand.SetValue(QStringLiteral("sKind"), PlanText("相关需求"));
    for (const char* f : {"sVocno", "sTraceNo", "sRefno", "sMakeno"})
      demand.SetValue(QString::fromLatin1(f), PlanValue(*rows, Col(plan, QString::fromLatin1(f))));
    for (const char* f : {"sCode", "sName", "sSpec", "sType", "sUom", "sStore"})
      demand.SetValue(FSetup.Fields.Field(QString::fromLatin1(f)), PlanValue(*rows, Col(bom, QString::fromLatin1(f))));
    demand.SetValue(QStringLiteral("sPhase"), FSetup.Capture ? PlanValue(*rows, Col(bom, QStringLiteral("sPhase"))) : QVariant(QString()));
    demand.SetValue(QStringLiteral("nReqQty"), PlanValue(*rows, Col(bom, QStringLiteral("nQty"))));
    for (const char* f : {"sProvDept", "sProvType"})
      demand.SetValue(QString::fromLatin1(f), PlanValue(*rows, Col(FSetup.ItemTable, QString::fromLatin1(f))));
    // Each level is dated back from its parent.
    demand.SetValue(FSetup.Fields.Date, PlanValue(*rows, Col(plan, FSetup.Fields.Date)));
    // The BOM may not hold its own item, however the server was passed.
    const QString child = demand.GetValue(FSetup.Fields.Code).toString().trimmed();
    // Checked before the insert, so the looping row is not stored, though earlier rows of the same
    // answer are. With the chain A, B a child A raises. The same part under two branches, A-B-D
    // and A-C-D, passes, as each record carries only its own path.
    if (Chain.contains(child) || Chain.size() >= kPlanMaxChain) throw EVelError(PlanText("料单层次过深，料单可能出现了循环引用的情况。"));
    demand.SetValue(kPlanOp, PlanText("增加"));
    demand.SetValue(kPlanOpTable, plan);
    QVariant stored;
    if (FInsert(demand, stored)) Stored(stored, Chain + QStringList{child});
  }
}

// An insert that answers without a row is neither counted nor exploded further. The count runs on
// over all source rows, since Explode does not reset it.
void TVelProcessPlanExplosion::Stored(const QVariant& Rows, const QStringList& Chain) {
  if (!FirstPlanRow(Rows)) return;
  ++FStored;
  AddToCache(Rows, Chain);
}

void TVelProcessPlanExplosion::AddToCache(const QVariant& Rows, const QStringList& Chain) {
  const TVelRecordsetPtr rs = VarToRecordset(Rows);
  if (!rs) return;
  for (int r = 0; r < rs->RecordCount(); ++r) {
    TCached record;
    record.Chain = Chain;
    for (const QString& name : LevelFields()) {
      const int f = rs->FieldIndex(Col(FSetup.PlanTable, FSetup.Fields.Field(name)));
      // A column missing from the answer leaves an invalid value in its place, which keeps the
      // later positions aligned with LevelFields.
      record.Values << (f < 0 ? QVariant() : rs->ValueAt(r, f));
    }
    FCache.push_back(std::move(record));
  }
}
