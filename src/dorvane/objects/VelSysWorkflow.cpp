/*
 * Moves business records through approval flows held in database tables and sends messages to the
 * users concerned. Entry points usually resolve the function to its table and key through Target;
 * FlowTo then raises a record or hands a step on, and Approve decides a step and may open the
 * next. Progress lives in two places that must agree: the record's HCtrlID text, empty while the
 * record is free, and its sys_flow_to rows, where a waiting step names its approver. Writers first
 * claim their step or record with a conditional update and only then insert, log and notify, so
 * that order has to stay.
 */
#include "dorvane/objects/VelSysWorkflow.h"

#include "base/VelError.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelLogicEngine.h"
#include "dorvane/objects/VelMethodTable.h"
#include "dorvane/objects/VelSysNotify.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "dorvane/security/VelRights.h"
#include "dorvane/security/VelSqlGuard.h"

#include <QRegularExpression>
#include <optional>

namespace VelSysWorkflowImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// These texts are data as well as labels: they are stored in sys_flow_to.sState, matched in SQL,
// and compared with the opinion the call sends. Changing one would leave stored steps that no
// longer match.
const char* const kWaiting = "待审批";
const char* const kAgree = "同意";
const char* const kReject = "驳回";
const char* const kAbort = "终止";
const char* const kHandOn = "转签";

// One text answers a missing step, a step waiting for someone else, one already closed and a node
// name that no longer fits, so the caller learns only that a refresh is needed.
QString Changed() { return S("该流转步骤已经处理或已经变更，请刷新后重试。"); }

// A flow parameter of the call ("流转参数.<key>").
QString Param(const TVelCallContext& c, const char* key) { return c.SessionText(S("流转参数.") + QString::fromLatin1(key)).trimmed(); }
// Gives 0 for a value that is missing or not a number. Callers lean on this: ReadStep and
// ReadableCtrl refuse ids of 0 or less, and FlowTo takes 0 as a request to raise.
qint64 IdParam(const TVelCallContext& c, const char* key) {
  bool ok = false;
  const qint64 v = c.Session.GetValue(S("流转参数.") + QString::fromLatin1(key)).toLongLong(&ok);
  return ok ? v : 0;
}

// Splits a list with one name per line, dropping blank lines and outer spaces: "li\r\n\r\n wu "
// gives "li" and "wu". Duplicates are kept, so a name entered twice counts as two.
QStringList Names(const QString& text) {
  static const QRegularExpression breaks(S("[\r\n]+"));
  QStringList names;
  for (const QString& n : text.split(breaks, Qt::SkipEmptyParts))
    if (!n.trimmed().isEmpty()) names << n.trimmed();
  return names;
}

// The function of the call, which the caller must be able to use, and the
// table of its records: a voucher's rows share its vid, any other record
// is its rid.
struct TFlowTarget {
  QString Function;
  QString System;
  TVelTableColumns Columns;
  // Also serves as the column name in the SQL and as the parameter name under which a node's logic
  // receives the record id.
  QString Key;  // "vid" or "rid"
};

// Resolves and checks the function before anything else is done with the record. It raises when no
// function is named, when the caller lacks the right to it, when it has no data design, or when
// the design's table has no HCtrlID column to hold the flow's state.
TFlowTarget Target(TVelCallContext& c, const QString& functionName = {}) {
  TFlowTarget t;
  t.Function = functionName.isEmpty() ? VelDataTables::CallFunction(c) : functionName;
  if (t.Function.isEmpty()) throw EVelError(S("没有指定功能。"));
  VelRights::RequireFunction(c, t.Function);
  TVelRecordsetPtr f = c.Query(S("SELECT sFunction, sDataName, sSystem FROM sys_function WHERE lower(sFunction) = lower(?)"), {t.Function});
  f->First();
  if (f->IsEmpty() || f->AsString(1).trimmed().isEmpty()) throw EVelError(S("功能“%1”没有可以流转的数据。").arg(t.Function));
  // From here on the stored spelling replaces the caller's, so steps, logs and messages are
  // written with one spelling of the function.
  t.Function = f->AsString(0);
  t.System = f->AsString(2);
  const TVelDataDesign design = VelDataTables::RequireDesign(c, f->AsString(1).trimmed());
  t.Columns = VelDataTables::RequireTable(c, design.TableName);
  if (!t.Columns.Has(S("HCtrlID"))) throw EVelError(S("表 %1 没有流转控制字段，不能流转。").arg(t.Columns.Table));
  // A voucher is keyed by vid only if its table really has that column. One vid may cover several
  // rows, which is why updates by this key must not expect exactly one row.
  t.Key = design.Kind.trimmed() == S("单据") && t.Columns.Has(S("vid")) ? S("vid") : S("rid");
  return t;
}

