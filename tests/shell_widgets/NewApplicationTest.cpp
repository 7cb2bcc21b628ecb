// Applications on business forms and records approved on their own form,
// on the shipped demo suite: the new-application window keeps a form the
// user does not want to leave, prints '' for every empty field and hands
// on only a valid form; a BeforeApprove that says no stores nothing.
#include "DemoWalk.h"
#include "actions/widgets/sys_gaf_frm.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelFlatEditor.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "workflow/widgets/VelRecordApprove.h"
#include "workflow/widgets/sys_workflow_new_flow_frm.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace NewApplicationTest {

class FlowOnDemo : public DemoWalk {
protected:
  // The global set of 待审批's 新建申请 for demo.
  QVariant ApplicationGlobal() {
    Tfrm_sys_maintain* window = Open("demo", "demo01", "系统管理\\待审批");
    if (!window) return QVariant();
    TVelBaseAction* action = window->ButtonManager()->ActionOf(WU("新建申请"));
    return action ? action->GlobalParamstr() : QVariant();
  }
  // A catalogue with two business forms of the one demo function.
  static TVelRecordsetPtr TwoForms() {
    TVelRecordsetPtr rs = TVelRecordset::Create();
    for (const char* f : {"sKind", "sSystem", "sCaption", "sFunction"}) rs->AddField(WU(f), TVelFieldType::ftWideString, 60);
    rs->AppendRecord({WU("实体"), WU("基础资料"), WU("客户资料"), WU("基础资料-客户资料")});
    rs->AppendRecord({WU("业务表单"), WU("办公管理"), WU("费用申请"), WU("办公管理-费用申请")});
    rs->AppendRecord({WU("业务表单"), WU("办公管理"), WU("办公管理\\差旅申请"), WU("办公管理-费用申请")});
    return rs;
  }
};

TEST_P(FlowOnDemo, SwitchingFormsAsksAboutUnsavedInputAndCancelKeepsTheForm) {
  const QVariant global = ApplicationGlobal();
  ASSERT_TRUE(global.isValid());
  Tfrm_sys_workflow_new_flow w;
  w.SetGlobalParamstr(global);
  w.SetFunctions(TwoForms());
  w.FormInit();
  ASSERT_EQ(w.tvForms->topLevelItemCount(), 1);
  EXPECT_EQ(w.tvForms->topLevelItem(0)->childCount(), 2);
  EXPECT_FALSE(w.btn_ok->isEnabled());
  int taken = 0;
  w.SetOnNewForm([&](QObject*, const QVariant&, TVelFunctionSchema*) { return ++taken > 0; });

  ASSERT_TRUE(w.SelectForm(w.FormNode(WU("费用申请"))));
  EXPECT_TRUE(w.btn_ok->isEnabled());
  w.InputEditor()->SetValue(WU("sReason"), WU("参加展会"));
  ASSERT_TRUE(w.InputEditor()->Changed());
  struct TCase {
    int Answer;
    const char* Title;
    bool Kept;
    int Taken;
  };
  // 取消 keeps everything; 否 drops the input; (是 with an incomplete form:
  // the form refuses to be handed on, the switch goes ahead).
  for (const TCase& c : {TCase{mrCancel, "费用申请", true, 0}, TCase{mrNo, "差旅申请", false, 0}}) {
    FDialogs.Clear();
    FDialogs.QueueAnswer(c.Answer);
    EXPECT_EQ(w.SelectForm(w.FormNode(WU("差旅申请"))), !c.Kept);
    EXPECT_EQ(FDialogs.Texts(), QStringList{WU("当前表单内容已经发生更改，是否需要保存？")});
    EXPECT_EQ(w.TitlePanel()->text(), WU(c.Title));
    EXPECT_EQ(w.InputEditor()->GetValue(WU("sReason")).toString(), c.Kept ? WU("参加展会") : QString());
    EXPECT_TRUE(w.btn_ok->isEnabled() && w.btn_print->isEnabled());
    EXPECT_EQ(taken, c.Taken);
  }
  // One function, one schema however many nodes show it.
  EXPECT_EQ(w.SchemaNames(), QStringList{WU("办公管理-费用申请")});

  // A complete form answered 是 is handed on before the switch.
  w.InputEditor()->SetValue(WU("sCategory"), WU("差旅"));
  w.InputEditor()->SetValue(WU("nAmount"), 300);
  w.InputEditor()->SetValue(WU("sReason"), WU("参加展会"));
  FDialogs.Clear();
  FDialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(w.SelectForm(w.FormNode(WU("费用申请"))));
  EXPECT_EQ(taken, 1);
}

