/*
 * Raises, handles and creates workflow steps for the records of a list, and grants users rights on
 * records. TVelFlow, TVelShare and TVelTransfer all run through RaiseSelected: a handler made
 * once, its configuration dialog, then one RaiseFlow per distinct record. The other buttons work
 * on the current step, a new record or the selected rows, through a server proxy or a handler that
 * lives for one call. RecordParam and SessionParam carry the row from stage to stage, so they must
 * be refilled before their string forms are handed on.
 */
#include "workflow/widgets/VelFlowActions.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelCollections.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_workflow.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/VelWorkflowBase.h"
#include "workflow/VelWorkflowUtils.h"
#include "workflow/widgets/VelWorkflowHandlers.h"
#include "workflow/widgets/sys_data_share_frm.h"
#include "workflow/widgets/sys_workflow_handle_flow_frm.h"
#include "workflow/widgets/sys_workflow_new_flow_frm.h"

#include <QSet>

namespace {

QString FA(const char* utf8) { return QString::fromUtf8(utf8); }

// The action's schema lent to a handler (the action keeps owning it).
std::shared_ptr<TVelFunctionSchema> Borrowed(const TVelFunctionSchema* Schema) {
  // The empty deleter means that dropping the last pointer frees nothing. The pointer does not
  // keep the schema alive either, so a handler must not use it once its owner is gone.
  return Schema ? std::shared_ptr<TVelFunctionSchema>(const_cast<TVelFunctionSchema*>(Schema), [](TVelFunctionSchema*) {})
                : std::shared_ptr<TVelFunctionSchema>();
}

}  // namespace

// ---- raising over the selection ----------------------------------------------------

TVelActionResult TVelBaseFlow::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // The window names the table before each run; a run that replaced the
  // session keeps the one named before.
  if (const QString table = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam); !table.isEmpty()) FTableName = table;
  return result;
}

// Parameters and schema are set before Initialize so that they are there when it runs.
// FWorkflowBase only points at the handler; the caller must keep the returned pointer for as long
// as ProcessRecord may be called.
std::unique_ptr<TVelWorkflowBase> TVelBaseFlow::CreateWorkflow(const QString& HandlerClass) {
  std::unique_ptr<TVelWorkflowBase> handler(VelClassRegistry().CreateObject<TVelWorkflowBase>(HandlerClass));
  handler->SetGlobalParamStr(GlobalParamstr());
  handler->SetRecordParamStr(RecordParamstr());
  handler->SetSessionParamStr(SessionParamstr());
  handler->SetFunctionSchema(Borrowed(FunctionSchema()));
  handler->Initialize();
  FWorkflowBase = handler.get();
  return handler;
}

// Needs FWorkflowBase to be set. The handler outlives a single record, so the parameters just read
// from the row are handed over again before each raise. False stops the whole run.
bool TVelBaseFlow::ProcessRecord(qint64 RefId) {
  FWorkflowBase->SetRecordParamStr(RecordParamstr());
  FWorkflowBase->SetSessionParamStr(SessionParamstr());
  return FWorkflowBase->RaiseFlow(RefId);
}

void TVelBaseFlow::ProcessSelectedRows(TVelProgressIndicator* Progress) {
  const QVector<TVelBookmark> selected = VelActionSelectedRows(*this);
  const TVelRecordsetPtr data = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  if (!data) return;
  // Counts selected rows, not records, to match the one step taken for each row below, repeated
  // vouchers included.
  Progress->SetMax(int(selected.size()));
  // A voucher's rows share its vid; any other record (vid 0) is its rid.
  const int vidField = data->FieldIndex(FTableName + FA("_vid"));
  const int ridField = data->FieldIndex(FTableName + FA("_rid"));
  // Holds the ids already raised. Selected rows with vid 7, 7 and 9 raise 7 and 9 once each, while
  // the progress moves three steps.
  QSet<qint64> handled;
  for (const TVelBookmark bookmark : selected) {
    const int row = data->ViewRowOf(bookmark);
    // A bookmark that is no longer in the view has no row to read and is passed over.
    if (row < 0) continue;
    data->GotoBookmark(bookmark);
    Progress->SetText(FA("正在进行处理 (%1 / %2)").arg(Progress->Position()).arg(Progress->Max()));
    // Cancelling takes effect between rows; records raised before it stay raised.
    if (Progress->Abort()) return;
    qint64 id = vidField >= 0 ? data->ValueAt(row, vidField).toLongLong() : 0;
    if (id <= 0 && ridField >= 0) id = data->ValueAt(row, ridField).toLongLong();
    if (!handled.contains(id)) {
      const QVariant raw = GetRecordsetRowParamStr(*data, row, QString());
      // Cleared so that no value of the previous row remains. This also empties the session of its
      // table name, which is why FTableName keeps it.
      RecordParam.Clear();
      RecordParam.AddParamstr(raw);
      SessionParam.Clear();
      SessionParam.AddParamstr(raw);
      // The session gets the row a second time, read by table name, so that a handler finds its
      // fields under those names as well.
      SessionParam.AddParamstr(GetRecordsetRowParamStr(*data, row, FTableName));
      // One refused record ends the run; the rows after it are left untouched.
      if (!ProcessRecord(id)) return;
      handled.insert(id);
    }
    Progress->StepIt();
  }
}

