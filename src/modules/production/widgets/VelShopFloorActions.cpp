/*
 * Runs small shop-floor operations on the current grid row or the chosen rows. The button actions
 * first run the inherited Execute, then load the row into SessionParam, adjust the values and pass
 * them to a TVelDataAccessor, which works through pointers to those parameter sets. The weight
 * action turns a typed weight into the edited quantity, and the print executor turns record ids
 * into a query condition. The operation name and table in the session values tell the data layer
 * what to do, so they are set before each call.
 */
#include "modules/production/widgets/VelShopFloorActions.h"

#include "actions/VelDataAccessor.h"
#include "base/VelError.h"
#include "base/VelRound.h"
#include "core/VelSqlUtils.h"
#include "core/cio_sys_data.h"
#include "core/widgets/VelInputDialogs.h"
#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"

namespace VelShopFloorActionsImpl {

QString Sf(const char* utf8) { return QString::fromUtf8(utf8); }
void Info(const QString& text) { VelDialogs::MessageBox(text, Sf("信息"), TVelMsgIcon::Information, mbOK); }
QString Location(const TVelParameters& Global) { return Global.GetValue(Sf("帐套信息.帐套位置")).toString(); }

}  // namespace VelShopFloorActionsImpl

using VelShopFloorActionsImpl::Sf;

// Works on a local parameter set, so the caller's globals keep their own function name. The name
// has to be in place before Initialize, which runs on the globals handed over just before it.
std::shared_ptr<TVelFunctionSchema> VelMakeFunctionSchema(const QVariant& Global, const QString& Function) {
  TVelParameters g(Global);
  g.SetValue(Sf("功能信息.功能名称"), Function);
  auto schema = std::make_shared<TVelFunctionSchema>();
  schema->SetGlobalParamstr(g.Str());
  schema->Initialize();
  return schema;
}

// ---- the next process's ticket -------------------------------------------------

TVelActionResult TMesProcessGenNextProc::Execute(QVariant& rec) {
  // The inherited result is returned on every path below, so a missing next process or a failed
  // insert does not change what the caller gets.
  const TVelActionResult result = TVelActionButton::Execute(rec);
  const QString table = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  SessionParam.SetStr(GetCurrentRecordParamStr(table));
  const QString next = SessionParam.GetValue(Sf("sNextProc")).toString().trimmed();
  if (next.isEmpty()) {
    VelShopFloorActionsImpl::Info(Sf("当前工序没有定义下一道工序，不能生成下一道工序的工票。"));
    return result;
  }
  // The order matters: sPrevProc must take sProcName before that is overwritten. With sProcName =
  // A and sNextProc = B, the new ticket has sPrevProc = A, sProcName = B and no sNextProc, which
  // the loop below empties along with the worker and the quantities.
  SessionParam.SetValue(Sf("sVocno"), QString());
  SessionParam.SetValue(Sf("sPrevProc"), SessionParam.GetValue(Sf("sProcName")));
  SessionParam.SetValue(Sf("sProcName"), next);
  for (const char* name : {"sNextProc", "sWorkerCode", "sWorker", "nFinQty", "nHGQty", "nGFQty", "nLFQty", "nBackQty"})
    SessionParam.SetValue(QString::fromLatin1(name), QVariant());
  // The new ticket is a row of its own.
  for (const char* name : {"rid", "vid", "hSeqStamp"}) SessionParam.SetValue(QString::fromLatin1(name), QVariant());
  SessionParam.SetValue(Sf("会话信息.操作表名"), table);
  SessionParam.SetValue(Sf("会话信息.操作名称"), Sf("增加"));
  TVelDataAccessor accessor(FunctionSchema());
  accessor.GlobalParam = &GlobalParam;
  accessor.RecordParam = &RecordParam;
  accessor.SessionParam = &SessionParam;
  QVariant stored;
  // A failed insert ends here, with no row added to the grid and no success message.
  if (!accessor.Insert(stored)) return result;
  if (DBGrid()) DBGrid()->GridAppendRecord(stored);
  VelShopFloorActionsImpl::Info(Sf("已成功生成下道工序的工票。"));
  return result;
}

// ---- weight into quantity --------------------------------------------------------

double TMesProcessWeightInput::Quantity(double Weight, double Density) { return VelRoundHalfEven(Weight / Density, 2); }

