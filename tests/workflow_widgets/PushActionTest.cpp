// The push action TVelPush on a fake business server: which items reach the
// choice, what is asked and sent for each selected row and ticked item, how
// the run counts its steps and where a refusal or "否" ends it.
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "base/VelError.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "runtime/widgets/VelGridActionAdapter.h"
#include "workflow/widgets/VelPush.h"
#include "workflow/widgets/sys_push_sel_frm.h"

#include <QTreeWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

QString Value(const QVariant& paramstr, const char* name) { return TVelParameters(paramstr).GetValue(S(name)).toString(); }

TVelCallResult Rows(const QStringList& fields, std::initializer_list<QVariantList> rows) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const QString& f : fields) rs->AddField(f, f == S("rid") ? TVelFieldType::ftInteger : TVelFieldType::ftWideString, 60);
  for (const QVariantList& row : rows) rs->AppendRecord(row);
  TVelCallResult r;
  r.result = 1;
  r.rstrs = QVariant::fromValue(rs);
  return r;
}

TVelCallResult Answer(int result, int rstno, const char* message = "") {
  TVelCallResult r;
  r.result = result;
  r.rstno = rstno;
  r.rststr = S(message);
  return r;
}

// The push action with each target's definition made here instead of
// downloaded; counts how often a target is built.
class TVelTestPush : public TVelPush {
public:
  int Built = 0;

protected:
  void InitializeSchema(TVelFunctionSchema& Schema) override {
    ++Built;
    const QString name = Schema.GlobalParam().GetValue(S("功能信息.功能名称")).toString();
    Schema.GlobalParam().SetValue(S("数据信息.表名"), S("t_") + name);
    Schema.GlobalParam().SetValue(S("数据信息.Sql字符串"), S("SELECT * FROM t_") + name);
  }
};

class PushActionTest : public ::testing::Test {
protected:
  void SetUp() override {
    TVelRecordsetPtr rs = TVelRecordset::Create();
    rs->AddField(S("sal_order_rid"), TVelFieldType::ftInteger);
    rs->AddField(S("sal_order_sBillNo"), TVelFieldType::ftWideString, 20);
    for (int i = 1; i <= 3; ++i) rs->AppendRecord({i, S("SO%1").arg(i)});
    FGrid.Set_RecordSet(QVariant::fromValue(rs));
    FPush.SetDBGrid(&FAdapter);
    FPush.ActionInfo().SetCaption(S("数据流转"));
    TVelParameters g;
    g.SetValue(S("帐套信息.帐套位置"), QString());
    g.SetValue(S("功能信息.功能名称"), S("销售管理-销售订单"));
    g.SetValue(S("功能信息.功能级别"), 1);
    g.SetValue(S("功能信息.功能权限"), S("数据流转"));
    FPush.SetGlobalParamstr(g.Str());
    TVelParameters s;
    s.SetValue(S("会话信息.操作表名"), S("sal_order"));
    FPush.SetSessionParamstr(s.Str());
    // Three enabled items, one stopped and one whose parameter is not set.
    FServer.Answer(S("sys_data"), S("GetPushItems"),
                   Rows({S("rid"), S("sPushName"), S("sPushFunction"), S("sHint"), S("sCondition"), S("sPushLogic"), S("sEnabled"),
                         S("sSystemDepend"), S("sParamDepend")},
                        {{1, S("生成应收"), S("应收明细"), S("每张订单一行"), S(""), S(""), S("是"), S(""), S("")},
                         {2, S("停用项"), S("应收明细"), S(""), S(""), S(""), S("否"), S(""), S("")},
                         {3, S("生成发货"), S("销售发货"), S(""), S(""), S("发货"), S("是"), S(""), S("")},
                         {4, S("未开启"), S("应收明细"), S(""), S(""), S(""), S("是"), S(""), S("[推送测试未开启的参数]")},
                         {5, S("生成合同"), S("合同"), S(""), S(""), S(""), S("是"), S(""), S("")}}));
    FServer.Answer(S("sys_data"), S("PushCheck"), Answer(1, 1));
    FServer.Answer(S("sys_data"), S("GetMappings"),
                   Rows({S("sFieldName"), S("sSource"), S("sSourceType")}, {{S("sBillNo"), S("sBillNo"), S("字段")}, {S("sSource"), S("数据流转"), S("常量")}}));
  }