// Handler is the calling button's own member, passed by reference: the first click fills it and
// later clicks use the same object.
TVelActionResult TVelBaseFlow::RaiseSelected(QVariant& rec, std::unique_ptr<TVelWorkflowBase>& Handler, const QString& HandlerClass,
                                             const QString& Caption, bool CheckCurrent) {
  // Named with its class on purpose: a virtual call would land in the derived Execute, which calls
  // this method, and never end.
  const TVelActionResult result = TVelBaseFlow::Execute(rec);
  if (CheckCurrent) {
    SessionParam.Clear();
    // Reading the row by table name makes the field available as plain hCtrlId; a value of blanks
    // only counts as empty.
    SessionParam.AddParamstr(GetCurrentRecordParamStr(FTableName));
    if (!SessionParam.GetValue(FA("hCtrlId")).toString().trimmed().isEmpty()) {
      VelDialogs::ShowInfo(FA("当前记录已经进行了流转，不能再次发起流转。"));
      return result;
    }
  }
  if (!Handler) Handler = CreateWorkflow(HandlerClass);
  // Set here as well because CreateWorkflow, which also sets it, is skipped when the handler
  // already exists.
  FWorkflowBase = Handler.get();
  // The dialog is shown once for the whole selection; declining it raises nothing.
  if (!FWorkflowBase->ShowConfigDialog()) return result;
  ExecuteWithProgress(Caption, int(VelActionSelectedRows(*this).size()),
                      [this](TVelProgressIndicator* Progress, QObject*) { ProcessSelectedRows(Progress); });
  return result;
}

TVelFlow::TVelFlow() = default;
TVelFlow::~TVelFlow() = default;

TVelActionResult TVelFlow::Execute(QVariant& rec) {
  // Passes true, so a current record that is already in a flow is refused; sharing and
  // transferring pass false and accept it.
  return RaiseSelected(rec, FFlow, QString::fromLatin1(kVelWorkflowFlow), FA("分发..."), true);
}

TVelShare::TVelShare() = default;
TVelShare::~TVelShare() = default;

TVelActionResult TVelShare::Execute(QVariant& rec) {
  return RaiseSelected(rec, FShare, QString::fromLatin1(kVelWorkflowShare), FA("分发..."), false);
}

TVelTransfer::TVelTransfer() = default;
TVelTransfer::~TVelTransfer() = default;

TVelActionResult TVelTransfer::Execute(QVariant& rec) {
  return RaiseSelected(rec, FTransfer, QString::fromLatin1(kVelWorkflowTransfer), FA("传递..."), false);
}

// ---- a step of a list ----------------------------------------------------------------

QString TVelFlowApprove::GetOpinion() const { return FA("同意"); }
// These opinions are data as well as captions: the text is shown in the dialog and sent to the
// server as HandleOpinion, so changing the wording changes what is sent.
QString TVelFlowReject::GetOpinion() const { return FA("驳回"); }
QString TVelFlowAbort::GetOpinion() const { return FA("终止"); }
QString TVelFlowApprove::DoneMessage() const { return FA("审批完成"); }
QString TVelFlowReject::DoneMessage() const { return FA("当前流程已被驳回。"); }
QString TVelFlowAbort::DoneMessage() const { return FA("当前流程已被终止。"); }

