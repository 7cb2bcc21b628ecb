// Approval flows on the business server, on both engines, in-process and
// over TCP: every step is one transaction, allowed only from the state the
// step is in and only to the user it waits for; the node's statuses and
// logics come from the server's definition whatever the call carries.
#include "DorvaneFixture.h"

#include "base/VelVariant.h"
#include "dorvane/schema/VelSuiteBuilder.h"

#include <thread>

namespace WorkflowObject {

// Decodes a UTF-8 literal, so the Chinese names below compare equal as QStrings whatever the
// platform's local 8-bit encoding is.
QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

// The function name that ties the fixture together: the flow, logic and transfer rows are stored
// under it and Flow() sends it by default, so all of them have to use the same text.
const char* const kOrders = "销售管理-销售订单";

class WorkflowObjectTest : public DorvaneTest {
protected:
  // The tests rely on orders 9, 10 and 11 and on the users demo, manager and Admin; SetUp does not
  // insert these itself, it only adds to the company rows created here.
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }

  void SetUp() override {
    DorvaneTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // tested again here before the connection is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // Adds a user plus one grant row for each of the two menu paths. The grant is tied to the user
    // name, not the code, and lists its rights separated by CR LF.
    auto user = [&](const char* code, const char* name, const char* password) {
      VelSuiteBuilder::AddUser(Conn(), {{SU("sUserCode"), SU(code)}, {SU("sUserName"), SU(name)}, {SU("iLevel"), 1}}, SU(password));
      for (const char* path : {"销售管理\\销售订单", "销售流程\\销售订单"})
        VelSuiteBuilder::InsertRow(Conn(), SU("sys_grant"), {{SU("sUserName"), SU(name)}, {SU("sFunction"), SU(path)},
                                                           {SU("sGrant"), SU("增加\r\n修改\r\n查询")}, {SU("iLevel"), 1},
                                                           {SU("sHasGrant"), SU("是")}});
    };
    // 销售经理 (manager), superior of 演示用户 and under 系统管理员, comes with the demo company.
    user("li", "李四", "li0001");
    // Gets no grant rows, unlike 李四: sharing an order with this user must be refused because of
    // that.
    VelSuiteBuilder::AddUser(Conn(), {{SU("sUserCode"), SU("nobody")}, {SU("sUserName"), SU("无权者")}, {SU("iLevel"), 1}}, SU("nobody1"));
    // The test's own definition of 订单审批, with statuses and logics.
    Conn().ExecuteNative(SU("DELETE FROM sys_flow"));
    Conn().ExecuteNative(SU("DELETE FROM sys_transfer"));
    // The demo company's order under way is not this test's.
    Conn().ExecuteNative(SU("DELETE FROM sys_flow_to"));
    Conn().ExecuteNative(SU("DELETE FROM sys_flow_log"));
    // Only the flow messages are cleared, because the tests count them exactly; messages of other
    // kinds stay.
    Conn().ExecuteNative(SU("DELETE FROM sys_message WHERE sKind = '业务流转'"));
    // HCtrlID holds the flow marks. Emptying it for every order gives the tests an unmarked start,
    // as a marked order cannot be raised.
    Conn().ExecuteNative(SU("UPDATE sal_order SET HCtrlID = ''"));
    // Writes one node of the flow. The two logic arguments are not SQL but names, which refer to
    // the sAction of a sys_logic row written by the logic helper below.
    auto node = [&](const char* name, int order, const char* agree, const char* agreeLogic, const char* reject, const char* rejectLogic) {
      VelSuiteBuilder::InsertRow(Conn(), SU("sys_flow"),
                                 {{SU("sFunction"), SU(kOrders)}, {SU("sFlowName"), SU("订单审批")}, {SU("sFlowCaption"), SU("订单审批")},
                                  {SU("sNodeName"), SU(name)}, {SU("sAgreeStatus"), SU(agree)}, {SU("sAgreeLogic"), SU(agreeLogic)},
                                  {SU("sRejectStatus"), SU(reject)}, {SU("sRejectLogic"), SU(rejectLogic)}, {SU("orderno"), order}});
    };
    // Agreeing at this node has neither status nor logic, so an order passing it keeps its status
    // 编制 and its remark. Rejecting at either node sets 编制 and runs 退回说明.
    node("部门审核", 10, "", "", "编制", "退回说明");
    node("总经理审核", 20, "确认", "审批通过", "编制", "退回说明");
    auto logic = [&](const char* action, const char* sql) {
      VelSuiteBuilder::InsertRow(Conn(), SU("sys_logic"), {{SU("sFunction"), SU(kOrders)}, {SU("sAction"), SU(action)}, {SU("sOrder"), 1},
                                                         {SU("sType"), SU("执行")}, {SU("sEnabled"), SU("是")}, {SU("sParameter"), SU(sql)}});
    };
    logic("审批通过", "UPDATE sal_order SET sRemark = '已审批' WHERE vid = $vid");
    // $sHandleDescr and $vid are filled in when the logic runs. Approve() sends the description as
    // 意见： plus the opinion, so a rejection leaves 意见：驳回 in the remark.
    logic("退回说明", "UPDATE sal_order SET sRemark = $sHandleDescr WHERE vid = $vid");
    // No node refers to this logic; only a forged Approve call names it. Were it ever run, the
    // order count taken at the start of the test would no longer match.
    logic("伪造逻辑", "DELETE FROM sal_order");
    // The only transfer defined for orders, so a transfer to 销售发货 is accepted while one to
    // 基础资料-客户资料 is refused.
    VelSuiteBuilder::InsertRow(Conn(), SU("sys_transfer"), {{SU("sFunction"), SU(kOrders)}, {SU("sTransferName"), SU("订单转发货")},
                                                          {SU("sDestFunction"), SU("销售管理-销售发货")}, {SU("sAction"), SU("增加")}});
    // A second row of order 9: every row of a voucher is marked.
    QStringList columns = Conn().QueryNative(SU("SELECT * FROM sal_order WHERE 1 = 0"))->FieldNames();
    // rid and sBillNo get new values in the INSERT below, so they must leave the copied list or
    // they would be named twice. Ignoring case removes them however the engine spells its column
    // names.
    columns.removeIf([](const QString& n) { return n.compare(QLatin1String("rid"), Qt::CaseInsensitive) == 0; });
    columns.removeIf([](const QString& n) { return n.compare(QLatin1String("sBillNo"), Qt::CaseInsensitive) == 0; });
    const int rid = Count(SU("SELECT MAX(rid) FROM sal_order")) + 1;
    // vid is among the copied columns, so the new row belongs to voucher 9 as well. With a highest
    // rid of 40, for example, the copy gets 41 and therefore sorts after the first row in Ctrl().
    Conn().ExecuteNative(SU("INSERT INTO sal_order (rid, sBillNo, %1) SELECT %2, 'SO-9-2', %1 FROM sal_order WHERE vid = 9")
                             .arg(columns.join(SU(", ")))
                             .arg(rid));
    // Logging on comes last, since 李四 exists only after the inserts above.
    Demo = LogOn(SU("demo"), SU("demo01"));
    Manager = LogOn(SU("manager"), SU("manager1"));
    Li = LogOn(SU("li"), SU("li0001"));
    Admin = LogOn(SU("Admin"), SU("admin1"));
  }

