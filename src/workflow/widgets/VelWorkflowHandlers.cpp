/*
 * Raises and handles the three kinds of workflow: an approval flow from node to node, a
 * distribution to chosen users and a transfer by a rule. ShowConfigDialog stores the user's choice
 * in the handler, RaiseFlow turns it into flow parameters, and a service call then receives the
 * parameter strings, so whatever the service needs must be set before that call. For a waiting
 * message the approval flow shows its own window, while the other two open the record in its
 * function and then delete the message. Results come back through the rstno, rststr and rstrs that
 * the calls share.
 */
#include "workflow/widgets/VelWorkflowHandlers.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelWildcardParser.h"
#include "core/cio_sys_workflow.h"
#include "definitions/VelFunctionSchema.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "workflow/VelWorkflowUtils.h"
#include "workflow/widgets/sys_flow_sel_frm.h"
#include "workflow/widgets/sys_workflow_handle_flow_frm.h"
#include "workflow/widgets/sys_workflow_user_sel_frm.h"

namespace {

// The literals are decoded as UTF-8 whatever the system's code page is; many of them are parameter
// keys or stored values that must match exactly.
QString WH(const char* utf8) { return QString::fromUtf8(utf8); }

// The record opened in its function (modal), the message deleted after.
bool OpenAndDeleteMessage(TVelWorkflowBase& Handler, const QString& FunctionName, const TVelParameters& Invoke) {
  // The call's result is not looked at: the message is deleted whatever the user did in the
  // window.
  if (TVelFunctionManager* manager = VelFunctionManager()) manager->InvokeModal(FunctionName, Invoke.Str());
  Tcio_sys_workflow proxy(Handler.SuiteLocation());
  return proxy.DeleteMessage(Handler.GlobalParamStr(), Handler.RecordParamStr(), Handler.SessionParamStr(), Handler.rstno,
                             Handler.rststr, Handler.rstrs) == 1;
}

}  // namespace

// ---- approval flow ----------------------------------------------------------------

TVelWorkflowFlow::TVelWorkflowFlow() = default;
// Defined here because the header only forward-declares TVelWorkflowInfo, and destroying the owned
// flows needs the complete type.
TVelWorkflowFlow::~TVelWorkflowFlow() = default;

void TVelWorkflowFlow::Initialize() { LoadFlows(); }

// Works in two passes over one row set: the first collects the distinct flow names, the second
// builds one flow for each name and hands it the whole set to load from.
void TVelWorkflowFlow::LoadFlows() {
  // Deletes the loaded flows, so pointers from FindFlow do not outlive a reload, and a failed
  // fetch leaves the list empty.
  FFlows.clear();
  // Counts attempts, so a fetch that fails below is counted as well.
  ++FFlowLoads;
  Tcio_sys_workflow proxy(SuiteLocation());
  if (proxy.GetFlows(GlobalParam.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) == 0) return;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (!rows) return;
  QStringList names;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    const QString name = rows->AsString(QStringLiteral("sFlowName"));
    // Names differing only in case are one flow, as in FindFlow: rows named A, a, B give the two
    // flows A and B.
    if (!names.contains(name, Qt::CaseInsensitive)) names << name;
  }
  for (const QString& name : names) {
    auto flow = std::make_unique<TVelWorkflowInfo>(name);
    flow->Load(*rows);
    FFlows.push_back(std::move(flow));
  }
}

// The handler keeps ownership of the result. An unknown name raises instead of giving null, which
// is why callers use the pointer unchecked.
TVelWorkflowInfo* TVelWorkflowFlow::FindFlow(const QString& FlowName) const {
  for (const auto& flow : FFlows)
    if (flow->FlowName().compare(FlowName, Qt::CaseInsensitive) == 0) return flow.get();
  throw EVelError(WH("未找到流程“%1”的定义。").arg(FlowName));
}

bool TVelWorkflowFlow::ShowConfigDialog() {
  QString name;
  if (!ShowFlowChoice(FFlows, name)) return false;
  // Stored only after a confirmed choice, so a cancelled dialog keeps the earlier flow name.
  FFlowName = name;
  return true;
}