  std::vector<TVelFakeCall> CallsOf(const char* method) const {
    std::vector<TVelFakeCall> found;
    for (const TVelFakeCall& c : FServer.Calls())
      if (c.Method == S(method)) found.push_back(c);
    return found;
  }
  // Ticks the items named (all others unticked) and confirms.
  void ChooseItems(const QStringList& names) {
    FDialogs.QueueModal([this, names](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_push_sel*>(o);
      if (!d) return int(mrCancel);
      FOffered.clear();
      for (int i = 0; i < d->lvItems->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = d->lvItems->topLevelItem(i);
        FOffered << item->text(0);
        item->setCheckState(0, names.contains(item->text(0)) ? Qt::Checked : Qt::Unchecked);
      }
      d->btn_ok->click();
      return d->result();
    });
  }
  // Runs the progress window, noting its maximum and its last position.
  void WatchProgress() {
    FDialogs.QueueModal([this](QObject* o) {
      auto* p = qobject_cast<TVelProgressIndicator*>(o);
      if (!p) return int(mrCancel);
      FMax = p->Max();
      p->RunAction();
      FSteps = p->Position();
      return int(mrOk);
    });
  }
  void Run() {
    QVariant rec;
    FPush.Execute(rec);
  }

  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
  TVELDBGrids FGrid;
  TVelGridActionAdapter FAdapter{&FGrid};
  TVelTestPush FPush;
  QStringList FOffered;
  int FMax = -1;
  int FSteps = -1;
};

// Only enabled items whose dependencies hold are offered; two rows and
// three loaded items of which two are ticked: a maximum of six, four steps,
// a check and a push for each, with the mapped values and the item's id.
TEST_F(PushActionTest, EachSelectedRowIsPushedByEachTickedItem) {
  FGrid.SelectRows({2, 0});
  ChooseItems({S("生成应收"), S("生成发货")});
  FDialogs.QueueAnswer(mrNo);
  WatchProgress();
  Run();
  EXPECT_EQ(FOffered, (QStringList{S("生成应收"), S("生成发货"), S("生成合同")}));
  EXPECT_EQ(FDialogs.Texts(), (QStringList{S("数据流转前，是否需要显示交互画面？"), S("数据流转完成：4 条记录。")}));
  EXPECT_EQ(FMax, 6);
  EXPECT_EQ(FSteps, 4);
  const auto checks = CallsOf("PushCheck");
  const auto pushes = CallsOf("Push");
  ASSERT_EQ(checks.size(), 4u);
  ASSERT_EQ(pushes.size(), 4u);
  // In the order the rows were picked, item by item.
  EXPECT_EQ(Value(checks[0].Record, "sal_order_sBillNo"), S("SO3"));
  EXPECT_EQ(Value(checks[0].Session, "sBillNo"), S("SO3"));
  EXPECT_EQ(Value(checks[0].Session, "PushInfo_PushId"), S("1"));
  EXPECT_EQ(Value(checks[1].Session, "PushInfo_PushId"), S("3"));
  EXPECT_EQ(Value(checks[2].Session, "sBillNo"), S("SO1"));
  EXPECT_EQ(Value(pushes[0].Session, "sBillNo"), S("SO3"));
  EXPECT_EQ(Value(pushes[0].Session, "sSource"), S("数据流转"));
  EXPECT_FALSE(TVelParameters(pushes[0].Session).Exists(S("sal_order_rid")));  // the mapped values only
  EXPECT_EQ(Value(pushes[1].Session, "PushInfo_PushId"), S("3"));
  EXPECT_EQ(Value(pushes[1].Record, "sal_order_rid"), S("3"));
  const auto mappings = CallsOf("GetMappings");
  ASSERT_EQ(mappings.size(), 4u);
  EXPECT_EQ(Value(mappings[1].Session, "sName"), S("销售管理-销售订单-生成发货-销售发货-发货"));
  // Each target's schema built once; its data description under "_" + name.
  EXPECT_EQ(FPush.Built, 2);
  EXPECT_EQ(FPush.GetTargetTableName(S("销售发货")), S("t_销售发货"));
  EXPECT_EQ(FPush.GetTargetTableName(S("合同")), QString());
  EXPECT_EQ(Value(pushes[3].Global, "数据信息.表名_应收明细"), S("t_应收明细"));

  // The ticks stay for the next run; the items are not asked for again.
  FGrid.SelectRows({1});
  FDialogs.QueueModal([this](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_push_sel*>(o);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->lvItems->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(d->lvItems->topLevelItem(2)->checkState(0), Qt::Unchecked);
    d->btn_ok->click();
    return d->result();
  });
  Run();
  EXPECT_EQ(CallsOf("GetPushItems").size(), 1u);
  EXPECT_EQ(CallsOf("Push").size(), 6u);
  EXPECT_EQ(FPush.Built, 2);
}

