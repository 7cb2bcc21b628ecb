// The workflow handlers and their dialogs on a fake business server: how
// flows load, what a raise asks and sends, how a missing or orphaned step
// is answered, the user trees, and the transfer rule checks.
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "base/VelError.h"
#include "definitions/VelFunctionSchema.h"
#include "controls/VelCheckBoxTreeView.h"
#include "workflow/VelWorkflowUtils.h"
#include "workflow/widgets/VelWorkflowClasses.h"
#include "workflow/widgets/VelWorkflowHandlers.h"
#include "workflow/widgets/sys_flow_sel_frm.h"
#include "workflow/widgets/sys_workflow_user_sel_frm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace WorkflowHandlerTest {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// The values of a row must stand in the order of the field names. Only rid and iRefId are
// integers. An empty list of rows gives a successful answer that has its fields but no records, as
// the "no step" case needs.
TVelCallResult Rows(const QStringList& fields, std::initializer_list<QVariantList> rows) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const QString& f : fields)
    rs->AddField(f, f == S("rid") || f == S("iRefId") ? TVelFieldType::ftInteger : TVelFieldType::ftWideString, 60);
  for (const QVariantList& row : rows) rs->AppendRecord(row);
  TVelCallResult r;
  r.result = 1;
  r.rstrs = QVariant::fromValue(rs);
  return r;
}

// Success without a recordset, for calls whose result is all the handler needs.
TVelCallResult Done() {
  TVelCallResult r;
  r.result = 1;
  return r;
}

// Reads what a handler sent, from the session parameters under the prefix 流转参数. For example,
// "iRefId" looks up 流转参数.iRefId.
QString Flow(const TVelFakeCall& c, const char* key) { return TVelParameters(c.Session).GetValue(S("流转参数.") + S(key)).toString(); }

class HandlerTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterWorkflowClasses();
    FGlobal.SetValue(S("帐套信息.帐套位置"), QString());
    FGlobal.SetValue(S("功能信息.功能名称"), S("销售管理-销售订单"));
    FGlobal.SetValue(S("用户单位.中文名称"), S("演示公司"));
    FGlobal.SetValue(S("用户信息.用户姓名"), S("演示用户"));
    const QStringList flowColumns{S("sFlowName"), S("sFlowCaption"), S("sNodeName"), S("sNodeDescr")};
    // One row stands for one node, and rows with the same flow name make up one flow. These three
    // rows give A with the nodes n1 and n2, and B with m1. The third row differs in capitals and
    // caption, to show that it joins A and that the first caption is kept.
    FServer.Answer(S("sys_workflow"), S("GetFlows"),
                   Rows(flowColumns, {{S("A"), S("订单 $sBillNo"), S("n1"), S("first")},
                                      {S("B"), S("B"), S("m1"), S("")},
                                      {S("a"), S("other caption"), S("n2"), S("second")}}));
    const QStringList users{S("sUserName"), S("sDept"), S("sLoginStatus")};
    FServer.Answer(S("sys_user"), S("GetBoss"),
                   Rows(users, {{S("销售经理"), S("销售部"), S("在线")}, {S("王五"), S(""), S("")}, {S("赵六"), S("销售部"), S("离线")}}));
    // Includes 演示用户, the current user named in FGlobal, so that the share test can show this name
    // being left out.
    FServer.Answer(S("sys_function"), S("GetGrantUsers"),
                   Rows(users, {{S("演示用户"), S("销售部"), S("")}, {S("销售经理"), S("销售部"), S("")}, {S("王五"), S(""), S("")}}));
    FServer.Answer(S("sys_workflow"), S("FlowTo"), Done());
    FServer.Answer(S("sys_workflow"), S("Share"), Done());
    FServer.Answer(S("sys_workflow"), S("Transfer"), Done());
  }

  // Builds a handler the way the tests need it: the parameters are set first and Initialize comes
  // last. The bill number SO-1 is what replaces $sBillNo in the captions, so "订单 $sBillNo" becomes
  // "订单 SO-1".
  template <class T>
  std::unique_ptr<T> Handler() {
    auto h = std::make_unique<T>();
    h->SetGlobalParamStr(FGlobal.Str());
    TVelParameters record;
    record.SetValue(S("sBillNo"), S("SO-1"));
    h->SetRecordParamStr(record.Str());
    h->SetSessionParamStr(record.Str());
    h->Initialize();
    return h;
  }
  // Returns copies in the order of the calls. Calls add up over a whole test, so a count taken
  // late includes the earlier steps.
  std::vector<TVelFakeCall> CallsOf(const char* method) const {
    std::vector<TVelFakeCall> found;
    for (const TVelFakeCall& c : FServer.Calls())
      if (c.Method == S(method)) found.push_back(c);
    return found;
  }
  // Lists the direct children only. Users below a department need a second call on the
  // department's node.
  static QStringList Texts(QTreeWidgetItem* parent) {
    QStringList out;
    for (int i = 0; i < parent->childCount(); ++i) out << parent->child(i)->text(0);
    return out;
  }

  TVelParameters FGlobal;
  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
};