// Every opinion goes through proxy.Approve, rejection and abort included; the HandleOpinion and
// LogicName parameters carry the difference. arTrue is returned only after the server has accepted
// the step.
TVelActionResult TVelFlowHandle::Execute(QVariant& rec) {
  TVelActionButton::Execute(rec);
  // The list windows do not fill the flow parameters: the current step row
  // gives them (its columns without the table's prefix, rid as iFlowId).
  const bool stepRow = SessionParam.GetValue(VelFlowParams::Name(QString::fromLatin1(VelFlowParams::FlowId))).toLongLong() <= 0;
  // A missing flow id converts to 0 and so leads here. The answer is kept in stepRow because the
  // id is filled in below and could not be tested again at the end.
  if (stepRow) {
    const QString table = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
    const TVelParameters row(GetCurrentRecordParamStr(table));
    for (const char* key : {"sFlowName", "sFlowCaption", "sNodeName", "sFlowTo", "sRaisePerson", "sRaiseTime", "sRaiseDescr"})
      SessionParam.SetValue(VelFlowParams::Name(QString::fromLatin1(key)), row.GetValue(QString::fromLatin1(key)));
    SessionParam.SetValue(VelFlowParams::Name(QString::fromLatin1(VelFlowParams::FlowId)), row.GetValue(QStringLiteral("rid")));
    SessionParam.SetValue(VelFlowParams::Name(QString::fromLatin1(VelFlowParams::RefId)), row.GetValue(QStringLiteral("iRefId")));
    // The step is of the record's own function.
    GlobalParam.SetValue(FA("功能信息.功能名称"), row.GetValue(QStringLiteral("sFunction")));
  }
  QString descr;
  // Declining the dialog ends here with nothing sent. The parameters below have to wait for it,
  // since descr is its result.
  if (!ShowHandleOpinion(SessionParam, GetOpinion(), descr)) return arFalse;
  SessionParam.SetValue(VelFlowParams::Name(QString::fromLatin1(VelFlowParams::LogicName)), ButtonInfo() ? ButtonInfo()->FLogic : QString());
  SessionParam.SetValue(VelFlowParams::Name(QString::fromLatin1(VelFlowParams::HandleDescr)), descr);
  SessionParam.SetValue(VelFlowParams::Name(QString::fromLatin1(VelFlowParams::HandleOpinion)), GetOpinion());
  Tcio_sys_workflow proxy(GlobalParam.GetValue(FA("帐套信息.帐套位置")).toString());
  if (proxy.Approve(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return arFalse;
  // Gives the caller the session as it was after the handling, with the flow parameters and the
  // opinion in it.
  rec = SessionParamstr();
  VelDialogs::ShowInfo(DoneMessage());
  // The handled step waits no more: its row leaves the list of steps.
  if (stepRow && DBGrid()) DBGrid()->GridDeleteCurrentRow();
  return arTrue;
}

// ---- a step handled on its record -------------------------------------------------

struct TVelWorkflowApproveFlow::TSchemaCache {
  // Shared pointers let a running handler go on with its schema even if the list drops the entry
  // meanwhile.
  TVelMRUObjectList<std::shared_ptr<TVelFunctionSchema>> List{10};
};

// Both stand after the struct because creating and deleting the cache through unique_ptr needs its
// complete type.
TVelWorkflowApproveFlow::TVelWorkflowApproveFlow() : FSchemaCaches(std::make_unique<TSchemaCache>()) {}
TVelWorkflowApproveFlow::~TVelWorkflowApproveFlow() = default;

int TVelWorkflowApproveFlow::SchemaCount() const { return FSchemaCaches->List.Count(); }

bool TVelWorkflowApproveFlow::GetEnabled() const {
  if (!TVelActionButton::GetEnabled()) return false;
  // Read with an empty table, the row keeps its full column names, hence "sys_flow_to_sUserName";
  // Execute reads it by table name and asks for "sUserName".
  const TVelParameters row(GetCurrentRecordParamStr(QString()));
  return row.GetValue(FA("sys_flow_to_sUserName")).toString().compare(GlobalParam.GetValue(FA("用户信息.用户姓名")).toString(),
                                                                      Qt::CaseInsensitive) == 0;
}

TVelActionResult TVelWorkflowApproveFlow::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!DBGrid() || DBGrid()->GridRowIsEmpty()) return result;
  // The window names the table before each run; a run that replaced the
  // session keeps the one named before.
  if (const QString table = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam); !table.isEmpty()) FTableName = table;
  SessionParam.Clear();
  SessionParam.AddParamstr(GetCurrentRecordParamStr(FTableName));
  const QString user = SessionParam.GetValue(QStringLiteral("sUserName")).toString();
  // The same person test as in GetEnabled, made again on the row as it is at the press, this time
  // with a message naming whose turn it is.
  if (user.compare(GlobalParam.GetValue(FA("用户信息.用户姓名")).toString(), Qt::CaseInsensitive) != 0) {
    VelDialogs::ShowInfo(FA("当前流程需要“%1”审批。").arg(user));
    return result;
  }
  const QString function = SessionParam.GetValue(QStringLiteral("sFunction")).toString().trimmed();
  if (function.isEmpty()) {
    VelDialogs::ShowInfo(FA("未发现该记录对应的功能名称。"));
    return result;
  }
  // One schema per function name. The name comes from the record and is set in a copy of the
  // global parameters, so the action's own stay as they are. The schema is added only after
  // Initialize, so one that throws is not kept and the next click builds it again.
  if (!FSchemaCaches->List.ContainsKey(function)) {
    TVelParameters global(GlobalParamstr());
    global.SetValue(FA("功能信息.功能名称"), function);
    auto schema = std::make_shared<TVelFunctionSchema>();
    schema->SetGlobalParamstr(global.Str());
    schema->Initialize();
    FSchemaCaches->List.Add(function, std::make_unique<std::shared_ptr<TVelFunctionSchema>>(schema));
  }
  const std::shared_ptr<TVelFunctionSchema> schema = *FSchemaCaches->List.Get(function);
  TVelWorkflowFlow handler;
  // Taken from the schema, not from the action, because the handler must work under the record's
  // function.
  handler.SetGlobalParamStr(schema->GlobalParamstr());
  handler.SetRecordParamStr(RecordParamstr());
  handler.SetSessionParamStr(SessionParamstr());
  handler.SetFunctionSchema(schema);
  handler.Initialize();
  handler.HandleFlow(SessionParam.GetValue(QStringLiteral("vid")).toLongLong());
  return result;
}