// The record's control text, when the caller may see the record (the level
// rule of queries); raises otherwise.
QString ReadableCtrl(TVelCallContext& c, const TFlowTarget& t, qint64 refId) {
  const VelDataTables::TVelBoundCondition level = VelDataTables::LevelCondition(c, t.Columns);
  QVariantList params{refId};
  // Table and key names are put into the text because they cannot be bound as values; they come
  // from the design and from Target, not from the call's parameters. The id and the level values
  // stay bound, in the order of their question marks.
  QString sql = S("SELECT %1.HCtrlID FROM %1 WHERE %1.%2 = ?").arg(t.Columns.Table, t.Key);
  if (!level.IsEmpty()) {
    sql += S(" AND ") + level.Where;
    params += level.Params;
  }
  TVelRecordsetPtr rs = c.Query(sql + S(" ORDER BY %1.rid").arg(t.Columns.Table), params);
  // A record hidden by the level rule gets the same error as a missing one, so the answer does not
  // reveal that it exists.
  if (refId <= 0 || rs->IsEmpty()) throw EVelError(S("要流转的记录不存在或已被删除。"));
  rs->First();
  // Where a voucher has several rows, the one with the lowest rid speaks for all; WriteCtrl keeps
  // them alike by writing every row of the key.
  return rs->AsString(0);
}

// Sets the control text (and the status) of every row of the record.
void WriteCtrl(TVelCallContext& c, const TFlowTarget& t, qint64 refId, const QString& ctrl, const QString& status = {}) {
  QString sets = S("HCtrlID = ?");
  QVariantList params{ctrl};
  // An empty status means "leave it as it is", not "clear it", so a node without a configured
  // status never wipes the record's own.
  if (!status.isEmpty() && t.Columns.Has(S("hStatus"))) {
    sets += S(", hStatus = ?");
    params << status;
  }
  // Counts up on each change of the control text, with null taken as 0: null becomes 1, 4 becomes
  // 5.
  if (t.Columns.Has(S("hSeqStamp"))) sets += S(", hSeqStamp = COALESCE(hSeqStamp, 0) + 1");
  // The key goes last because its question mark stands in the WHERE clause, after those of the SET
  // list.
  params << refId;
  c.Exec(S("UPDATE %1 SET %2 WHERE %3 = ?").arg(t.Columns.Table, sets, t.Key), params);
}

struct TNode {
  QString Flow, Caption, Name, ApproveLogic, AgreeStatus, RejectStatus, AgreeLogic, RejectLogic;
  QString Next;  // the node after it ("" at the last)
};

// The nodes of a flow of the function, in order; raises when there is none.
QVector<TNode> FlowNodes(TVelCallContext& c, const QString& function, const QString& flow) {
  TVelRecordsetPtr rs = c.Query(S("SELECT sFlowName, sFlowCaption, sNodeName, sApproveLogic, sAgreeStatus, sRejectStatus, "
                                  "sAgreeLogic, sRejectLogic FROM sys_flow WHERE lower(sFunction) = lower(?) "
                                  "AND lower(sFlowName) = lower(?) ORDER BY orderno, rid"),
                                {function, flow});
  QVector<TNode> nodes;
  for (rs->First(); !rs->Eof(); rs->Next())
    nodes << TNode{rs->AsString(0), rs->AsString(1), rs->AsString(2), rs->AsString(3), rs->AsString(4),
                   rs->AsString(5), rs->AsString(6), rs->AsString(7), QString()};
  if (nodes.isEmpty()) throw EVelError(S("未找到流程“%1”的定义。").arg(flow));
  // Each node learns its follower's name: for A, B, C, A gets B, B gets C, and C keeps the empty
  // text that marks the end of the flow. The order is that of orderno, then rid.
  for (int i = 0; i + 1 < nodes.size(); ++i) nodes[i].Next = nodes[i + 1].Name;
  return nodes;
}