bool TVelWorkflowFlow::RaiseFlow(qint64 RefId) {
  TVelWorkflowBase::RaiseFlow(RefId);
  TVelWorkflowInfo* flow = FindFlow(FFlowName);
  SetFlowParam(QString::fromLatin1(VelFlowParams::FlowName), FFlowName);
  // The definition is checked before its first node is dereferenced below.
  flow->CheckDefine();
  return FlowToNode(*flow->FirstNode(), RefId);
}

// Shared by the first raise and by FlowToNext; Node is the step that receives the record.
bool TVelWorkflowFlow::FlowToNode(TVelWorkflowNodeInfo& Node, qint64) {
  FUserNames.clear();
  // The caption is a template; its wildcards are filled from the global, record and session
  // parameters before the user sees it.
  const QString caption = ParseWildcards(&GlobalParam, &RecordParam, &SessionParam, Node.FlowInfo()->FlowCaption());
  QVariant bosses;
  if (!GetBoss(bosses)) return false;
  QString descr;
  if (!ShowRaiseFlowDialog(GlobalParam.Str(), caption, bosses, descr, FUserNames, Node)) return false;
  // The service gets one receiver per line; the message below joins the same names with commas.
  SetFlowParam(QString::fromLatin1(VelFlowParams::UserNames), FUserNames.join(WH("\r\n")));
  SetFlowParam(QString::fromLatin1(VelFlowParams::NodeName), Node.NodeName());
  SetFlowParam(QString::fromLatin1(VelFlowParams::FlowCaption), caption);
  SetFlowParam(QString::fromLatin1(VelFlowParams::RaiseDescr), descr);
  Tcio_sys_workflow proxy(SuiteLocation());
  if (proxy.FlowTo(GlobalParam.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) != 1) return false;
  VelDialogs::ShowInfo(WH("当前流程已成功流转至用户：") + FUserNames.join(WH(", ")));
  return true;
}

// Looks the flow up by FFlowName, so a name must have been set before, as HandleFlow does from the
// waiting record.
bool TVelWorkflowFlow::FlowToNext(const QString& CurrentNodeName, qint64 RefId) {
  TVelWorkflowInfo* flow = FindFlow(FFlowName);
  TVelWorkflowNodeInfo* next = flow->GetNextNode(CurrentNodeName);
  if (!next) throw EVelError(WH("节点“%1”已经是当前流程的最后一个节点，无法继续流转。").arg(CurrentNodeName));
  return FlowToNode(*next, RefId);
}