// Checks the grouping of the three flow rows from SetUp, then the two errors: an unknown flow
// name, and a hand-on from n2, which is the last node because its row came second for flow A.
TEST_F(HandlerTest, FlowsLoadOncePerNameWhateverTheCapitals) {
  auto flow = Handler<TVelWorkflowFlow>();
  ASSERT_EQ(flow->Flows().size(), 2u);
  TVelWorkflowInfo* a = flow->FindFlow(S("A"));
  EXPECT_EQ(a->NodeCount(), 2);
  EXPECT_EQ(a->FlowCaption(), S("订单 $sBillNo"));
  EXPECT_TRUE(a->LastNode()->IsLastNode());
  EXPECT_EQ(flow->FindFlow(S("b"))->NodeCount(), 1);
  try {
    flow->FindFlow(S("C"));
    ADD_FAILURE() << "no error";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), S("未找到流程“C”的定义。"));
  }
  // A hand-on from the last node is refused before anything is asked.
  flow->SetFlowName(S("A"));
  try {
    flow->FlowToNext(S("n2"), 5);
    ADD_FAILURE() << "no error";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), S("节点“n2”已经是当前流程的最后一个节点，无法继续流转。"));
  }
  EXPECT_EQ(FDialogs.ModalCount(), 0);
}

// Both cases end with one text and no dialog but differ in the result: a step that no longer
// exists counts as handled, while a step pointing to a node the flow lacks returns false. In the
// second answer 7 is the rid and 5 the reference id.
TEST_F(HandlerTest, AMissingOrOrphanedStepIsToldOnce) {
  const QStringList columns{S("rid"), S("iRefId"), S("sFlowName"), S("sNodeName"), S("hSheet")};
  struct Case {
    const char* what;
    TVelCallResult answer;
    bool result;
    const char* text;
  } cases[] = {
      {"no step", Rows(columns, {}), true, "无法找到相应的流转记录。"},
      {"node gone", Rows(columns, {{7, 5, S("A"), S("gone"), S("审批")}}), false, "流程“A”中没有节点“gone”，请联系管理员。"},
  };
  // Each case replaces the answer, empties the recorded dialogs and takes a new handler, so one
  // case cannot add to the texts of the next.
  for (const Case& c : cases) {
    FServer.Answer(S("sys_workflow"), S("GetFlowTo"), c.answer);
    FDialogs.Clear();
    auto flow = Handler<TVelWorkflowFlow>();
    EXPECT_EQ(flow->HandleFlow(5), c.result) << c.what;
    EXPECT_EQ(FDialogs.Texts(), QStringList{S(c.text)}) << c.what;
    EXPECT_EQ(FDialogs.ModalCount(), 0) << c.what;
    // The calls are not cleared between the cases, so the last one is the call of this case.
    EXPECT_EQ(Flow(CallsOf("GetFlowTo").back(), "iRefId"), S("5")) << c.what;
  }
}