// The pointer leads into the caller's vector, so that vector must stay alive and unchanged while
// the node is used. Null means the definition no longer has a node of that name.
const TNode* FindNode(const QVector<TNode>& nodes, const QString& name) {
  for (const TNode& n : nodes)
    if (n.Name.compare(name, Qt::CaseInsensitive) == 0) return &n;
  return nullptr;
}

// The user name as stored, when the name is an enabled user.
QString EnabledUser(TVelCallContext& c, const QString& name) {
  TVelRecordsetPtr rs = c.Query(S("SELECT sUserName FROM sys_user WHERE lower(sUserName) = lower(?) AND sEnabled <> ?"), {name, S("否")});
  rs->First();
  return rs->IsEmpty() ? QString() : rs->AsString(0);
}

// Looks for a direct relation only; a superior's superior does not count unless a row of its own
// says so.
bool IsSuperiorOf(TVelCallContext& c, const QString& boss, const QString& user) {
  return !c.Query(S("SELECT 1 FROM sys_user_relation WHERE lower(sUserName) = lower(?) AND lower(sUnderling) = lower(?)"), {boss, user})
              ->IsEmpty();
}

// The one receiver of a raise or hand-on: an enabled superior of the caller.
QString ChosenSuperior(TVelCallContext& c) {
  // Exactly one name is accepted, as a step waits for a single user. Being enabled and being a
  // superior are checked together and refused with the same message.
  const QStringList names = Names(c.SessionText(S("流转参数.UserNames")));
  if (names.size() != 1) throw EVelError(S("请选择一个审批人员。"));
  const QString user = EnabledUser(c, names.first());
  if (user.isEmpty() || !IsSuperiorOf(c, user, c.User.UserName))
    throw EVelError(S("“%1”不是您的上级，不能作为审批人员。").arg(names.first()));
  return user;
}

// One step: its row as stored.
struct TStep {
  qint64 Rid = 0, RefId = 0;
  QString Function, Table, Sheet, Flow, Caption, Node, FlowTo, Raiser, RaiseTime, RaiseDescr, User, State;
};

std::optional<TStep> ReadStep(TVelCallContext& c, qint64 rid) {
  // Fields are read by position below, so the column list and the indexes must be changed
  // together.
  TVelRecordsetPtr rs = c.Query(S("SELECT rid, iRefId, sFunction, sTableName, hSheet, sFlowName, sFlowCaption, sNodeName, sFlowTo, "
                                  "sRaisePerson, sRaiseTime, sRaiseDescr, sUserName, sState FROM sys_flow_to WHERE rid = ?"),
                                {rid});
  rs->First();
  if (rid <= 0 || rs->IsEmpty()) return std::nullopt;
  TStep s;
  s.Rid = rs->AsInteger(0);
  s.RefId = rs->AsInteger(1);
  s.Function = rs->AsString(2);
  s.Table = rs->AsString(3);
  s.Sheet = rs->AsString(4);
  s.Flow = rs->AsString(5);
  s.Caption = rs->AsString(6);
  s.Node = rs->AsString(7);
  s.FlowTo = rs->AsString(8);
  s.Raiser = rs->AsString(9);
  s.RaiseTime = rs->AsString(10);
  s.RaiseDescr = rs->AsString(11);
  s.User = rs->AsString(12);
  s.State = rs->AsString(13);
  return s;
}

// The step waits for the caller: else nothing may change it.
TStep RequireWaitingStep(TVelCallContext& c, qint64 rid, const QString& function) {
  // This check gives an early refusal but reserves nothing: the step may still change after it.
  // CloseStep therefore repeats the state, user and node conditions inside its update.
  const std::optional<TStep> s = ReadStep(c, rid);
  if (!s || s->State != S(kWaiting) || s->User.compare(c.User.UserName, Qt::CaseInsensitive) != 0 ||
      s->Function.compare(function, Qt::CaseInsensitive) != 0)
    throw EVelError(Changed());
  return *s;
}