bool TVelWorkflowFlow::HandleFlow(qint64 RefId) {
  TVelWorkflowBase::HandleFlow(RefId);
  Tcio_sys_workflow proxy(SuiteLocation());
  if (proxy.GetFlowTo(GlobalParam.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) != 1) return false;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (!rows || rows->IsEmpty()) {
    VelDialogs::ShowInfo(WH("无法找到相应的流转记录。"));
    // No waiting step counts as handled: the user is told, and the caller gets true.
    return true;
  }
  rows->First();
  // The fields of the waiting record go in first, so the values set from the node definition
  // further down win where names coincide.
  for (int f = 0; f < rows->FieldCount(); ++f) SetFlowParam(rows->FieldDef(f).Name, rows->Value(f));
  FFlowName = rows->AsString(QStringLiteral("sFlowName"));
  TVelWorkflowInfo* flow = FindFlow(FFlowName);
  const QString nodeName = rows->AsString(QStringLiteral("sNodeName"));
  TVelWorkflowNodeInfo* node = flow->GetNode(nodeName);
  // A step left at a node the flow no longer has cannot be handled here;
  // its message stays.
  if (!node) {
    VelDialogs::ShowInfo(WH("流程“%1”中没有节点“%2”，请联系管理员。").arg(FFlowName, nodeName));
    return false;
  }
  const qint64 flowId = rows->AsInteger(QStringLiteral("rid"));
  SetFlowParam(QString::fromLatin1(VelFlowParams::FlowId), flowId);
  SetFlowParam(QString::fromLatin1(VelFlowParams::NodeName), node->NodeName());
  SetFlowParam(QStringLiteral("sNodeDescr"), node->Description());
  SetFlowParam(QStringLiteral("sFlowLevel"), node->FlowLevel());
  SetFlowParam(QStringLiteral("sApproveLogic"), node->ApproveLogic());
  SetFlowParam(QStringLiteral("sAgreeStatus"), node->AgreeStatus());
  SetFlowParam(QStringLiteral("sRejectStatus"), node->RejectStatus());
  SetFlowParam(QStringLiteral("sAgreeLogic"), node->AgreeLogic());
  SetFlowParam(QStringLiteral("sRejectLogic"), node->RejectLogic());
  // The flag is passed as the text 是 or 否, not as a boolean.
  SetFlowParam(QString::fromLatin1(VelFlowParams::IsLastNode), node->IsLastNode() ? WH("是") : WH("否"));

  Tfrm_sys_workflow_handle_flow window;
  window.setWindowTitle(WH("审批 - ") + FFlowName);
  window.SetGlobalParamstr(GlobalParam.Str());
  window.SetSessionParamStr(SessionParam.Str());
  window.SetRefId(rows->AsInteger(QStringLiteral("iRefId")));
  window.SetFlowId(flowId);
  window.SetFlowType(rows->AsString(QStringLiteral("hSheet")));
  // The window borrows the flow from FFlows, and all its inputs are set before FormInit builds it.
  window.SetFlowInfo(flow);
  window.FormInit();
  const bool done = window.ShowModal() == mrOk;
  // A confirmed 转签 sends the record on to the next node. The id of the step just handled is set
  // first, so that it is among the parameters FlowTo receives.
  if (done && window.HandleOpinion() == WH("转签")) {
    SetFlowParam(QString::fromLatin1(VelFlowParams::LastFlowId), flowId);
    FlowToNext(node->NodeName(), RefId);
  }
  return done;
}

// ---- distribution ------------------------------------------------------------------

void TVelWorkflowShare::Initialize() { BuildShareCaption(); }

// Builds a template, not a finished text: an alternate key with caption 编号 and full name sNo adds
// 编号：$sNo, and RaiseFlow puts in the record's values.
void TVelWorkflowShare::BuildShareCaption() {
  FFlowCaption.clear();
  if (!FFunctionSchema) return;
  const TVelDataInfo* data = FFunctionSchema->Datas().Default();
  if (!data) return;
  const QString kind = data->Kind().trimmed();
  QStringList pieces;
  for (int i = 0; i < data->ElementCount(); ++i) {
    const TVelElementInfo& e = *data->Element(i);
    if (!e.IsAK()) continue;
    if (kind == WH("单据")) {
      const QString section = e.Section().trimmed();
      if (section != WH("基本") && section != WH("表头")) continue;
    } else if (kind != WH("实体")) {
      // A data kind other than 单据 and 实体 contributes nothing, which leaves the caption empty.
      continue;
    }
    pieces << e.Caption() + WH("：$") + e.FullName();
  }
  FFlowCaption = pieces.join(WH(" ，"));
}

bool TVelWorkflowShare::ShowConfigDialog() {
  // Emptied first, so receivers of an earlier run are not carried into this one.
  FUserNames.clear();
  QVariant users;
  if (!GetGrantUsers(users)) return false;
  return SelectFlowUsers(GlobalParam.Str(), users, FUserNames);
}

bool TVelWorkflowShare::RaiseFlow(qint64 RefId) {
  TVelWorkflowBase::RaiseFlow(RefId);
  SetFlowParam(QString::fromLatin1(VelFlowParams::UserNames), FUserNames.join(WH("\r\n")));
  // Resolved at each raise because the handler outlives a single run and the record may differ.
  SetFlowParam(QString::fromLatin1(VelFlowParams::FlowCaption), ParseWildcards(&GlobalParam, &RecordParam, &SessionParam, FFlowCaption));
  Tcio_sys_workflow proxy(SuiteLocation());
  return proxy.Share(GlobalParam.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) == 1;
}