  // Sends one sys_workflow call as the owner of the token. The function goes into the global
  // parameters, while each entry of params goes into the session under the prefix 流转参数., so iRefId
  // travels as 流转参数.iRefId.
  TVelCallResult Flow(const QString& token, const QString& method, const std::map<QString, QVariant>& params,
                      const QString& function = SU(kOrders)) {
    TVelParameters global(Global(token));
    global.SetValue(SU("功能信息.功能名称"), function);
    std::map<QString, QVariant> session;
    for (const auto& [k, v] : params) session[SU("流转参数.") + k] = v;
    return Invoke(SU("sys_workflow"), method, global.Str(), {}, Params(session));
  }
  // Starts a flow. It sends no iLastFlowId, which is what separates starting from handing on an
  // open step through the same FlowTo method. The caption, such as 订单 9, comes back in the message
  // the raiser gets at the end.
  TVelCallResult Raise(const QString& token, qint64 vid, const QString& to, const QString& node = SU("部门审核")) {
    return Flow(token, SU("FlowTo"), {{SU("iRefId"), vid}, {SU("sFlowName"), SU("订单审批")}, {SU("sNodeName"), node},
                                      {SU("UserNames"), to}, {SU("sFlowCaption"), SU("订单 %1").arg(vid)}});
  }
  TVelCallResult Approve(const QString& token, qint64 step, const QString& node, const QString& opinion,
                         const std::map<QString, QVariant>& more = {}) {
    std::map<QString, QVariant> p{{SU("iFlowId"), step}, {SU("sNodeName"), node}, {SU("sHandleOpinion"), opinion},
                                  {SU("sHandleDescr"), SU("意见：") + opinion}};
    // Applied after the defaults, so an entry in more can add a parameter or replace one of them.
    for (const auto& [k, v] : more) p[k] = v;
    return Flow(token, SU("Approve"), p);
  }
  // The open step of the order waiting for that user (0 when none).
  qint64 WaitingStep(qint64 vid, const QString& user) {
    // An aggregate returns one row even when nothing matches, so First() always has a row to stand
    // on. MAX picks the newest step if several are open.
    TVelRecordsetPtr rs = Conn().QueryNative(SU("SELECT MAX(rid) FROM sys_flow_to WHERE iRefId = ? AND sUserName = ? AND sState = '待审批'"),
                                             {vid, user});
    rs->First();
    return rs->AsInteger(0);
  }
  // One entry per row of the voucher, in rid order: two for order 9 after SetUp, one each for
  // orders 10 and 11.
  QStringList Ctrl(qint64 vid) {
    QStringList out;
    TVelRecordsetPtr rs = Conn().QueryNative(SU("SELECT HCtrlID FROM sal_order WHERE vid = ? ORDER BY rid"), {vid});
    for (rs->First(); !rs->Eof(); rs->Next()) out << rs->AsString(0);
    return out;
  }
  // Reads the first row only. The column name becomes part of the SQL text because a name cannot
  // be bound like the vid, so pass literals only.
  QString OrderText(qint64 vid, const char* column) {
    TVelRecordsetPtr rs = Conn().QueryNative(SU("SELECT %1 FROM sal_order WHERE vid = ? ORDER BY rid").arg(SU(column)), {vid});
    rs->First();
    return rs->AsString(0);
  }
  int Messages(const QString& user, const QString& kind) {
    return Count(SU("SELECT COUNT(*) FROM sys_message WHERE sUserName = ? AND sKind = ?"), {user, kind});
  }