// Closes a waiting step in one conditional update: of two callers only
// the first finds it waiting.
void CloseStep(TVelCallContext& c, const TStep& s, const QString& state, const QString& opinion, const QString& descr) {
  const int n = c.Exec(S("UPDATE sys_flow_to SET sState = ?, sHandleOpinion = ?, sHandleDescr = ?, sHandleTime = ? "
                         "WHERE rid = ? AND sState = ? AND lower(sUserName) = lower(?) AND lower(sNodeName) = lower(?)"),
                       {state, opinion, descr, VelStampNow(), s.Rid, S(kWaiting), c.User.UserName, s.Node});
  if (n != 1) throw EVelError(Changed());
}

// Opens a waiting step for the user and returns its rid. The raiser, raise time and description
// are copied from the given step, so every later step still shows who began the flow. lastStep
// links back to the step before, 0 for the first.
qint64 NewStep(TVelCallContext& c, const TStep& s, const QString& node, const QString& user, qint64 lastStep) {
  c.Exec(S("INSERT INTO sys_flow_to (vid, iRefId, sFunction, sTableName, hSheet, sFlowName, sFlowCaption, sNodeName, sFlowTo, "
           "sRaisePerson, sRaiseTime, sRaiseDescr, sUserName, sState, iLastFlowId) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {s.RefId, s.RefId, s.Function, s.Table, s.Sheet.isEmpty() ? S("审批") : s.Sheet, s.Flow, s.Caption, node, user, s.Raiser,
          s.RaiseTime, s.RaiseDescr, user, S(kWaiting), lastStep});
  // The new rid is found as the highest one among this record's steps, so the query has to follow
  // the insert directly. The table name is part of the condition because ids of different tables
  // may coincide.
  TVelRecordsetPtr rs = c.Query(S("SELECT MAX(rid) FROM sys_flow_to WHERE iRefId = ? AND lower(sTableName) = lower(?)"), {s.RefId, s.Table});
  rs->First();
  return rs->AsInteger(0);
}