// ---- a new application -----------------------------------------------------------------

TVelActionResult TVelWorkflowNewFlow::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  FTableName = SessionParam.GetValue(FA("会话信息.操作表名")).toString();
  // Used only when the session names no table; CreateApplication later needs the name to find the
  // new steps.
  if (FTableName.isEmpty()) FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  Tfrm_sys_workflow_new_flow window;
  window.SetGlobalParamstr(GlobalParamstr());
  if (DataDicManager()) window.SetDataDicManager(DataDicManager());
  window.FormInit();
  // Must be set before ShowModal, during which the window calls back. The window is local, so the
  // captured this outlives it.
  window.SetOnNewForm([this](QObject* Sender, const QVariant& ParamStr, TVelFunctionSchema* Schema) {
    return CreateApplication(Sender, ParamStr, Schema);
  });
  window.ShowModal();
  return result;
}

bool TVelWorkflowNewFlow::CreateApplication(QObject*, const QVariant& ParamStr, TVelFunctionSchema* Schema) {
  if (!Schema) return false;
  TVelWorkflowFlow handler;
  handler.SetGlobalParamStr(Schema->GlobalParamstr());
  handler.SetRecordParamStr(RecordParamstr());
  handler.SetSessionParamStr(SessionParamstr());
  handler.SetFunctionSchema(Borrowed(Schema));
  handler.Initialize();
  // Asked before the insert, so that declining the dialog leaves no record behind.
  if (!handler.ShowConfigDialog()) return false;
  const TVelParameters schemaGlobal(Schema->GlobalParamstr());
  const QString table = schemaGlobal.GetValue(FA("数据信息.表名")).toString().trimmed();
  // The window's values go into a separate set with the table and operation added; the action's
  // own session is not touched until the insert has succeeded.
  TVelParameters values(ParamStr);
  values.SetValue(FA("会话信息.操作表名"), table);
  values.SetValue(FA("会话信息.操作名称"), FA("增加"));
  Tcio_sys_data proxy(GlobalParam.GetValue(FA("帐套信息.帐套位置")).toString());
  // Only 0 counts as failure here, whereas the query below must return exactly 1.
  if (proxy.insert(Schema->GlobalParamstr(), RecordParamstr(), values.Str(), rstno, rststr, rstrs) == 0) return false;
  // The stored row is read back because its vid or rid is needed to raise the flow.
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (!rows || rows->IsEmpty()) return false;
  rows->First();
  RecordParam.Clear();
  SessionParam.Clear();
  const QString prefix = table + QLatin1Char('_');
  for (int f = 0; f < rows->FieldCount(); ++f) {
    const QString name = rows->FieldDef(f).Name;
    const QVariant value = rows->Value(f);
    RecordParam.SetValue(name, value);
    SessionParam.SetValue(name, value);
    // With table "T", the field "T_vid" is stored both as "T_vid" and as "vid". The id lookup
    // below depends on the short form.
    if (name.startsWith(prefix, Qt::CaseInsensitive)) {
      RecordParam.SetValue(name.mid(prefix.size()), value);
      SessionParam.SetValue(name.mid(prefix.size()), value);
    }
  }
  // A voucher's rows share its vid; any other record (vid 0) is its rid.
  qint64 id = SessionParam.GetValue(QStringLiteral("vid")).toLongLong();
  if (id <= 0) id = SessionParam.GetValue(QStringLiteral("rid")).toLongLong();
  // The handler was set up before the insert and still holds the old values, so it gets the new
  // record's before RaiseFlow.
  handler.SetRecordParamStr(RecordParamstr());
  handler.SetSessionParamStr(SessionParamstr());
  if (!handler.RaiseFlow(id)) return false;
  if (!FTableName.isEmpty() && DBGrid()) {
    // For table "T" and id 42 the condition reads "T.iRefId = 42": it fetches the rows that refer
    // to the new record, not the record itself.
    SessionParam.SetValue(FA("wherestr"), FA("%1.iRefId = %2").arg(FTableName).arg(id));
    SessionParam.SetValue(FA("会话信息.操作名称"), FA("查询"));
    SessionParam.SetValue(FA("会话信息.操作表名"), FTableName);
    // Uses the action's global parameters again, since the grid belongs to its function and not to
    // the chosen one. A failed query only leaves the grid as it was; the flow is already raised,
    // so the result stays true.
    if (proxy.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1) DBGrid()->GridAppendRecord(rstrs);
  }
  return true;
}