// Uses its own session set, so the query's operation name does not stay in the action's values. An
// answer other than 1 raises the returned text, or a fixed message when that text is empty.
double TMesProcessWeightInput::QueryDensity(const QString& LogicName) {
  TVelParameters session(SessionParamstr());
  session.SetValue(Sf("会话信息.操作名称"), LogicName);
  Tcio_sys_data proxy(VelShopFloorActionsImpl::Location(FGlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.query(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rstrs) != 1)
    throw EVelError(rststr.isEmpty() ? Sf("查询当前物料的比重失败。") : rststr);
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (!rows || rows->IsEmpty() || rows->FieldCount() == 0) return 1;
  rows->First();
  // A first value that is no number converts to 0, which the check in Execute then rejects.
  return rows->Value(0).toDouble();
}

// The density comes from the query named by the button's logic or, without one, from nDensity in
// the session values. Both ways pass the same check inside the try, so a failed query and an
// unusable density both end in a message with the edit left as it was.
void TMesProcessWeightInput::Execute() {
  TVelEditAction::Execute();
  const QString logic = EditButtonInfo() ? EditButtonInfo()->Logic().trimmed() : QString();
  const QString name = EditInfo() ? EditInfo()->Name() : QString();
  double density = 0;
  try {
    if (!logic.isEmpty()) {
      density = QueryDensity(logic);
    } else {
      bool ok = false;
      density = FSessionParam.GetValue(Sf("nDensity")).toString().trimmed().toDouble(&ok);
      if (!ok) density = 0;
    }
    // A density of 0 (or below) cannot convert a weight into a quantity.
    if (!(density > 0)) throw EVelError(Sf("当前物料的比重为 0，不能换算。"));
  } catch (const EVelError& e) {
    VelShopFloorActionsImpl::Info(e.Message());
    return;
  }
  // The current quantity is turned back into a weight to prefill the box. With quantity 10 and
  // density 2.5 it shows 25; typing 30 stores 30 / 2.5 = 12. Cancelling leaves the quantity alone.
  double weight = FSessionParam.GetValue(name).toDouble() * density;
  if (!InputFloatBox(Sf("重量"), Sf("请输入重量(当前比重:") + QString::number(density) + Sf("):"), weight, false)) return;
  SetEditValue(Quantity(weight, density));
}

// ---- tool return ---------------------------------------------------------------

TMtmBorrowReturn::TMtmBorrowReturn() = default;
TMtmBorrowReturn::~TMtmBorrowReturn() = default;

// Voucher, code and name must all match, so the same tool borrowed on another voucher counts as a
// separate return.
QString TMtmBorrowReturn::ReturnCondition(const QString& Vocno, const QString& Code, const QString& Name) {
  return Sf("WHERE mtm_return.sVocno = ") + VelSqlQuoted(Vocno) + Sf("  AND mtm_return.sCode  = ") + VelSqlQuoted(Code) +
         Sf("  AND mtm_return.sName  = ") + VelSqlQuoted(Name);
}

std::shared_ptr<TVelFunctionSchema> TMtmBorrowReturn::MakeSchema(const QVariant& Global) const {
  return VelMakeFunctionSchema(Global, Sf("量具管理-量具归还"));
}

// Looks for an existing return first and inserts one only when none is found. One accessor serves
// both calls, because it points at SessionParam and sees the values changed in between.
TVelActionResult TMtmBorrowReturn::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (VelDialogs::MessageBox(Sf("是否确定需要归还当前量具？"), Sf("警告"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes) return result;
  const QString table = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  SessionParam.SetStr(GetCurrentRecordParamStr(table));
  TVelParameters global(GlobalParamstr());
  // Built on the first confirmed return and kept in FSchema for later ones. Its globals are merged
  // into the local set, so the action's own GlobalParam stays on the current function.
  if (!FSchema) FSchema = MakeSchema(global.Str());
  global.AddParamstr(FSchema->GlobalParamstr());
  TVelDataAccessor accessor(FSchema.get());
  accessor.GlobalParam = &global;
  accessor.RecordParam = &RecordParam;
  accessor.SessionParam = &SessionParam;
  SessionParam.SetValue(Sf("wherestr"), ReturnCondition(SessionParam.GetValue(Sf("sVocno")).toString(),
                                                        SessionParam.GetValue(Sf("sCode")).toString(),
                                                        SessionParam.GetValue(Sf("sName")).toString()));
  SessionParam.SetValue(Sf("会话信息.操作名称"), Sf("查询"));
  QVariant found;
  // Without an answer it is unknown whether the tool is already back, so nothing is inserted.
  if (!accessor.Query(found)) return result;
  const TVelRecordsetPtr rows = VarToRecordset(found);
  if (rows && !rows->IsEmpty()) {
    VelShopFloorActionsImpl::Info(Sf("当前量具已经归还。"));
    return result;
  }
  // The search condition belongs to the query alone and is removed before the insert. The borrow
  // row's own ids go too, since the return is a new row in mtm_return.
  SessionParam.SetValue(Sf("wherestr"), QVariant());
  for (const char* name : {"rid", "vid", "hSeqStamp"}) SessionParam.SetValue(QString::fromLatin1(name), QVariant());
  SessionParam.SetValue(Sf("会话信息.操作表名"), Sf("mtm_return"));
  SessionParam.SetValue(Sf("会话信息.操作名称"), Sf("增加"));
  QVariant stored;
  if (accessor.Insert(stored)) VelShopFloorActionsImpl::Info(Sf("量具归还成功。"));
  return result;
}

// ---- print data by record ids -------------------------------------------------------

QVariant TVelIdListPrintExecutor::GetRecordset() {
  QStringList ids;
  if (FDataSet) {
    const int column = FDataSet->FieldIndex(IdColumn());
    // A missing id column gives -1, and the loop then collects nothing.
    for (int r = 0; column >= 0 && r < FDataSet->RecordCount(); ++r) {
      bool ok = false;
      // Only text that reads as a whole number is kept, and it is written out again from the
      // number: " 42 " becomes 42 and "4a" is dropped. No raw cell text reaches the condition.
      const qint64 id = FDataSet->TextAt(r, column).trimmed().toLongLong(&ok);
      if (ok) ids << QString::number(id);
    }
  }
  TVelParameters session(SessionParamstr());
  session.SetValue(Sf("wherestr"), MakeInWhereString(Expression(), ids, true));
  session.SetValue(Sf("会话信息.操作名称"), Logic());
  Tcio_sys_data proxy(VelShopFloorActionsImpl::Location(FGlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // A failed query yields an invalid QVariant in place of a recordset, without raising an error.
  if (proxy.query(GlobalParamstr(), QVariant(), session.Str(), rstno, rststr, rstrs) != 1) return QVariant();
  return rstrs;
}