TEST_P(FlowOnDemo, AnIncompleteFormIsNotHandedOnAndPrintingGivesEmptyTextsForEmptyFields) {
  const QVariant global = ApplicationGlobal();
  ASSERT_TRUE(global.isValid());
  Tfrm_sys_workflow_new_flow w;
  w.SetGlobalParamstr(global);
  w.FormInit();
  ASSERT_NE(w.FormNode(WU("费用申请")), nullptr);
  int taken = 0;
  w.SetOnNewForm([&](QObject*, const QVariant&, TVelFunctionSchema*) { return ++taken > 0; });
  ASSERT_TRUE(w.SelectForm(w.FormNode(WU("费用申请"))));
  w.InputEditor()->SetValue(WU("sCategory"), WU("招待"));
  FDialogs.Clear();
  EXPECT_FALSE(w.btn_okClick());
  EXPECT_EQ(taken, 0);
  EXPECT_FALSE(FDialogs.Texts().isEmpty());
  EXPECT_EQ(w.InputEditor()->GetValue(WU("sCategory")).toString(), WU("招待"));

  const TVelParameters printed(w.PrintParamstr());
  EXPECT_EQ(printed.GetValue(WU("sCategory")).toString(), WU("招待"));
  for (const char* empty : {"sReason", "dUseDate"}) {
    const QVariant v = printed.GetValue(WU(empty));
    EXPECT_TRUE(v.isValid() && v.metaType().id() == QMetaType::QString && v.toString().isEmpty()) << empty;
  }
  // The demo's 申请单 is there: the preview opens, nothing is said missing.
  FDialogs.Clear();
  int previews = 0;
  FDialogs.QueueModal([&](QObject*) {
    ++previews;
    return int(mrCancel);
  });
  w.btn_print->click();
  EXPECT_EQ(previews, 1);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

// An approval its BeforeApprove refuses: the form was confirmed, nothing is
// stored and the row stays as it was.
class TVetoApprove : public TVelRecordApprove {
public:
  int Asked = 0;
  bool BeforeApprove(bool& Cancel) override {
    ++Asked;
    Cancel = true;
    return false;
  }
};

TEST_P(FlowOnDemo, ABeforeApproveVetoStoresNothing) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "基础资料\\客户协议价");
  ASSERT_NE(window, nullptr);
  window->Grid()->Set_Row(1);
  const qint64 rid = window->Grid()->GetFieldValue(WU("bas_customer_price_rid")).toLongLong();
  TVelBaseAction* shipped = window->ButtonManager()->ActionOf(WU("审批"));
  ASSERT_NE(shipped, nullptr);
  TVetoApprove veto;
  veto.SetDBGrid(shipped->DBGrid());
  veto.SetGlobalParamstr(shipped->GlobalParamstr());
  veto.SetSessionParamstr(shipped->SessionParamstr());
  veto.SetFunctionSchema(shipped->FunctionSchema());
  veto.ActionInfo().SetCaption(WU("审批"));
  bool confirmed = false;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    if (!d) return int(mrCancel);
    d->InputEditor()->SetValue(WU("sApproveDescr"), WU("价格已确认"));
    d->ConfirmButton()->click();
    confirmed = true;
    return int(mrCancel);
  });
  QVariant rec;
  veto.Execute(rec);
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(veto.Asked, 1);
  EXPECT_EQ(Value(WU("SELECT COALESCE(sApproveStatus, '') FROM bas_customer_price WHERE rid = ?"), {rid}).toString(), QString());
  EXPECT_EQ(Value(WU("SELECT COALESCE(sApproveDescr, '') FROM bas_customer_price WHERE rid = ?"), {rid}).toString(), QString());
  EXPECT_EQ(window->Grid()->GetFieldValue(WU("bas_customer_price_sApproveStatus")).toString(), QString());
}

VEL_INSTANTIATE_DB_TEST(FlowOnDemo);

}  // namespace NewApplicationTest