TEST_F(HandlerTest, ARaiseTakesExactlyOneReceiverAndSendsTheRecordsCaption) {
  auto flow = Handler<TVelWorkflowFlow>();
  flow->SetFlowName(S("A"));
  QStringList top, dept;
  QString title, node;
  // Plays the user inside the open dialog. OK is clicked with nobody ticked, with two users and
  // with one; the first two clicks leave a message and the dialog stays open, so the same handler
  // can go on.
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_workflow_raise_flow*>(o);
    if (!d) return int(mrCancel);
    title = d->windowTitle();
    node = d->edtNodeName->text() + S("|") + d->edtFlowCaption->text();
    top = Texts(d->RootNode());
    // Child 1 is the department 销售部, because 王五, who has none, comes first.
    dept = Texts(d->RootNode()->child(1));
    d->btnOK->click();  // nobody ticked
    // The user is found by the bare name, although the node's text also shows the status, as in
    // "销售经理 [在线]".
    d->tvUsers->SetCheckState(d->UserNode(S("销售经理")), csChecked);
    d->tvUsers->SetCheckState(d->UserNode(S("王五")), csChecked);
    d->btnOK->click();  // two
    d->tvUsers->SetCheckState(d->UserNode(S("王五")), csUnchecked);
    d->tvUsers->SetCheckState(static_cast<TVelTreeNode*>(d->RootNode()->child(1)), csChecked);  // a department does not count
    d->edtRaiseDescr->setText(S("急"));
    d->btnOK->click();
    return d->result();
  });
  EXPECT_TRUE(flow->RaiseFlow(5));
  EXPECT_EQ(title, S("业务流转 - A"));
  // The raise starts at the first node of the flow, and the caption is already filled in from the
  // record when the dialog opens.
  EXPECT_EQ(node, S("n1|订单 SO-1"));
  EXPECT_EQ(top, (QStringList{S("王五"), S("销售部")}));  // users without a department first
  EXPECT_EQ(dept, (QStringList{S("销售经理 [在线]"), S("赵六 [离线]")}));
  EXPECT_EQ(FDialogs.Texts(), (QStringList{S("请选择接收人员。"), S("只能选择一个接收人员。"), S("当前流程已成功流转至用户：销售经理")}));
  ASSERT_EQ(CallsOf("FlowTo").size(), 1u);
  // Copies the call, because CallsOf returns a temporary vector that is gone after this statement.
  const TVelFakeCall raise = CallsOf("FlowTo").front();
  EXPECT_EQ(Flow(raise, "UserNames"), S("销售经理"));
  EXPECT_EQ(Flow(raise, "sNodeName"), S("n1"));
  EXPECT_EQ(Flow(raise, "sFlowName"), S("A"));
  EXPECT_EQ(Flow(raise, "sFlowCaption"), S("订单 SO-1"));
  EXPECT_EQ(Flow(raise, "sRaiseDescr"), S("急"));
  EXPECT_EQ(Flow(raise, "iRefId"), S("5"));
  // Cancelled: nothing sent.
  EXPECT_FALSE(flow->RaiseFlow(6));
  EXPECT_EQ(CallsOf("FlowTo").size(), 1u);
  // Two raises on the same handler share one loading of the flows.
  EXPECT_EQ(CallsOf("GetFlows").size(), 1u);
}

TEST_F(HandlerTest, AShareOffersEveryoneButTheCurrentUserAndAsksTheServerOnce) {
  auto share = Handler<TVelWorkflowShare>();
  QStringList offered;
  // A queued handler serves one dialog, so it is queued once for each of the two openings. The
  // list is cleared on each run, which leaves the names of the second opening for the check below.
  for (int run = 0; run < 2; ++run)
    FDialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_workflow_user_sel*>(o);
      if (!d) return int(mrCancel);
      offered.clear();
      for (TVelTreeNode* n = d->tvUsers->Items()->GetFirstNode(); n; n = n->GetNext()) offered << n->Text();
      // Clicked before any tick. Since the message is expected twice, the second dialog must also
      // open with no user ticked: the earlier choice is not carried over.
      d->btnOK->click();
      d->tvUsers->SetCheckState(d->UserNode(S("王五")), csChecked);
      d->btnOK->click();
      return d->result();
    });
  EXPECT_TRUE(share->ShowConfigDialog());
  EXPECT_TRUE(share->ShowConfigDialog());
  // The walk goes through the whole tree, so the company at the root and the department appear
  // among the users. 演示用户 is missing although the server listed that name.
  EXPECT_EQ(offered, (QStringList{S("演示公司"), S("王五"), S("销售部"), S("销售经理")}));
  EXPECT_EQ(FDialogs.Texts(), QStringList(2, S("请勾选需要的用户。")));
  EXPECT_EQ(CallsOf("GetGrantUsers").size(), 1u);
  // Sends the users chosen in the dialog before, and needs no further dialog to do so.
  EXPECT_TRUE(share->RaiseFlow(9));
  ASSERT_EQ(CallsOf("Share").size(), 1u);
  EXPECT_EQ(Flow(CallsOf("Share").front(), "UserNames"), S("王五"));
  EXPECT_EQ(Flow(CallsOf("Share").front(), "iRefId"), S("9"));
}

