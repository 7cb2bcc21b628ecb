// The approval window on the shipped demo suite, for the step of order 007
// that waits for 销售经理: 同意 over a node someone already rejected is
// refused before anything is sent; 驳回 sends the typed opinion and frees
// the order.
#include "DemoSuite.h"
#include "ShippedDemoSuite.h"
#include "core/VelParameters.h"
#include "platform/ado/VelConnection.h"
#include "workflow/widgets/VelWorkflowClasses.h"
#include "workflow/widgets/VelWorkflowHandlers.h"
#include "controls/VelCheckBoxTreeView.h"
#include "workflow/widgets/sys_workflow_handle_flow_frm.h"
#include "workflow/widgets/sys_workflow_user_sel_frm.h"

#include <QPushButton>
#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace ApprovalWindowTest {

QString AW(const char* utf8) { return QString::fromUtf8(utf8); }

class ApprovalWindow : public TVelShippedDemoSuiteTest {
protected:
  // The manager's handler of order 007, as the message centre makes it.
  std::unique_ptr<TVelWorkflowFlow> Handler() {
    RegisterWorkflowClasses();
    TVelParameters global(TVelDemoSuite::LogOnAt(Run(), AW("试用帐套"), AW("manager"), AW("manager1")));
    global.SetValue(AW("功能信息.功能名称"), AW("销售管理-销售订单"));
    auto flow = std::make_unique<TVelWorkflowFlow>();
    flow->SetGlobalParamStr(global.Str());
    flow->Initialize();
    return flow;
  }
  QVariant Value(const char* sql) { return Conn().QueryValue(AW(sql)); }
  int Open() { return Value("SELECT COUNT(*) FROM sys_flow_to WHERE iRefId = 7 AND sState = '待审批'").toInt(); }
};

TEST_P(ApprovalWindow, AgreeingOverARejectedNodeIsRefusedAndARejectionSendsItsOpinion) {
  Conn().Execute(AW("UPDATE sal_order SET HCtrlID = '[流转:订单审批][审批:部门审核|张三|驳回]' WHERE vid = 7"));
  auto flow = Handler();
  FDialogs.QueueModal([](QObject* o) {
    auto* w = qobject_cast<Tfrm_sys_workflow_handle_flow*>(o);
    if (!w) return int(mrCancel);
    EXPECT_TRUE(w->HasDetail());
    w->btnAgree->trigger();
    return int(mrCancel);
  });
  EXPECT_FALSE(flow->HandleFlow(7));
  EXPECT_EQ(FDialogs.Texts(), QStringList{AW("当前流程已被“张三”驳回。")});
  EXPECT_EQ(FDialogs.ModalCount(), 1);  // no opinion asked
  EXPECT_EQ(Open(), 1);

  Conn().Execute(AW("UPDATE sal_order SET HCtrlID = '[流转:订单审批]' WHERE vid = 7"));
  FDialogs.Clear();
  flow = Handler();
  FDialogs.QueueModal([](QObject* o) {
    auto* w = qobject_cast<Tfrm_sys_workflow_handle_flow*>(o);
    if (!w) return int(mrCancel);
    w->btnReject->trigger();
    return w->ModalResult();
  });
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_workflow_handle_flow_gaf*>(o);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), AW("驳回"));
    d->edtHandleDescr->setPlainText(AW("单价不对，请核实"));
    return int(mrOk);
  });
  EXPECT_TRUE(flow->HandleFlow(7));
  EXPECT_EQ(FDialogs.Texts(), QStringList{AW("当前流程已被驳回。")});
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(Value("SELECT sHandleDescr FROM sys_flow_to WHERE iRefId = 7 AND sState = '驳回'").toString(), AW("单价不对，请核实"));
  EXPECT_EQ(Value("SELECT COALESCE(HCtrlID, '') FROM sal_order WHERE vid = 7").toString(), QString());
}

// A 申请 step the user may not approve: 否 closes the window and reports
// nothing done; 是 hands the record on to the next node, to the superior
// ticked in the raise dialog.
TEST_P(ApprovalWindow, AnApplicationTheUserMayNotApproveIsHandedOn) {
  Conn().Execute(AW("UPDATE sys_flow_to SET hSheet = '申请' WHERE iRefId = 7"));
  Conn().Execute(AW("UPDATE sys_flow SET sApproveLogic = '价格检查' WHERE sNodeName = '部门审核'"));
  const QString question = AW("没有找到业务逻辑“价格检查”。，是否需要发起申请？");
  auto agree = [](QObject* o) {
    auto* w = qobject_cast<Tfrm_sys_workflow_handle_flow*>(o);
    if (!w) return int(mrCancel);
    w->btnAgree->trigger();
    return w->ModalResult();
  };
  auto flow = Handler();
  FDialogs.QueueModal(agree);
  FDialogs.QueueAnswer(mrNo);
  EXPECT_FALSE(flow->HandleFlow(7));
  EXPECT_EQ(FDialogs.Texts(), QStringList{question});
  EXPECT_EQ(Open(), 1);

  FDialogs.Clear();
  flow = Handler();
  FDialogs.QueueModal(agree);
  FDialogs.QueueAnswer(mrYes);
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_workflow_raise_flow*>(o);
    if (!d || !d->UserNode(AW("系统管理员"))) return int(mrCancel);
    EXPECT_EQ(d->edtNodeName->text(), AW("总经理审核"));
    d->tvUsers->SetCheckState(d->UserNode(AW("系统管理员")), csChecked);
    d->btnOK->click();
    return d->result();
  });
  EXPECT_TRUE(flow->HandleFlow(7));
  EXPECT_EQ(FDialogs.Texts(), (QStringList{question, AW("当前流程已成功流转至用户：系统管理员")}));
  EXPECT_EQ(Value("SELECT COUNT(*) FROM sys_flow_to WHERE iRefId = 7 AND sState = '转签'").toInt(), 1);
  EXPECT_EQ(Value("SELECT sNodeName FROM sys_flow_to WHERE iRefId = 7 AND sState = '待审批' AND sUserName = '系统管理员'").toString(),
            AW("总经理审核"));
}

VEL_INSTANTIATE_DB_TEST(ApprovalWindow);

}  // namespace ApprovalWindowTest
