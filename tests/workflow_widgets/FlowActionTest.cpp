// The flow actions on a fake business server: raising over a selection
// (one raise per record, every row a progress step, the current row under
// way refused), a step handled from a list with its opinion, and the
// approve-list button's user check.
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "base/VelError.h"
#include "controls/VelCheckBoxTreeView.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "runtime/widgets/VelGridActionAdapter.h"
#include "workflow/widgets/VelFlowActions.h"
#include "workflow/widgets/VelWorkflowClasses.h"
#include "workflow/widgets/sys_flow_sel_frm.h"
#include "workflow/widgets/sys_workflow_handle_flow_frm.h"
#include "workflow/widgets/sys_workflow_user_sel_frm.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace FlowActionTest {

// Runs the flow actions without a database: SetUp gives the fake server fixed answers, and the
// server records each call for the checks. A test fills the grid, binds an action to it with
// Prepare, queues the dialog answers and calls Execute. Then it compares the recorded calls, the
// messages and the rows left in the grid. Changes to FGlobal have to come before Prepare, which
// hands the action a finished parameter string.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Builds a successful server answer: result 1 with a recordset in which every field is text of up
// to 60 characters. Each row has to give its values in the order of fields.
TVelCallResult Rows(const QStringList& fields, std::initializer_list<QVariantList> rows) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const QString& f : fields) rs->AddField(f, TVelFieldType::ftWideString, 60);
  for (const QVariantList& row : rows) rs->AppendRecord(row);
  TVelCallResult r;
  r.result = 1;
  r.rstrs = QVariant::fromValue(rs);
  return r;
}

// Reads one value of the group 流转参数 from the session parameters sent with a call, so a test sees
// what reached the server.
QString Flow(const TVelFakeCall& c, const char* key) { return TVelParameters(c.Session).GetValue(S("流转参数.") + S(key)).toString(); }