// Follows three refusals on one handler and then a successful transfer. The refusals must leave
// the handler usable, since the same object is configured again at the end.
TEST_F(HandlerTest, ARuleWithoutDestinationIsRefusedAtEveryStep) {
  FServer.Answer(S("sys_workflow"), S("GetTransfers"),
                 Rows({S("sTransferName"), S("sDescr"), S("sDestFunction"), S("sAction"), S("sCaption")},
                      {{S("空规则"), S(""), S(""), S(""), S("")}, {S("订单转发货"), S("发货"), S("销售管理-销售发货"), S("增加"), S("按 $sBillNo 发货")}}));
  auto transfer = Handler<TVelWorkflowTransfer>();
  // Only queues the choice; the dialog opens later, inside ShowConfigDialog. The handler runs
  // after this lambda has returned, so it captures the pointer by value, and the text must live
  // that long, as a string literal does.
  auto choose = [&](const char* rule) {
    FDialogs.QueueModal([this, rule](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_transfer_sel*>(o);
      if (!d) return int(mrCancel);
      // OK stays disabled until a rule is selected, so the selection has to come before the click.
      EXPECT_FALSE(d->btnOK->isEnabled());
      for (int i = 0; i < d->lvItems->topLevelItemCount(); ++i)
        if (d->lvItems->topLevelItem(i)->text(0) == S(rule)) d->lvItems->topLevelItem(i)->setSelected(true);
      d->btnOK->click();
      return d->result();
    });
  };
  choose("空规则");
  EXPECT_FALSE(transfer->ShowConfigDialog());
  EXPECT_FALSE(transfer->RaiseFlow(3));
  // The same text comes twice, once from the dialog step and once from the raise: a raise checks
  // the rule again and does not rely on the configuration step.
  EXPECT_EQ(FDialogs.Texts(), QStringList(2, S("未指定需要传递到的功能名称")));
  // Sets a name the server did not list, bypassing the dialog. It is looked up at the raise and
  // gives a different message from a rule that has no destination.
  transfer->SetTransferName(S("无此规则"));
  FDialogs.Clear();
  EXPECT_FALSE(transfer->RaiseFlow(3));
  EXPECT_EQ(FDialogs.Texts(), QStringList{S("未找到传递规则“无此规则”的定义。")});
  EXPECT_TRUE(CallsOf("Transfer").empty());

  choose("订单转发货");
  // A valid rule leads on to a second dialog for the users. The handlers must be queued in the
  // order in which the dialogs open.
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_workflow_user_sel*>(o);
    if (!d) return int(mrCancel);
    d->tvUsers->SetCheckState(d->UserNode(S("销售经理")), csChecked);
    d->btnOK->click();
    return d->result();
  });
  EXPECT_TRUE(transfer->ShowConfigDialog());
  EXPECT_TRUE(transfer->RaiseFlow(3));
  ASSERT_EQ(CallsOf("Transfer").size(), 1u);
  const TVelFakeCall sent = CallsOf("Transfer").front();
  EXPECT_EQ(Flow(sent, "sFunction"), S("销售管理-销售发货"));
  EXPECT_EQ(Flow(sent, "sAction"), S("增加"));
  EXPECT_EQ(Flow(sent, "sFlowCaption"), S("按 SO-1 发货"));
  // The users are asked for under the destination function 销售管理-销售发货, not under the handler's own
  // 销售管理-销售订单.
  EXPECT_EQ(TVelParameters(CallsOf("GetGrantUsers").front().Global).GetValue(S("功能信息.功能名称")).toString(), S("销售管理-销售发货"));
}

// The share caption names the record by its alternate keys: all of them
// for 实体 data, only those of 基本 and 表头 for 单据, none for other kinds.
TEST_F(HandlerTest, AShareCaptionNamesTheRecordByItsKeys) {
  // The same four elements are used for each kind, so the captions differ by kind alone. 商品 stands
  // in the section 明细 and is therefore left out for 单据 but named for 实体.
  const struct {
    const char* kind;
    const char* caption;
  } cases[] = {{"单据", "单号：$t_sBillNo ，客户：$t_sCustomer"},
               {"实体", "单号：$t_sBillNo ，客户：$t_sCustomer ，商品：$t_sProduct"},
               {"报表", ""}};
  for (const auto& c : cases) {
    auto schema = std::make_shared<TVelFunctionSchema>();
    auto data = std::make_unique<TVelDataInfo>();
    data->SetName(S("t"));
    data->SetKind(S(c.kind));
    // std::tuple deduces const char* for the literals whatever their length, which gives the four
    // entries one common type, as the list needs. The last element is not a key and appears in
    // none of the captions.
    for (const auto& [field, caption, section, key] : {std::tuple{"sBillNo", "单号", "基本", true}, std::tuple{"sCustomer", "客户", "表头", true},
                                                      std::tuple{"sProduct", "商品", "明细", true}, std::tuple{"sNote", "备注", "基本", false}}) {
      auto e = std::make_unique<TVelElementInfo>();
      e->SetFieldName(S(field));
      // The caption refers to the full name, "$t_sBillNo", not to the short field name.
      e->SetFullName(S("t_") + S(field));
      e->SetCaption(S(caption));
      e->SetSection(S(section));
      e->SetIsAK(key);
      // Hands the element over to the data description; e is empty afterwards.
      data->AddElement(std::move(e));
    }
    schema->Datas().Add(std::move(data));
    TVelWorkflowShare share;
    share.SetGlobalParamStr(FGlobal.Str());
    share.SetFunctionSchema(schema);
    // Called once the schema is set. No record is given, so the caption keeps its $ names
    // unreplaced.
    share.Initialize();
    EXPECT_EQ(share.FlowCaption(), S(c.caption)) << c.kind;
  }
}

}  // namespace WorkflowHandlerTest