  QString Demo, Manager, Li, Admin;
};

TEST_P(WorkflowObjectTest, AnOrderGoesThroughBothNodes) {
  // Kept to prove later that the forged logic, which deletes all orders, did not run.
  const int orders = Count(SU("SELECT COUNT(*) FROM sal_order"));
  // Refused raises change nothing.
  struct TRefused {
    // Shown by SCOPED_TRACE, so a failure inside the loop tells which case it was.
    const char* name;
    QString to, node, message;
  } refused[] = {
      {"not a superior", SU("李四"), SU("部门审核"), SU("“李四”不是您的上级，不能作为审批人员。")},
      {"two receivers", SU("销售经理\r\n系统管理员"), SU("部门审核"), SU("请选择一个审批人员。")},
      {"not the first node", SU("销售经理"), SU("总经理审核"), SU("流程“订单审批”只能从第一个节点“部门审核”开始流转。")},
  };
  for (const TRefused& r : refused) {
    SCOPED_TRACE(r.name);
    const TVelCallResult got = Raise(Demo, 9, r.to, r.node);
    EXPECT_EQ(got.result, 0);
    EXPECT_EQ(got.rststr, r.message);
  }
  // Two empty entries, one per row of order 9: a refused raise leaves neither a mark nor a step.
  EXPECT_EQ(Ctrl(9), (QStringList{QString(), QString()}));
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_flow_to")), 0);

  TVelCallResult r = Raise(Demo, 9, SU("销售经理"));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Ctrl(9), (QStringList{SU("[流转:订单审批]"), SU("[流转:订单审批]")}));
  EXPECT_EQ(Messages(SU("销售经理"), SU("业务流转")), 1);
  // The mark on the order now blocks a second raise, even by the same user to the same receiver.
  r = Raise(Demo, 9, SU("销售经理"));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, SU("当前记录已经进行了流转，不允许进行“流转”"));
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_flow_to")), 1);

  // The step waits for the manager: found by him, by nobody else.
  r = Flow(Manager, SU("GetFlowTo"), {{SU("iRefId"), 9}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // Read straight from the table, so the server's answer is compared with an independent value.
  const qint64 first = WaitingStep(9, SU("销售经理"));
  EXPECT_EQ(AnswerColumn(r.rstrs, SU("rid")), QStringList{QString::number(first)});
  EXPECT_EQ(AnswerColumn(r.rstrs, SU("sNodeName")), QStringList{SU("部门审核")});
  // Demo raised the flow but is not the one it waits for, so the answer holds no step.
  r = Flow(Demo, SU("GetFlowTo"), {{SU("iRefId"), 9}});
  EXPECT_TRUE(AnswerColumn(r.rstrs, SU("rid")).isEmpty());

  // 待审批 lists the manager's own step; no data call changes it.
  auto waitingList = [&](const QString& token, const QString& method, const std::map<QString, QVariant>& session) {
    // Goes through the general sys_data service instead of sys_workflow, with sys_flow_to as the
    // table, to show that the step table cannot be changed by that route.
    TVelParameters global(Global(token));
    global.SetValue(SU("功能信息.功能名称"), SU("系统管理-待审批"));
    global.SetValue(SU("数据信息.数据名称"), SU("sys_flow_to"));
    global.SetValue(SU("数据信息.表名"), SU("sys_flow_to"));
    return Invoke(SU("sys_data"), method, global.Str(), {}, Params(session));
  };
  r = waitingList(Manager, SU("query"), {});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(AnswerColumn(r.rstrs, SU("sys_flow_to_sNodeName")), QStringList{SU("部门审核")});
  r = waitingList(Demo, SU("query"), {});
  EXPECT_TRUE(AnswerColumn(r.rstrs, SU("sys_flow_to_sNodeName")).isEmpty());
  // The manager tries to set his own step to 同意 directly. The operation name must fit the method:
  // 增加 for insert, 修改 for update, 删除 for delete.
  for (const char* method : {"update", "delete", "insert"}) {
    SCOPED_TRACE(method);
    r = waitingList(Manager, SU(method), {{SU("会话信息.操作表名"), SU("sys_flow_to")},
                                         {SU("会话信息.操作名称"), SU(method) == SU("insert") ? SU("增加") : SU(method) == SU("update") ? SU("修改") : SU("删除")},
                                         {SU("rid"), first}, {SU("sState"), SU("同意")}, {SU("sUserName"), SU("销售经理")}});
    EXPECT_EQ(r.result, 0);
  }
  // The same step still waiting rules out an update or delete that took effect; the row count
  // after it rules out an insert.
  EXPECT_EQ(WaitingStep(9, SU("销售经理")), first);
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_flow_to")), 1);

  struct TNotYours {
    const char* name;
    QString token, node;
  } notYours[] = {{"another user", Li, SU("部门审核")}, {"the raiser", Demo, SU("部门审核")}, {"a node it is not at", Manager, SU("总经理审核")}};
  // A wrong user and a wrong node get the same text as a step already handled, so clients cannot
  // tell these cases apart by the message.
  for (const TNotYours& n : notYours) {
    SCOPED_TRACE(n.name);
    r = Approve(n.token, first, n.node, SU("同意"));
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.rststr, SU("该流转步骤已经处理或已经变更，请刷新后重试。"));
  }
  // Forged node values decide nothing.
  r = Approve(Manager, first, SU("部门审核"), SU("同意"),
              {{SU("sAgreeStatus"), SU("关闭")}, {SU("sAgreeLogic"), SU("伪造逻辑")}, {SU("sIsLastNode"), SU("是")},
               {SU("sLogicName"), SU("伪造逻辑")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // Each forged value has its own check: the order count for the logic, the unchanged 编制 for the
  // status 关闭, and the step waiting for 系统管理员 further down for sIsLastNode.
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sal_order")), orders);
  EXPECT_EQ(OrderText(9, "hStatus"), SU("编制"));
  // Index 1 is the added second row. value() yields an empty string if that row is missing, so the
  // check fails instead of reading out of range.
  EXPECT_EQ(Ctrl(9).value(1), SU("[流转:订单审批][审批:部门审核|销售经理|同意]"));
  // Answering the same step twice is refused, because its state is no longer 待审批.
  r = Approve(Manager, first, SU("部门审核"), SU("同意"));
  EXPECT_EQ(r.rststr, SU("该流转步骤已经处理或已经变更，请刷新后重试。"));

  // The next node waits for the approver's superior.
  const qint64 second = WaitingStep(9, SU("系统管理员"));
  ASSERT_GT(second, 0);
  EXPECT_EQ(Messages(SU("系统管理员"), SU("业务流转")), 1);
  EXPECT_EQ(Messages(SU("销售经理"), SU("业务流转")), 0);  // answered
  r = Approve(Admin, second, SU("总经理审核"), SU("同意"));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // Marks accumulate: the flow mark first, then one [审批:node|user|opinion] for each approval,
  // identical on both rows.
  EXPECT_EQ(Ctrl(9), (QStringList{SU("[流转:订单审批][审批:部门审核|销售经理|同意][审批:总经理审核|系统管理员|同意]"),
                                  SU("[流转:订单审批][审批:部门审核|销售经理|同意][审批:总经理审核|系统管理员|同意]")}));
  // Status and remark change only now, as the last node is the one with 确认 and 审批通过 in its
  // definition.
  EXPECT_EQ(OrderText(9, "hStatus"), SU("确认"));
  EXPECT_EQ(OrderText(9, "sRemark"), SU("已审批"));
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_flow_to WHERE sState = '待审批'")), 0);
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_message WHERE sUserName = ? AND sContent = ?"), {SU("演示用户"), SU("“订单 9”已经审批通过。")}), 1);

  // The raiser reads the log; an agreed order stays under its marks.
  r = Flow(Demo, SU("GetFlowProgress"), {{SU("iRefId"), 9}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // One entry for raising and one for each of the two approvals, in that order.
  EXPECT_EQ(AnswerColumn(r.rstrs, SU("sAction")), (QStringList{SU("发起"), SU("同意"), SU("同意")}));
  r = Raise(Demo, 9, SU("销售经理"));
  EXPECT_EQ(r.result, 0);
  // The log is no table for client SQL.
  r = Call(SU("sys_query"), SU("QueryBySQL"), Params({{SU("sqlstr"), SU("SELECT * FROM sys_flow_log")}}), {}, Demo);
  EXPECT_EQ(r.result, 0);
}

// Runs three flows in turn on order 10. Each new raise works only because the rejection or abort
// before it cleared the marks, so the order of the blocks matters.
TEST_P(WorkflowObjectTest, RejectAbortAndHandOn) {
  ASSERT_EQ(Raise(Demo, 10, SU("销售经理")).result, 1);
  TVelCallResult r = Approve(Manager, WaitingStep(10, SU("销售经理")), SU("部门审核"), SU("驳回"));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Ctrl(10), QStringList{QString()});
  EXPECT_EQ(OrderText(10, "hStatus"), SU("编制"));
  // Shows that the node's reject logic ran with the description sent in the call.
  EXPECT_EQ(OrderText(10, "sRemark"), SU("意见：驳回"));
  EXPECT_EQ(Messages(SU("演示用户"), SU("系统消息")) > 0, true);

  // Free again: raised anew, then aborted.
  ASSERT_EQ(Raise(Demo, 10, SU("销售经理")).result, 1);
  // Aborting, like rejecting, empties HCtrlID, which the next raise depends on.
  r = Approve(Manager, WaitingStep(10, SU("销售经理")), SU("部门审核"), SU("终止"));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Ctrl(10), QStringList{QString()});
  // After the abort no step waits for the manager, so WaitingStep gives 0 and the call names no
  // open step.
  r = Approve(Manager, WaitingStep(10, SU("销售经理")), SU("部门审核"), SU("弃权"));
  EXPECT_EQ(r.result, 0);

  // Handed on: the step closes as 转签, the next node waits for the chosen superior.
  ASSERT_EQ(Raise(Demo, 10, SU("销售经理")).result, 1);
  // Kept in a variable because WaitingStep no longer finds the step once it has been handed on.
  const qint64 step = WaitingStep(10, SU("销售经理"));
  // iLastFlowId names the step being handed on. Naming the node the step is already at is refused
  // and leaves it open; the following call, with the next node, succeeds.
  r = Flow(Manager, SU("FlowTo"), {{SU("iRefId"), 10}, {SU("iLastFlowId"), step}, {SU("sNodeName"), SU("部门审核")},
                                   {SU("UserNames"), SU("系统管理员")}});
  EXPECT_EQ(r.result, 0);
  r = Flow(Manager, SU("FlowTo"), {{SU("iRefId"), 10}, {SU("iLastFlowId"), step}, {SU("sNodeName"), SU("总经理审核")},
                                   {SU("UserNames"), SU("系统管理员")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_flow_to WHERE rid = ? AND sState = '转签'"), {step}), 1);
  const qint64 next = WaitingStep(10, SU("系统管理员"));
  ASSERT_GT(next, 0);
  // The verdict is in rststr, not in result: empty means the user may approve, any text means he
  // may not. The manager gets text here because the step now waits for 系统管理员.
  r = Flow(Admin, SU("CanApprove"), {{SU("iFlowId"), next}});
  ASSERT_EQ(r.result, 1);
  EXPECT_TRUE(r.rststr.isEmpty()) << r.rststr.toStdString();
  r = Flow(Manager, SU("CanApprove"), {{SU("iFlowId"), next}});
  EXPECT_FALSE(r.rststr.isEmpty());
}

TEST_P(WorkflowObjectTest, SharesTransfersAndMessagesAreChecked) {
  // The receiver has no grant for orders, so the share fails and no message is written for him.
  TVelCallResult r = Flow(Demo, SU("Share"), {{SU("iRefId"), 9}, {SU("UserNames"), SU("无权者")}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(Messages(SU("无权者"), SU("数据分发")), 0);
  r = Flow(Demo, SU("Share"), {{SU("iRefId"), 9}, {SU("UserNames"), SU("销售经理")}, {SU("sFlowCaption"), SU("请看订单")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Messages(SU("销售经理"), SU("数据分发")), 1);

  r = Flow(Demo, SU("Transfer"), {{SU("iRefId"), 9}, {SU("UserNames"), SU("销售经理")}, {SU("sFunction"), SU("基础资料-客户资料")},
                                  {SU("sAction"), SU("增加")}});
  EXPECT_EQ(r.result, 0);
  // Demo sends the transfer to himself, which also gives him a message of his own to delete
  // further down.
  r = Flow(Demo, SU("Transfer"), {{SU("iRefId"), 9}, {SU("UserNames"), SU("演示用户")}, {SU("sFunction"), SU("销售管理-销售发货")},
                                  {SU("sAction"), SU("增加")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_message WHERE sKind = '数据传递' AND sAction = '增加' AND sFunction = ?"),
                  {SU("销售管理-销售发货")}),
            1);

  // The share above guarantees that the manager has at least one message, so MAX(rid) refers to a
  // real row. Demo must not be able to delete it.
  const int others = Count(SU("SELECT MAX(rid) FROM sys_message WHERE sUserName = ?"), {SU("销售经理")});
  r = Flow(Demo, SU("DeleteMessage"), {{SU("iMessageId"), others}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_message WHERE rid = ?"), {others}), 1);
  const int own = Count(SU("SELECT MAX(rid) FROM sys_message WHERE sUserName = ?"), {SU("演示用户")});
  r = Flow(Demo, SU("DeleteMessage"), {{SU("iMessageId"), own}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_message WHERE rid = ?"), {own}), 0);

  // A function the caller may not use has no flows for them.
  r = Flow(Demo, SU("GetFlows"), {}, SU("用户管理"));
  EXPECT_EQ(r.result, 0);
  r = Flow(Demo, SU("GetFlows"), {});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The nodes come back in flow order, matching their orderno values 10 and 20.
  EXPECT_EQ(AnswerColumn(r.rstrs, SU("sNodeName")), (QStringList{SU("部门审核"), SU("总经理审核")}));
  r = Flow(Demo, SU("GetTransfers"), {});
  EXPECT_EQ(AnswerColumn(r.rstrs, SU("sTransferName")), QStringList{SU("订单转发货")});
}

// Eight threads approve the same open step with the same token. Exactly one may succeed, and the
// step must leave one log entry, one following step and one approval mark.
TEST_P(WorkflowObjectTest, EightApproversOfOneStepMakeOneTransition) {
  ASSERT_EQ(Raise(Demo, 11, SU("销售经理")).result, 1);
  const qint64 step = WaitingStep(11, SU("销售经理"));
  constexpr int kThreads = 8;
  // Sized before the threads start, so each writes its own element without a lock and nothing is
  // reallocated. The initial -1 cannot be mistaken for a success.
  std::vector<int> results(kThreads, -1);
  std::vector<std::thread> threads;
  // t is captured by value: by reference, a thread could see the index after the loop has moved
  // on.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      results[t] = Approve(Manager, step, SU("部门审核"), SU("同意")).result;
      VelCloseThreadConnections();
    });
  // All threads must have finished before results and the tables are read; destroying a thread
  // that is still joinable would also end the program.
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(std::count(results.begin(), results.end(), 1), 1);
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_flow_log WHERE iFlowId = ? AND sAction = '同意'"), {step}), 1);
  // Finds follow-up steps by iLastFlowId, which links a step to the one before it; a second winner
  // would have created another.
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_flow_to WHERE iLastFlowId = ?"), {step}), 1);
  EXPECT_EQ(Ctrl(11), QStringList{SU("[流转:订单审批][审批:部门审核|销售经理|同意]")});
}

// A TEST_P body runs only for the parameters it is instantiated with, so without this line none of
// the cases above would be executed.
VEL_INSTANTIATE_DORVANE_TEST(WorkflowObjectTest);

}  // namespace WorkflowObject