class FlowActions : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterWorkflowClasses();
    FGlobal.SetValue(S("帐套信息.帐套位置"), QString());
    FGlobal.SetValue(S("功能信息.功能名称"), S("销售管理-销售订单"));
    FGlobal.SetValue(S("功能信息.功能级别"), 1);
    // The granted buttons as text. The refusal test replaces this with a list that lacks the
    // captions of its buttons.
    FGlobal.SetValue(S("功能信息.功能权限"), S("流转"));
    FGlobal.SetValue(S("用户信息.用户姓名"), S("演示用户"));
    // The caption is a template: $sBillNo is filled from the record being raised, so bill SO2
    // gives 订单 SO2.
    FServer.Answer(S("sys_workflow"), S("GetFlows"),
                   Rows({S("sFlowName"), S("sFlowCaption"), S("sNodeName")}, {{S("订单审批"), S("订单 $sBillNo"), S("部门审核")}}));
    FServer.Answer(S("sys_user"), S("GetBoss"), Rows({S("sUserName"), S("sDept"), S("sLoginStatus")}, {{S("销售经理"), S(""), S("")}}));
    // Result 1 without a recordset is enough for calls that only report success.
    TVelCallResult done;
    done.result = 1;
    FServer.Answer(S("sys_workflow"), S("FlowTo"), done);
    FServer.Answer(S("sys_workflow"), S("Approve"), done);
  }

  // Orders as the grid lists them: rid, vid, bill number, control text.
  void Orders(std::initializer_list<QVariantList> rows) {
    TVelRecordsetPtr rs = TVelRecordset::Create();
    rs->AddField(S("sal_order_rid"), TVelFieldType::ftInteger);
    rs->AddField(S("sal_order_vid"), TVelFieldType::ftInteger);
    rs->AddField(S("sal_order_sBillNo"), TVelFieldType::ftWideString, 20);
    // Empty for a record that can be raised; a text such as [流转:订单审批] marks one already under way.
    rs->AddField(S("sal_order_HCtrlID"), TVelFieldType::ftWideString, 60);
    for (const QVariantList& row : rows) rs->AppendRecord(row);
    FGrid.Set_RecordSet(QVariant::fromValue(rs));
  }
  void Prepare(TVelActionButton& action, const char* caption, const char* table) {
    action.SetDBGrid(&FAdapter);
    action.ActionInfo().SetCaption(S(caption));
    action.SetGlobalParamstr(FGlobal.Str());
    TVelParameters s;
    s.SetValue(S("会话信息.操作表名"), S(table));
    action.SetSessionParamstr(s.Str());
  }
  void ChooseFlow() {
    FDialogs.QueueModal([](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_flow_sel*>(o);
      if (!d) return int(mrCancel);
      d->lvItems->topLevelItem(0)->setSelected(true);
      d->btnOK->click();
      return d->result();
    });
  }
  // Runs the progress window; its last position is noted.
  void WatchProgress(int* Steps, bool CancelAfterFirst = false) {
    // Steps is written when the dialog runs, so the caller's variable has to live until Execute
    // returns.
    FDialogs.QueueModal([Steps, CancelAfterFirst, this](QObject* o) {
      auto* p = qobject_cast<TVelProgressIndicator*>(o);
      if (!p) return int(mrCancel);
      // Set on every run, to null as well, so that a later run without a cancel does not use the
      // window of an earlier one.
      FCancelAfterFirst = CancelAfterFirst ? p : nullptr;
      // The receiver dialogs open during this call, nested in the progress window, so their
      // answers have to be queued behind this one.
      p->RunAction();
      *Steps = p->Position();
      return int(mrOk);
    });
  }
  // Queues one answer per raise expected, not per selected row.
  void Receiver(int Times) {
    for (int i = 0; i < Times; ++i)
      FDialogs.QueueModal([this](QObject* o) {
        auto* d = qobject_cast<Tfrm_sys_workflow_raise_flow*>(o);
        if (!d) return int(mrCancel);
        // Noted before the dialog is closed; the list then shows the raised records in their
        // order.
        FCaptions << d->edtFlowCaption->text();
        d->tvUsers->SetCheckState(d->UserNode(S("销售经理")), csChecked);
        d->btnOK->click();
        // Pressed after OK: the raise in hand is still completed, and the run stops before the
        // next row.
        if (FCancelAfterFirst)
          for (QPushButton* b : FCancelAfterFirst->findChildren<QPushButton*>())
            if (b->text() == S("取消")) b->click();
        return d->result();
      });
  }
  // Returns copies in the order of the calls, so the result stays usable after ClearCalls.
  std::vector<TVelFakeCall> CallsOf(const char* method) const {
    std::vector<TVelFakeCall> found;
    for (const TVelFakeCall& c : FServer.Calls())
      if (c.Method == S(method)) found.push_back(c);
    return found;
  }

  TVelParameters FGlobal;
  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
  TVELDBGrids FGrid;
  // Has to stay below FGrid, whose address it takes; members are built in this order and destroyed
  // in reverse.
  TVelGridActionAdapter FAdapter{&FGrid};
  QStringList FCaptions;
  TVelProgressIndicator* FCancelAfterFirst = nullptr;
};

TEST_F(FlowActions, EachRecordOfTheSelectionIsRaisedOnceWithItsOwnValues) {
  // The last two rows are lines of one order: different rid, same vid 2.
  Orders({{1, 1, S("SO1"), S("")}, {2, 2, S("SO2"), S("")}, {3, 2, S("SO2"), S("")}});
  TVelFlow flow;
  Prepare(flow, "流转", "sal_order");
  // The rows come as SO2, SO1 and SO2 again. The third one belongs to an order already raised, so
  // it moves the progress but asks for no receiver.
  FGrid.SelectRows({2, 0, 1});
  ChooseFlow();
  int steps = -1;
  WatchProgress(&steps);
  Receiver(2);
  QVariant rec;
  flow.Execute(rec);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(FCaptions, (QStringList{S("订单 SO2"), S("订单 SO1")}));
  const auto raises = CallsOf("FlowTo");
  ASSERT_EQ(raises.size(), 2u);
  // The first row taken has rid 3 and vid 2, so the 2 shows that the order's vid is sent, not the
  // rid of the line.
  EXPECT_EQ(Flow(raises[0], "iRefId"), S("2"));
  EXPECT_EQ(Flow(raises[1], "iRefId"), S("1"));
  EXPECT_EQ(FDialogs.Texts(), QStringList(2, S("当前流程已成功流转至用户：销售经理")));

  // Again: the flows are not fetched anew, the flow is asked again; a
  // cancelled progress stops before the next row.
  FCaptions.clear();
  ChooseFlow();
  WatchProgress(&steps, true);
  // Two answers are ready but only one may be used; a second caption would mean that the cancel
  // came too late.
  Receiver(2);
  flow.Execute(rec);
  // Still 1 after both runs, while the raises add up to 2 + 1 = 3.
  EXPECT_EQ(CallsOf("GetFlows").size(), 1u);
  EXPECT_EQ(CallsOf("FlowTo").size(), 3u);
  EXPECT_EQ(FCaptions.size(), 1);
}