bool TVelWorkflowShare::HandleFlow(qint64 RefId) {
  TVelWorkflowBase::HandleFlow(RefId);
  TVelParameters invoke;
  invoke.SetValue(WH("功能调用.RefId"), RefId);
  return OpenAndDeleteMessage(*this, GlobalParam.GetValue(WH("功能信息.功能名称")).toString(), invoke);
}

// ---- transfer ------------------------------------------------------------------------

void TVelWorkflowTransfer::Initialize() { LoadTransfers(); }

void TVelWorkflowTransfer::LoadTransfers() {
  // Starts from an empty set, so after a failed fetch FTransfers is still not null and simply
  // holds no rule.
  FTransfers = TVelRecordset::Create();
  Tcio_sys_workflow proxy(SuiteLocation());
  if (proxy.GetTransfers(GlobalParam.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) != 1) return;
  if (TVelRecordsetPtr rows = VarToRecordset(rstrs)) FTransfers = rows;
}

// Besides checking the rule it moves the cursor of FTransfers to it; the callers then read
// sDestFunction, sAction and sCaption from the current row.
bool TVelWorkflowTransfer::LocateRule() {
  if (!FTransfers || VelFindRow(*FTransfers, QStringLiteral("sTransferName"), FTransferName) < 0) {
    VelDialogs::ShowInfo(WH("未找到传递规则“%1”的定义。").arg(FTransferName));
    return false;
  }
  // VelFindRow counts from 0 and RecNo from 1, so a rule found at index 0 becomes record 1.
  FTransfers->SetRecNo(VelFindRow(*FTransfers, QStringLiteral("sTransferName"), FTransferName) + 1);
  if (FTransfers->AsString(QStringLiteral("sDestFunction")).trimmed().isEmpty()) {
    VelDialogs::ShowInfo(WH("未指定需要传递到的功能名称"));
    return false;
  }
  return true;
}

bool TVelWorkflowTransfer::ShowConfigDialog() {
  // Covers a handler whose Initialize has not run.
  if (!FTransfers) LoadTransfers();
  QString name;
  if (!ShowTransferChoice(*FTransfers, name)) return false;
  FTransferName = name;
  if (!LocateRule()) return false;
  FUserNames.clear();
  QVariant users;
  // The users offered are those granted the destination function, not the current one.
  if (!GetGrantUsers(FTransfers->AsString(QStringLiteral("sDestFunction")).trimmed(), users)) return false;
  return SelectFlowUsers(GlobalParam.Str(), users, FUserNames);
}

bool TVelWorkflowTransfer::RaiseFlow(qint64 RefId) {
  TVelWorkflowBase::RaiseFlow(RefId);
  // Located again because the name can also come from SetTransferName, without the dialog having
  // placed the cursor.
  if (!LocateRule()) return false;
  SetFlowParam(QString::fromLatin1(VelFlowParams::UserNames), FUserNames.join(WH("\r\n")));
  SetFlowParam(QString::fromLatin1(VelFlowParams::Function), FTransfers->AsString(QStringLiteral("sDestFunction")).trimmed());
  SetFlowParam(QString::fromLatin1(VelFlowParams::Action), FTransfers->AsString(QStringLiteral("sAction")));
  SetFlowParam(QString::fromLatin1(VelFlowParams::FlowCaption),
               ParseWildcards(&GlobalParam, &RecordParam, &SessionParam, FTransfers->AsString(QStringLiteral("sCaption"))));
  Tcio_sys_workflow proxy(SuiteLocation());
  return proxy.Transfer(GlobalParam.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) == 1;
}

bool TVelWorkflowTransfer::HandleFlow(qint64 RefId) {
  TVelWorkflowBase::HandleFlow(RefId);
  TVelParameters invoke;
  invoke.SetValue(WH("功能调用.RefId"), RefId);
  // The initial operation comes from the session parameters, so it is read after the base class
  // has handled the message.
  invoke.SetValue(WH("功能调用.初始操作"), SessionParam.GetValue(QStringLiteral("sAction")));
  return OpenAndDeleteMessage(*this, GlobalParam.GetValue(WH("功能信息.功能名称")).toString(), invoke);
}