// A check answering rstno 0 without a message skips the item silently; one
// with a message asks, and "否" ends the run with the rows before pushed.
TEST_F(PushActionTest, RefusalsSkipSilentlyOrAsk) {
  FServer.Answer(S("sys_data"), S("PushCheck"), [](const TVelFakeCall& c) {
    const QString bill = Value(c.Session, "sBillNo");
    const QString item = Value(c.Session, "PushInfo_PushId");
    if (bill == S("SO1") && item == S("3")) return Answer(1, 0);
    if (bill == S("SO2") && item == S("1")) return Answer(1, 0, "当前记录不满足数据流转“生成应收”的条件。");
    return Answer(1, 1);
  });
  FGrid.SelectRows({0, 1, 2});
  ChooseItems({S("生成应收"), S("生成发货")});
  FDialogs.QueueAnswer(mrNo);  // no input form
  FDialogs.QueueAnswer(mrNo);  // do not go on after the refusal
  Run();
  // What was pushed before the run stopped is said.
  EXPECT_EQ(FDialogs.Texts(), (QStringList{S("数据流转前，是否需要显示交互画面？"), S("当前记录不满足数据流转“生成应收”的条件。\n是否继续？"),
                                           S("数据流转完成：1 条记录。")}));
  const auto pushes = CallsOf("Push");
  ASSERT_EQ(pushes.size(), 1u);  // SO1 by 生成应收; 生成发货 skipped
  EXPECT_EQ(Value(pushes[0].Session, "sBillNo"), S("SO1"));
  EXPECT_EQ(CallsOf("PushCheck").size(), 3u);  // nothing asked of SO3

  // A failed push asks too; "是" goes on with the next item.
  FServer.Answer(S("sys_data"), S("PushCheck"), Answer(1, 1));
  FServer.Answer(S("sys_data"), S("Push"), Answer(0, 0, "目标功能不可用"));
  FServer.ClearCalls();
  FDialogs.Clear();
  FGrid.SelectRows({0});
  ChooseItems({S("生成应收"), S("生成发货")});
  FDialogs.QueueAnswer(mrNo);
  FDialogs.QueueAnswer(mrYes);
  FDialogs.QueueAnswer(mrNo);
  Run();
  EXPECT_EQ(CallsOf("Push").size(), 2u);
  EXPECT_EQ(FDialogs.Texts().mid(1), (QStringList{S("目标功能不可用\n是否继续？"), S("目标功能不可用\n是否继续？")}));
}

// Nothing ticked is refused in the dialog; 取消 pushes nothing; without
// items the user is told and the dialog is shown empty.
TEST_F(PushActionTest, TheChoiceNeedsATickAndCancelStops) {
  FGrid.SelectRows({0});
  FDialogs.QueueModal([this](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_push_sel*>(o);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), S("数据推送"));
    for (int i = 0; i < d->lvItems->topLevelItemCount(); ++i) d->lvItems->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    d->btn_ok->click();
    EXPECT_EQ(d->result(), 0);
    d->BitBtn2->click();
    return d->result();
  });
  Run();
  EXPECT_EQ(FDialogs.Texts(), QStringList{S("请选择需要进行数据推送的项目。")});
  EXPECT_TRUE(CallsOf("PushCheck").empty());

  TVelTestPush other;
  other.SetGlobalParamstr(FPush.GlobalParamstr());
  other.SetDBGrid(&FAdapter);
  FServer.Answer(S("sys_data"), S("GetPushItems"), Answer(0, 0, "网络中断"));
  FDialogs.Clear();
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_push_sel*>(o);
    EXPECT_TRUE(d && d->lvItems->topLevelItemCount() == 0);
    return int(mrCancel);
  });
  QVariant rec;
  other.Execute(rec);
  EXPECT_EQ(FDialogs.Texts(), (QStringList{S("网络中断"), S("当前为当前功能定义需要进行推送的项目。")}));
  ASSERT_NE(other.PushInfos(), nullptr);
  EXPECT_TRUE(other.PushInfos()->isEmpty());
}

// Without the grant the action refuses before asking anything.
TEST_F(PushActionTest, NeedsTheGrant) {
  TVelParameters g(FPush.GlobalParamstr());
  g.SetValue(S("功能信息.功能权限"), S("增加"));
  FPush.SetGlobalParamstr(g.Str());
  FGrid.SelectRows({0});
  EXPECT_THROW(Run(), EVelError);
  EXPECT_EQ(FServer.CallCount(), 0);
}

}  // namespace