TEST_F(FlowActions, ACurrentRowUnderWayIsRefusedBeforeAnyDialog) {
  Orders({{1, 1, S("SO1"), S("[流转:订单审批]")}, {2, 2, S("SO2"), S("")}});
  TVelFlow flow;
  Prepare(flow, "流转", "sal_order");
  // Rows count from 1, so SO1 is the current row, and its marker has to be enough for the refusal.
  FGrid.Set_Row(1);
  FGrid.SelectRows({1});
  QVariant rec;
  flow.Execute(rec);
  EXPECT_EQ(FDialogs.Texts(), QStringList{S("当前记录已经进行了流转，不能再次发起流转。")});
  EXPECT_EQ(FDialogs.ModalCount(), 0);
  // The refusal rests on the text in the list alone; not even the flows are fetched.
  EXPECT_TRUE(FServer.Calls().empty());
}

// A user without the button's grant is refused before anything is asked.
TEST_F(FlowActions, AUserWithoutTheGrantIsRefused) {
  Orders({{1, 1, S("SO1"), S("")}});
  FGlobal.SetValue(S("功能信息.功能权限"), S("增加\r\n修改"));
  for (auto* action : std::initializer_list<TVelActionButton*>{new TVelFlow, new TVelTransfer, new TVelShare}) {
    // Takes ownership of the raw pointer, so each action is deleted at the end of its pass, even
    // after a refusal.
    std::unique_ptr<TVelActionButton> owned(action);
    const QString caption = action->ClassName() == QStringLiteral("TVelFlow") ? S("流转") : S("传递");
    // The temporary UTF-8 bytes live until this call ends, which is enough because Prepare turns
    // them into a QString.
    Prepare(*action, caption.toUtf8().constData(), "sal_order");
    FGrid.Set_Row(1);
    QVariant rec;
    try {
      action->Execute(rec);
      // Reached only if Execute returns normally; the refusal is expected as an EVelError naming
      // the button's caption.
      ADD_FAILURE() << "no refusal";
    } catch (const EVelError& e) {
      EXPECT_EQ(e.Message(), S("没有“%1”的权限。").arg(caption));
    }
  }
  EXPECT_EQ(FDialogs.ModalCount(), 0);
  EXPECT_TRUE(FServer.Calls().empty());
}