// The node is passed separately because a raise has no current node in its TStep yet, while an
// approval logs the name as the definition spells it. The user logged is the caller, not the
// step's raiser.
void Log(TVelCallContext& c, const TStep& s, const QString& node, qint64 stepId, const QString& action, const QString& toUser,
         const QString& descr) {
  c.Exec(S("INSERT INTO sys_flow_log (iRefId, sFunction, sTableName, sFlowName, sNodeName, iFlowId, sUserName, sAction, sToUser, "
           "sDescr, sTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {s.RefId, s.Function, s.Table, s.Flow, node, stepId, c.User.UserName, action, toUser, descr, VelStampNow()});
}

void Tell(TVelCallContext& c, const TFlowTarget& t, const QString& user, const QString& kind, const QString& content, qint64 refId,
          const QString& action = {}) {
  TVelMessage m;
  m.Kind = kind;
  m.System = t.System;
  m.Function = t.Function;
  m.Action = action;
  m.Content = content;
  m.RefId = refId;
  VelWriteMessages(c, {user}, m);
}

// Runs a node's logic on the record, its values bound as "$iRefId", "$vid"
// or "$rid", "$sFlowName", "$sNodeName", "$sHandleOpinion" and "$sHandleDescr".
void RunNodeLogic(TVelCallContext& c, const TFlowTarget& t, const TStep& s, const QString& logic, const QString& opinion,
                  const QString& descr) {
  // A node without logic is normal and passes silently, whereas a named logic that is not found
  // raises below, so a mistyped definition cannot go unnoticed.
  if (logic.trimmed().isEmpty()) return;
  TVelParameters values;
  values.SetValue(S("iRefId"), s.RefId);
  // The id is bound a second time under the record's own key, so a logic may use either "$iRefId"
  // or the key's name.
  values.SetValue(t.Key, s.RefId);
  values.SetValue(S("sFlowName"), s.Flow);
  values.SetValue(S("sNodeName"), s.Node);
  values.SetValue(S("sHandleOpinion"), opinion);
  values.SetValue(S("sHandleDescr"), descr);
  TVelBindSources sources;
  sources.Session = &values;
  sources.Global = &c.Global;
  const TVelLogicRun run = VelLogicEngine::Run(c, t.Function, logic.trimmed(), sources);
  if (!run.Found) throw EVelError(S("没有找到业务逻辑“%1”。").arg(logic));
}

// Builds one entry of the approval trail. After a raise of flow "F1" and li's agreement at node
// "N1", HCtrlID reads "[流转:F1][审批:N1|li|同意]".
QString Mark(const QString& node, const QString& person, const QString& verdict) {
  return S("[审批:") + node + QLatin1Char('|') + person + QLatin1Char('|') + verdict + QLatin1Char(']');
}

// ---- reading -------------------------------------------------------------------

void GetFlows(TVelCallContext& c) {
  const TFlowTarget t = Target(c);
  c.Answer(c.Query(S("SELECT %1 FROM sys_flow WHERE lower(sFunction) = lower(?) ORDER BY orderno, rid").arg(VelSelectList(S("sys_flow"))),
                   {t.Function}));
}

// Does without Target, so rules can be listed even for a function whose table has no flow control
// column.
void GetTransfers(TVelCallContext& c) {
  const QString function = VelDataTables::CallFunction(c);
  VelRights::RequireFunction(c, function);
  c.Answer(c.Query(S("SELECT %1 FROM sys_transfer WHERE lower(sFunction) = lower(?) ORDER BY orderno, rid")
                       .arg(VelSelectList(S("sys_transfer"))),
                   {function}));
}

void GetFlowTo(TVelCallContext& c) {
  const TFlowTarget t = Target(c);
  c.Answer(c.Query(S("SELECT %1 FROM sys_flow_to WHERE lower(sFunction) = lower(?) AND iRefId = ? AND lower(sUserName) = lower(?) "
                     "AND sState = ? ORDER BY rid DESC")
                       .arg(VelSelectList(S("sys_flow_to"))),
                   {t.Function, IdParam(c, "iRefId"), c.User.UserName, S(kWaiting)}));
}

void GetFlowProgress(TVelCallContext& c) {
  const TFlowTarget t = Target(c);
  const qint64 refId = IdParam(c, "iRefId");
  // Called for its check alone: it raises when the caller may not see the record, before any of
  // its history is answered.
  ReadableCtrl(c, t, refId);
  c.Answer(c.Query(S("SELECT %1 FROM sys_flow_log WHERE lower(sTableName) = lower(?) AND iRefId = ? ORDER BY rid")
                       .arg(VelSelectList(S("sys_flow_log"))),
                   {t.Columns.Table, refId}));
}

// ---- steps -----------------------------------------------------------------------

void Raise(TVelCallContext& c, const TFlowTarget& t) {
  const qint64 refId = IdParam(c, "iRefId");
  const QString ctrl = ReadableCtrl(c, t, refId);
  // Any control text blocks a raise, including that of a fully approved record, because agreement
  // keeps the text. Only a rejection or an abort empties it.
  if (!ctrl.trimmed().isEmpty()) throw EVelError(S("当前记录已经进行了流转，不允许进行“流转”"));
  const QString flow = Param(c, "sFlowName");
  const QVector<TNode> nodes = FlowNodes(c, t.Function, flow);
  // The node sent by the call is merely compared, never used; the step is created from the
  // definition's first node.
  if (nodes.first().Name.compare(Param(c, "sNodeName"), Qt::CaseInsensitive) != 0)
    throw EVelError(S("流程“%1”只能从第一个节点“%2”开始流转。").arg(nodes.first().Flow, nodes.first().Name));
  const QString boss = ChosenSuperior(c);
  TStep s;
  s.RefId = refId;
  s.Function = t.Function;
  s.Table = t.Columns.Table;
  s.Sheet = S("审批");
  s.Flow = nodes.first().Flow;
  s.Caption = Param(c, "sFlowCaption");
  if (s.Caption.isEmpty()) s.Caption = nodes.first().Caption;
  s.Raiser = c.User.UserName;
  s.RaiseTime = VelStampNow();
  s.RaiseDescr = c.SessionText(S("流转参数.sRaiseDescr"));
  // Only the first of two raises finds the record free.
  QString sets = S("HCtrlID = ?");
  if (t.Columns.Has(S("hSeqStamp"))) sets += S(", hSeqStamp = COALESCE(hSeqStamp, 0) + 1");
  // Tests for fewer than one row rather than for exactly one, since a voucher with three rows
  // under its vid updates three at once.
  if (c.Exec(S("UPDATE %1 SET %2 WHERE %3 = ? AND COALESCE(HCtrlID, '') = ''").arg(t.Columns.Table, sets, t.Key),
             {S("[流转:") + s.Flow + QLatin1Char(']'), refId}) < 1)
    throw EVelError(S("当前记录已经进行了流转，不允许进行“流转”"));
  const qint64 step = NewStep(c, s, nodes.first().Name, boss, 0);
  Log(c, s, nodes.first().Name, step, S("发起"), boss, s.RaiseDescr);
  Tell(c, t, boss, S("业务流转"), S("%1 请您审批：%2").arg(c.User.UserName, s.Caption.isEmpty() ? s.Flow : s.Caption), refId);
  c.Answer();
}

// Passes a waiting step to the next node without a verdict: the control text and status stay
// untouched and no node logic runs. Unlike an agreement, the caller picks the receiver.
void HandOn(TVelCallContext& c, const TFlowTarget& t, qint64 lastStep) {
  const TStep s = RequireWaitingStep(c, lastStep, t.Function);
  const QVector<TNode> nodes = FlowNodes(c, t.Function, s.Flow);
  const TNode* at = FindNode(nodes, s.Node);
  const QString next = at ? at->Next : QString();
  if (next.isEmpty()) throw EVelError(S("节点“%1”已经是当前流程的最后一个节点，无法继续流转。").arg(s.Node));
  // The caller must name the node that really comes next. If the definition changed since the page
  // was loaded, the call is refused instead of landing on an unexpected node.
  if (next.compare(Param(c, "sNodeName"), Qt::CaseInsensitive) != 0) throw EVelError(Changed());
  const QString boss = ChosenSuperior(c);
  // Closing comes before the new step, so a second hand-on of the same step fails here and cannot
  // open a duplicate.
  CloseStep(c, s, S(kHandOn), S(kHandOn), c.SessionText(S("流转参数.sHandleDescr")));
  const qint64 step = NewStep(c, s, next, boss, s.Rid);
  Log(c, s, s.Node, s.Rid, S(kHandOn), boss, c.SessionText(S("流转参数.sHandleDescr")));
  Tell(c, t, boss, S("业务流转"), S("%1 请您审批：%2").arg(c.User.UserName, s.Caption.isEmpty() ? s.Flow : s.Caption), s.RefId);
  Q_UNUSED(step);
  c.Answer();
}

void FlowTo(TVelCallContext& c) {
  const TFlowTarget t = Target(c);
  const qint64 lastStep = IdParam(c, "iLastFlowId");
  if (lastStep > 0)
    HandOn(c, t, lastStep);
  else
    Raise(c, t);
}

void Approve(TVelCallContext& c) {
  const TFlowTarget t = Target(c);
  const TStep s = RequireWaitingStep(c, IdParam(c, "iFlowId"), t.Function);
  if (s.Node.compare(Param(c, "sNodeName"), Qt::CaseInsensitive) != 0) throw EVelError(Changed());
  const QString opinion = Param(c, "sHandleOpinion");
  const QString descr = c.SessionText(S("流转参数.sHandleDescr"));
  // The opinion becomes the step's state as it stands, so anything beyond these three must be
  // stopped before CloseStep writes it.
  if (opinion != S(kAgree) && opinion != S(kReject) && opinion != S(kAbort)) throw EVelError(S("审批意见只能是同意、驳回或终止。"));
  const QVector<TNode> nodes = FlowNodes(c, t.Function, s.Flow);
  const TNode* node = FindNode(nodes, s.Node);
  if (!node) throw EVelError(S("未找到流程“%1”的节点“%2”。").arg(s.Flow, s.Node));
  // Everything after this line depends on having won the step. A concurrent second approval raises
  // here, before it can add a mark, run logic or send messages.
  CloseStep(c, s, opinion, opinion, descr);
  // The caller's messages of this record's steps have been answered.
  c.Exec(S("DELETE FROM sys_message WHERE lower(sUserName) = lower(?) AND sKind = ? AND iRefId = ? AND lower(sFunction) = lower(?)"),
         {c.User.UserName, S("业务流转"), s.RefId, s.Function});
  const QString mark = Mark(node->Name, c.User.UserName, opinion);
  const QString title = s.Caption.isEmpty() ? s.Flow : s.Caption;
  if (opinion == S(kAgree)) {
    // The mark is appended to the text as it is now, so earlier verdicts survive. Text and status
    // are written before the logic runs, which lets the logic see the record in its agreed state.
    WriteCtrl(c, t, s.RefId, ReadableCtrl(c, t, s.RefId) + mark, node->AgreeStatus.trimmed());
    RunNodeLogic(c, t, s, node->AgreeLogic, opinion, descr);
    Log(c, s, node->Name, s.Rid, opinion, QString(), descr);
    if (node->Next.isEmpty()) {
      Tell(c, t, s.Raiser, S("系统消息"), S("“%1”已经审批通过。").arg(title), s.RefId);
    } else {
      // Agreement takes no receiver from the call: the next step goes to the first enabled
      // superior of the current approver by name, so of "chen" and "wu" it is "chen". With none,
      // the error comes after the step was closed and the record written, and it relies on the
      // call's transaction to undo both.
      TVelRecordsetPtr boss = c.Query(S("SELECT r.sUserName FROM sys_user_relation r JOIN sys_user u ON lower(u.sUserName) = lower(r.sUserName) "
                                        "WHERE lower(r.sUnderling) = lower(?) AND u.sEnabled <> ? ORDER BY r.sUserName"),
                                      {c.User.UserName, S("否")});
      boss->First();
      if (boss->IsEmpty()) throw EVelError(S("没有找到节点“%1”的审批人员。").arg(node->Next));
      const QString next = boss->AsString(0);
      NewStep(c, s, node->Next, next, s.Rid);
      Tell(c, t, next, S("业务流转"), S("%1 请您审批：%2").arg(s.Raiser, title), s.RefId);
    }
  } else {
    // A rejected or aborted record is free again: editable, and it may be raised anew.
    WriteCtrl(c, t, s.RefId, QString(), opinion == S(kReject) ? node->RejectStatus.trimmed() : QString());
    // Only a rejection has a status and a logic of its own; an abort frees the record and leaves
    // its status alone.
    if (opinion == S(kReject)) RunNodeLogic(c, t, s, node->RejectLogic, opinion, descr);
    Log(c, s, node->Name, s.Rid, opinion, QString(), descr);
    Tell(c, t, s.Raiser, S("系统消息"), S("“%1”在节点“%2”被%3%4。").arg(title, node->Name, c.User.UserName, opinion), s.RefId);
  }
  c.Answer();
}

// Tells in advance whether the caller could approve the step. A refusal is returned as text in a
// normal answer, not raised, and an empty text means nothing stands against it.
void CanApprove(TVelCallContext& c) {
  const TFlowTarget t = Target(c);
  const std::optional<TStep> s = ReadStep(c, IdParam(c, "iFlowId"));
  if (!s || s->State != S(kWaiting) || s->User.compare(c.User.UserName, Qt::CaseInsensitive) != 0 ||
      s->Function.compare(t.Function, Qt::CaseInsensitive) != 0) {
    c.Answer({}, S("该流转步骤不是等待您审批的步骤。"));
    return;
  }
  const QVector<TNode> nodes = FlowNodes(c, t.Function, s->Flow);
  const TNode* node = FindNode(nodes, s->Node);
  QString refusal;
  if (node && !node->ApproveLogic.trimmed().isEmpty()) {
    // The approve logic objects by raising, and its message becomes the refusal. Other kinds of
    // exception are not caught and end the call.
    try {
      RunNodeLogic(c, t, *s, node->ApproveLogic, QString(), QString());
    } catch (const EVelError& e) {
      refusal = e.Message();
    }
  }
  c.Answer({}, refusal);
}

// Another user may use a function: rights decided as for that user's own calls.
bool UserMayUse(TVelCallContext& c, const QString& user, const QString& function) {
  TVelRecordsetPtr u = c.Query(S("SELECT sUserName, iLevel FROM sys_user WHERE lower(sUserName) = lower(?) AND sEnabled <> ?"), {user, S("否")});
  u->First();
  if (u->IsEmpty()) return false;
  // The rights check looks at the call's user, so that user is swapped for the moment. It must be
  // restored on both ways out, or the rest of the call would act and write under the other name.
  const TVelSessionUser self = c.User;
  c.User.UserName = u->AsString(0);
  c.User.Level = int(u->AsInteger(1));
  bool may = false;
  try {
    may = VelRights::CanUseFunction(c, function);
  } catch (...) {
    c.User = self;
    throw;
  }
  c.User = self;
  return may;
}

// Sends a message pointing to the record; nothing is copied and the flow state stays as it is. The
// caller must be able to see the record, and each receiver must have the right to the function.
void Share(TVelCallContext& c) {
  const TFlowTarget t = Target(c);
  const qint64 refId = IdParam(c, "iRefId");
  ReadableCtrl(c, t, refId);
  const QStringList users = Names(c.SessionText(S("流转参数.UserNames")));
  if (users.isEmpty()) throw EVelError(S("请选择接收数据的用户。"));
  for (const QString& user : users) {
    // A receiver without the right raises in the middle of the loop, when earlier receivers may
    // already have been written, so all-or-nothing delivery rests on the transaction.
    if (!UserMayUse(c, user, t.Function)) throw EVelError(S("用户“%1”没有功能“%2”的使用权限。").arg(user, t.Function));
    Tell(c, t, EnabledUser(c, user), S("数据分发"), Param(c, "sFlowCaption").isEmpty() ? t.Function : Param(c, "sFlowCaption"), refId);
  }
  c.Answer();
}

void Transfer(TVelCallContext& c) {
  const TFlowTarget t = Target(c);
  const qint64 refId = IdParam(c, "iRefId");
  ReadableCtrl(c, t, refId);
  const QString dest = Param(c, "sFunction"), action = Param(c, "sAction");
  // The destination and action come from the call, so they count only if a rule for this source
  // function lists exactly that pair.
  TVelRecordsetPtr rule = c.Query(S("SELECT sDestFunction FROM sys_transfer WHERE lower(sFunction) = lower(?) "
                                    "AND lower(sDestFunction) = lower(?) AND lower(sAction) = lower(?)"),
                                  {t.Function, dest, action});
  if (rule->IsEmpty()) throw EVelError(S("功能“%1”没有传递到“%2”（%3）的规则。").arg(t.Function, dest, action));
  rule->First();
  const QStringList users = Names(c.SessionText(S("流转参数.UserNames")));
  if (users.isEmpty()) throw EVelError(S("请选择接收数据的用户。"));
  // The copy lets Tell address the destination function while the source's name remains available
  // as the fallback content. The id sent is still that of the source record.
  TFlowTarget to = t;
  to.Function = rule->AsString(0);
  for (const QString& user : users) {
    if (!UserMayUse(c, user, to.Function)) throw EVelError(S("用户“%1”没有功能“%2”的使用权限。").arg(user, to.Function));
    Tell(c, to, EnabledUser(c, user), S("数据传递"), Param(c, "sFlowCaption").isEmpty() ? t.Function : Param(c, "sFlowCaption"), refId,
         action);
  }
  c.Answer();
}

void DeleteMessage(TVelCallContext& c) {
  const qint64 id = IdParam(c, "iMessageId");
  // The user name in the condition limits deletion to the caller's own messages; another user's
  // message is reported just like one that does not exist.
  if (c.Exec(S("DELETE FROM sys_message WHERE rid = ? AND lower(sUserName) = lower(?)"), {id, c.User.UserName}) != 1)
    throw EVelError(S("要删除的消息不存在或已被删除。"));
  c.Answer();
}

}  // namespace VelSysWorkflowImpl

// The entries wrapped in VelReading issue only queries of their own, while those that change rows
// or write messages stand bare; a new method should be placed by the same rule.
QVector<TVelMethodDef> TVelSysWorkflow::Methods() {
  using namespace VelSysWorkflowImpl;
  return {VelReading(VelMethod("GetTransfers", GetTransfers)),
          VelReading(VelMethod("GetFlows", GetFlows)),
          VelReading(VelMethod("GetFlowTo", GetFlowTo)),
          VelMethod("Share", Share),
          VelMethod("Transfer", Transfer),
          VelMethod("FlowTo", FlowTo),
          VelMethod("Approve", Approve),
          VelReading(VelMethod("CanApprove", CanApprove)),
          VelReading(VelMethod("GetFlowProgress", GetFlowProgress)),
          VelMethod("DeleteMessage", DeleteMessage)};
}