// ---- distribution with rights --------------------------------------------------------

TVelDataShare::TVelDataShare() = default;
TVelDataShare::~TVelDataShare() = default;

TVelActionResult TVelDataShare::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!DBGrid() || DBGrid()->GridRowIsEmpty()) return result;
  if (const QString table = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam); !table.isEmpty()) FTableName = table;
  // Built at the first click and kept, so FormInit runs only once.
  if (!frm_data_share) {
    frm_data_share = std::make_unique<Tfrm_sys_data_share>();
    frm_data_share->SetGlobalParamstr(GlobalParamstr());
    frm_data_share->FormInit();
  }
  if (frm_data_share->ShowModal() != mrOk) return result;
  // Read once before the loop: every selected row gets the same users and rights.
  const QStringList ticked = frm_data_share->CheckedUsers();
  const QString rights = frm_data_share->Rights();
  const TVelRecordsetPtr data = DBGrid()->GridDataSet();
  Tcio_sys_data proxy(GlobalParam.GetValue(FA("帐套信息.帐套位置")).toString());
  for (const TVelBookmark bookmark : VelActionSelectedRows(*this)) {
    const int row = data->ViewRowOf(bookmark);
    if (row < 0) continue;
    RecordParam.Clear();
    RecordParam.AddParamstr(GetRecordsetRowParamStr(*data, row, QString()));
    SessionParam.SetValue(FA("会话信息.操作表名"), FTableName);
    // The record's shares as they are, then the ticked users with the ticked rights.
    if (proxy.GetRecordGrant(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return result;
    // Parallel lists of all shares the record is to have. If A and B hold it and B and C are
    // ticked, A keeps its old grant while B and C get the ticked rights. Names are compared
    // without regard to case, so B is not listed twice.
    QStringList users, grants;
    if (const TVelRecordsetPtr held = VarToRecordset(rstrs))
      for (held->First(); !held->Eof(); held->Next())
        if (!ticked.contains(held->AsString(QStringLiteral("sUserName")), Qt::CaseInsensitive)) {
          users << held->AsString(QStringLiteral("sUserName"));
          grants << held->AsString(QStringLiteral("sGrant"));
        }
    for (const QString& user : ticked) {
      users << user;
      grants << rights;
    }
    // SessionParam is not cleared between rows, so the count marks which pairs belong to this
    // record: after one with 5 users and one with 3, UserName3 and UserName4 are still the first
    // one's.
    SessionParam.SetValue(FA("Share_Count"), int(users.size()));
    for (int i = 0; i < users.size(); ++i) {
      SessionParam.SetValue(FA("UserName%1").arg(i), users[i]);
      SessionParam.SetValue(FA("Grant%1").arg(i), grants[i]);
    }
    // The first failure ends the run; rows handled before it have already been shared.
    if (proxy.Share(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return result;
  }
  return result;
}