TEST_F(FlowActions, AStepIsHandledFromTheListWithItsOpinion) {
  struct Case {
    // A factory instead of an object, so that every case starts with an action that has not run
    // yet.
    std::function<std::unique_ptr<TVelFlowHandle>()> make;
    const char* opinion;
    bool answer;
    const char* said;  // once handled; the row leaves the list
  } cases[] = {
      {[] { return std::make_unique<TVelFlowApprove>(); }, "同意", true, "审批完成"},
      {[] { return std::make_unique<TVelFlowReject>(); }, "驳回", true, "当前流程已被驳回。"},
      {[] { return std::make_unique<TVelFlowAbort>(); }, "终止", true, "当前流程已被终止。"},
      {[] { return std::make_unique<TVelFlowReject>(); }, "驳回", false, nullptr},
  };
  for (const Case& c : cases) {
    // Built anew for each case, because a handled row is gone from the list afterwards.
    TVelRecordsetPtr rs = TVelRecordset::Create();
    for (const char* f : {"sys_flow_to_rid", "sys_flow_to_iRefId", "sys_flow_to_sFunction", "sys_flow_to_sFlowName", "sys_flow_to_sNodeName",
                          "sys_flow_to_sRaiseDescr", "sys_flow_to_sUserName"})
      rs->AddField(S(f), TVelFieldType::ftWideString, 60);
    rs->AppendRecord({S("4"), S("9"), S("销售管理-销售订单"), S("订单审批"), S("部门审核"), S("请审核"), S("销售经理")});
    FGrid.Set_RecordSet(QVariant::fromValue(rs));
    // Calls and messages are cleared per case, so the checks below can expect exactly one of each.
    FServer.ClearCalls();
    FDialogs.Clear();
    std::unique_ptr<TVelFlowHandle> action = c.make();
    Prepare(*action, c.opinion, "sys_flow_to");
    QString shown;
    FDialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_workflow_handle_flow_gaf*>(o);
      if (!d) return int(mrCancel);
      // Collected while the dialog exists and compared after Execute. The first case gives
      // 同意|部门审核|请审核.
      shown = d->windowTitle() + S("|") + d->edtNodeName->text() + S("|") + d->edtRaiseDescr->text();
      d->edtHandleDescr->setPlainText(S("意见"));
      return int(c.answer ? mrOk : mrCancel);
    });
    QVariant rec;
    EXPECT_EQ(action->Execute(rec), c.answer ? arTrue : arFalse) << c.opinion;
    EXPECT_EQ(shown, S(c.opinion) + S("|部门审核|请审核"));
    // A cancelled dialog must leave no trace: no call, no message, and the row still in the list.
    if (!c.answer) {
      EXPECT_TRUE(CallsOf("Approve").empty());
      EXPECT_TRUE(FDialogs.Texts().isEmpty());
      EXPECT_EQ(FGrid._RowCount(), 1);
      continue;
    }
    EXPECT_EQ(FDialogs.Texts(), QStringList{S(c.said)});
    EXPECT_EQ(FGrid._RowCount(), 0) << c.opinion;
    ASSERT_EQ(CallsOf("Approve").size(), 1u) << c.opinion;
    const TVelFakeCall sent = CallsOf("Approve").front();
    // All three actions use the same server method, Approve; the opinion is what tells them apart.
    EXPECT_EQ(Flow(sent, "sHandleOpinion"), S(c.opinion));
    EXPECT_EQ(Flow(sent, "sHandleDescr"), S("意见"));
    // The two ids come from different fields of the row: 4 is its rid, 9 its iRefId.
    EXPECT_EQ(Flow(sent, "iFlowId"), S("4"));
    EXPECT_EQ(Flow(sent, "iRefId"), S("9"));
    EXPECT_EQ(TVelParameters(sent.Global).GetValue(S("功能信息.功能名称")).toString(), S("销售管理-销售订单"));
  }
}

TEST_F(FlowActions, TheApproveButtonIsForTheUserTheStepWaitsFor) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const char* f : {"sys_flow_to_rid", "sys_flow_to_sFunction", "sys_flow_to_sUserName"}) rs->AddField(S(f), TVelFieldType::ftWideString, 60);
  rs->AppendRecord({S("4"), S("销售管理-销售订单"), S("销售经理")});
  rs->AppendRecord({S("5"), S(""), S("演示用户")});
  FGrid.Set_RecordSet(QVariant::fromValue(rs));
  FGlobal.SetValue(S("功能信息.功能级别"), 0);  // 待审批 is everyone's
  TVelWorkflowApproveFlow approve;
  Prepare(approve, "审批", "sys_flow_to");
  FGrid.Set_Row(1);
  // Row 1 waits for 销售经理 while the user is 演示用户. Execute is called all the same, to show that it
  // checks the user itself and names the one awaited.
  EXPECT_FALSE(approve.Enabled());
  QVariant rec;
  approve.Execute(rec);
  EXPECT_EQ(FDialogs.Texts(), QStringList{S("当前流程需要“销售经理”审批。")});
  FGrid.Set_Row(2);
  EXPECT_TRUE(approve.Enabled());
  FDialogs.Clear();
  approve.Execute(rec);
  // Row 2 waits for this user and enables the button, but its function name is empty, so Execute
  // ends with a message and opens nothing.
  EXPECT_EQ(FDialogs.Texts(), QStringList{S("未发现该记录对应的功能名称。")});
  EXPECT_EQ(FDialogs.ModalCount(), 0);
  EXPECT_TRUE(FServer.Calls().empty());
}

}  // namespace FlowActionTest
