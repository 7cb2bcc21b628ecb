// The reminder window and the memo subscription on the demo suite of each
// engine, as 演示用户 and the administrator: items grouped by system,
// counts of the listed items only, subscribed memos that are the caller's
// own and added once, and the subscription of query and reminder nodes.
#include "VelTestActionGrid.h"
#include "VelTestDemoSession.h"
#include "admin/widgets/sys_functions.h"
#include "admin/widgets/sys_memo_subscribe_frm.h"
#include "admin/widgets/sys_notify_frm.h"
#include "base/VelVariant.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelSessionDialog.h"
#include "runtime/widgets/VelRuntimeClasses.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace ReminderWindows {

// Covers two ways to subscribe to memos: ticking items in the reminder window, and choosing query
// or reminder nodes of a function through the subscription action. SetUp logs on a second user and
// adds a deployed, granted test function plus one more reminder item. The reminder tests open the
// window through OpenReminders(), narrow it with ShowSystem() and tick by caption, then read the
// memo table. The action test instead works inside a queued modal callback, because the
// subscription window exists while Execute runs.
QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

// A function of its own system with nodes of every kind the subscription
// looks at.
const char* kTestScript = R"(<?xml version="1.0" encoding="UTF-8"?>
<Function Version="4.31.02">
	<Attribute>
		<System>测试系统</System>
		<Function>测试系统-订阅测试</Function>
		<Caption>订阅测试</Caption>
		<Kind>实体</Kind>
		<Catalog>测试系统</Catalog>
		<Group>功能</Group>
		<ClassName>Tfrm_sys_maintain</ClassName>
		<Level>0</Level>
		<DataName>sys_memo</DataName>
	</Attribute>
	<Nodes>
		<Node Caption="全部" ClassName="TVelQuery"/>
		<Node Caption="待办" ClassName="tvelremind"/>
		<Node Caption="按日期..." ClassName="TVelQuery"/>
		<Node Caption="按日期…" ClassName="TVelRemind"/>
		<Node Caption="按分类" ClassName="TVelClassify"/>
	</Nodes>
</Function>
)";

// The memo grid of the subscription: records appended to it.
class TRecordingGrid : public TVelTestActionGrid {
public:
  // Carries the name grd_memo; the base class collects the appended records that the test counts.
  TRecordingGrid() : TVelTestActionGrid(QStringLiteral("grd_memo")) {}
};

// Keeps the parameters of two users side by side, Demo and the inherited Admin, so that the tests
// can show whose memos were written.
class ReminderWindowsTest : public TVelDemoSessionTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void RegisterClasses() override {
    RegisterRuntimeClasses();
    RegisterSystemClasses();
  }
  // Writes the test function's script into the temporary folder before naming it, so the file
  // exists when the scripts are read. Both script paths are returned together.
  QStringList ScriptFiles() const override {
    QFile f(FScripts.filePath(SU("功能设计-测试系统-订阅测试.txt")));
    if (f.open(QIODevice::WriteOnly)) f.write(kTestScript);
    // Closed before the path is returned, so that buffered text has reached the disk.
    f.close();
    return {SourceDir() + SU("/data/Script/功能设计-办公管理-个人备忘.txt"), f.fileName()};
  }

  void SetUp() override {
    TVelDemoSessionTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // LogOn needs the suite that the base SetUp created, so it follows the skip check.
    Demo = WithIcons(LogOn(SU("demo"), SU("demo01")));
    Admin = WithIcons(Admin);
    // The test system's function stands in the tree, as a function a user
    // subscribes to does: a function no tree node deploys is no user's.
    VelSuiteBuilder::InsertRow(Conn(), SU("sys_deploy"),
                               {{SU("sSystem"), SU("测试系统")}, {SU("sName"), SU("测试系统\\订阅测试")},
                                {SU("sFunction"), SU("测试系统-订阅测试")}, {SU("sVisible"), SU("是")},
                                {SU("iLevel"), 1}, {SU("orderno"), 9000}});
    // The grant names the function by its path in the tree, 测试系统\订阅测试, the same text as sName in
    // the deploy row, and not by the function name with the hyphen.
    VelSuiteBuilder::InsertRow(Conn(), SU("sys_grant"),
                               {{SU("sUserName"), SU("演示用户")}, {SU("sFunction"), SU("测试系统\\订阅测试")},
                                {SU("sGrant"), SU("")}, {SU("iLevel"), 1}, {SU("sHasGrant"), SU("是")}});
    // A second item of the order function's system; its group holds a quote.
    VelSuiteBuilder::InsertRow(Conn(), SU("sys_notify"),
                               {{SU("sSystem"), SU("销售管理")}, {SU("sFunction"), SU("销售管理-销售订单")},
                                {SU("sGroup"), SU("销'售")}, {SU("sCaption"), SU("已确认订单")},
                                {SU("sParameter"), SU("SELECT vid FROM sal_order WHERE sStatus = '2-确认'")},
                                {SU("sActLevel"), SU("一般")}, {SU("sEnabled"), SU("是")}, {SU("orderno"), 15}});
  }

  // Returns new parameters with the icon folder and the reminder window's own function set; the
  // latter is the value that a test expects back after subscribing.
  QVariant WithIcons(const QVariant& global) {
    TVelParameters g(global);
    g.SetValue(SU("运行信息.Icon目录"), SourceDir() + SU("/data/Icon/"));
    g.SetValue(SU("功能信息.功能名称"), SU("系统管理-系统提醒"));
    return g.Str();
  }

  // The order matters: parameters, then FormInit, then LoadItems, which fills the lists that the
  // tests read.
  std::unique_ptr<Tfrm_sys_notify> OpenReminders(const QVariant& global) {
    auto form = std::make_unique<Tfrm_sys_notify>();
    form->SetGlobalParamstr(global);
    form->FormInit();
    form->LoadItems();
    return form;
  }
  // Reads one column of the top-level rows, from top to bottom; children are not visited.
  static QStringList Texts(QTreeWidget* tree, int column) {
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) texts << tree->topLevelItem(i)->text(column);
    return texts;
  }
  // Ticks by caption among the rows now listed. A caption that is not shown is passed over
  // silently, so ShowSystem() has to come first.
  static void Tick(Tfrm_sys_notify& form, const QStringList& captions) {
    for (int i = 0; i < form.lv_items->topLevelItemCount(); ++i)
      if (captions.contains(form.lv_items->topLevelItem(i)->text(1))) form.lv_items->topLevelItem(i)->setCheckState(0, Qt::Checked);
  }
  // Counts the memos of one owner and kind; the node subscription leaves the kind empty.
  int Memos(const QString& owner, const QString& kind) {
    return Conn().QueryNative(SU("SELECT COUNT(*) FROM sys_memo WHERE hOwner = ? AND sKind = ?"), {owner, kind})->ValueAt(0, 0).toInt();
  }

  // Parameters of the demo user's log-on, filled in SetUp; empty until then.
  QVariant Demo;
  QTemporaryDir FScripts;
};

TEST_P(ReminderWindowsTest, ItemsGroupBySystemAndCountOnlyTheListedOnes) {
  auto form = OpenReminders(Demo);
  const QStringList systems = Texts(form->tv_systems, 0);
  ASSERT_FALSE(systems.isEmpty());
  EXPECT_EQ(systems.first(), SU("所有"));
  EXPECT_EQ(systems.count(SU("销售管理")), 1);
  // On opening, the list shows all items, so its size equals the record count of the loaded items.
  EXPECT_EQ(Texts(form->lv_items, 1).size(), form->NotifyItems()->RecordCount());
  EXPECT_TRUE(form->pnl_progress->isHidden());

  form->ShowSystem(SU("销售管理"));
  // Two items of one function: the demo item, and behind it the one added in SetUp.
  EXPECT_EQ(Texts(form->lv_items, 1), (QStringList{SU("待审核订单"), SU("已确认订单")}));
  EXPECT_EQ(Texts(form->lv_items, 0), (QStringList{SU("销售管理-销售订单"), SU("销售管理-销售订单")}));
  // Counts the items in the current list, here the two of 销售管理, and leaves the rest alone.
  form->RefreshCounts();
  EXPECT_EQ(Texts(form->lv_items, 2), (QStringList{SU("4"), SU("6")}));
  EXPECT_TRUE(form->btn_ok->isEnabled());
  EXPECT_TRUE(form->pnl_progress->isHidden());

  // The other items were not counted; the counted keep their counts.
  form->ShowSystem(SU("所有"));
  const QStringList captions = Texts(form->lv_items, 1), counts = Texts(form->lv_items, 2);
  for (int i = 0; i < captions.size(); ++i) {
    SCOPED_TRACE(captions[i].toStdString());
    // A 0 on the other items means not counted yet, not that their query found nothing.
    const QString expected = captions[i] == SU("待审核订单") ? SU("4") : captions[i] == SU("已确认订单") ? SU("6") : SU("0");
    EXPECT_EQ(counts[i], expected);
  }
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
}

TEST_P(ReminderWindowsTest, TickedItemsBecomeTheCallersOwnMemosOnce) {
  auto form = OpenReminders(Demo);
  // Nothing is ticked yet, so a prompt is the whole effect.
  form->btn_okClick();
  EXPECT_EQ(Dialogs.Texts(), QStringList{SU("请勾选需要订阅的内容。")});
  Dialogs.Clear();

  form->ShowSystem(SU("销售管理"));
  Tick(*form, {SU("待审核订单"), SU("已确认订单")});
  form->btn_okClick();
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Memos(SU("演示用户"), SU("订阅")), 2);
  TVelRecordsetPtr memo = Conn().QueryNative(
      SU("SELECT sCaption, sContent, sPeriod, sReference FROM sys_memo WHERE hOwner = ? AND sKind = ? ORDER BY rid"),
      {SU("演示用户"), SU("订阅")});
  memo->First();
  EXPECT_EQ(memo->AsString(0), SU("销售管理-销售订单"));
  // The content is built as group, backslash, caption: 销售 and 待审核订单.
  EXPECT_EQ(memo->AsString(1), SU("销售\\待审核订单"));
  EXPECT_EQ(memo->AsString(2), SU("每天"));
  // The reference puts the function name and a hyphen before that content.
  EXPECT_EQ(memo->AsString(3), SU("销售管理-销售订单-销售\\待审核订单"));
  // The window's own function is back.
  EXPECT_EQ(TVelParameters(form->GlobalParamstr()).GetValue(SU("功能信息.功能名称")).toString(), SU("系统管理-系统提醒"));

  // Subscribed once: again adds nothing (a quote in the content is found
  // too); another user gets memos of their own.
  auto again = OpenReminders(Demo);
  again->ShowSystem(SU("销售管理"));
  Tick(*again, {SU("待审核订单"), SU("已确认订单")});
  again->btn_okClick();
  EXPECT_EQ(Memos(SU("演示用户"), SU("订阅")), 2);
  auto admin = OpenReminders(Admin);
  admin->ShowSystem(SU("销售管理"));
  Tick(*admin, {SU("待审核订单")});
  admin->btn_okClick();
  // The same item counts as new for another owner, while the demo user's two memos stay as they
  // were.
  EXPECT_EQ(Memos(SU("系统管理员"), SU("订阅")), 1);
  EXPECT_EQ(Memos(SU("演示用户"), SU("订阅")), 2);
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
}

TEST_P(ReminderWindowsTest, NodesOfASystemAreSubscribedAsMemos) {
  // The memo function becomes the current one, since the action works from the parameters of that
  // function's schema.
  TVelParameters memoGlobal(Demo);
  memoGlobal.SetValue(SU("功能信息.功能名称"), SU("办公管理-个人备忘"));
  TVelFunctionSchema schema;
  schema.SetGlobalParamstr(memoGlobal.Str());
  // Initialize needs the parameters set just before; the action then takes over the schema's
  // parameters as they are after it.
  schema.Initialize();
  TRecordingGrid grid;
  Tsys_memo_subscribe action;
  action.SetGlobalParamstr(schema.GlobalParamstr());
  action.SetFunctionSchema(&schema);
  action.SetDBGrid(&grid);
  TVelParameters session;
  // Names the table on which the session works, where the subscribed memos are stored.
  session.SetValue(SU("会话信息.操作表名"), SU("sys_memo"));
  action.SetSessionParamstr(session.Str());

  // Queues the user's part and then executes the action; the callback runs within Execute while
  // the window is open. The number of rounds says how often the ticked rows are confirmed.
  auto subscribeWith = [&](int rounds) {
    Dialogs.QueueModal([&, rounds](QObject* o) {
      auto* w = qobject_cast<Tfrm_sys_memo_subscribe*>(o);
      EXPECT_NE(w, nullptr);
      // Leaves with cancel in place of an ASSERT, which cannot be used in a lambda that returns
      // int.
      if (!w) return int(mrCancel);
      QTreeWidgetItem* root = w->tvSystems->topLevelItem(0);
      EXPECT_EQ(root->text(0), SU("系统名称"));
      QTreeWidgetItem* test = nullptr;
      for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0) == SU("测试系统")) test = root->child(i);
      EXPECT_NE(test, nullptr);
      if (!test) return int(mrCancel);
      // Choosing a system reads its nodes into the grid; a second choice must not read them again,
      // which would double the rows checked below.
      w->ChooseSystem(test);
      w->ChooseSystem(test);  // only filters again
      const TVelRecordsetPtr rows = w->DBGrid()->DataSet();
      // Two of the script's five nodes qualify. 全部 is a query and 待办 a reminder, whose class name
      // in lower case is accepted; the two date nodes ending in dots and the 按分类 node are left
      // out.
      EXPECT_EQ(rows->RecordCount(), 2);
      QStringList captions;
      for (int r = 0; r < rows->RecordCount(); ++r) captions << rows->TextAt(r, rows->FieldByName(SU("sCaption")));
      EXPECT_EQ(captions, (QStringList{SU("全部"), SU("待办")}));
      // No row is ticked, so the window asks for a selection and stores nothing.
      w->btn_okClick();
      EXPECT_EQ(Dialogs.Texts(), QStringList{SU("请选择需要进行订阅的记录")});
      Dialogs.Clear();
      // Ticks the rows through their selectcol field, as a click in the grid would.
      for (int r = 0; r < rows->RecordCount(); ++r) rows->SetCellValue(r, rows->FieldByName(SU("selectcol")), true);
      for (int i = 0; i < rounds; ++i) {
        // Every confirmation opens a session dialog, so one answer is queued per round, directly
        // before the click that needs it. A dialog of another kind is cancelled.
        Dialogs.QueueModal([](QObject* d) { return qobject_cast<Tfrm_sys_session*>(d) ? int(mrOk) : int(mrCancel); });
        w->btn_okClick();
      }
      // Leaving the window with cancel does not take back the memos, which were stored at each
      // confirmation.
      return int(mrCancel);
    });
    QVariant rec;
    action.Execute(rec);
  };
  subscribeWith(2);
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  // Subscribing twice inserts twice; each record reached the memo grid.
  EXPECT_EQ(Memos(SU("演示用户"), QString()), 4);
  // Two rounds with two ticked rows each give 2 x 2 = 4 appended records, matching the memos in
  // the table.
  EXPECT_EQ(grid.Appended.size(), 4);
  TVelRecordsetPtr memo = Conn().QueryNative(
      SU("SELECT sSystem, sFunction, sCaption, sContent, sAction FROM sys_memo WHERE hOwner = ? AND sKind = '' ORDER BY rid"),
      {SU("演示用户")});
  memo->First();
  EXPECT_EQ(memo->AsString(0), SU("测试系统"));
  EXPECT_EQ(memo->AsString(1), SU("测试系统-订阅测试"));
  EXPECT_EQ(memo->AsString(2), SU("全部"));
  // Here the content is the function name, a blank and the node's caption, unlike the reminder
  // window's group and caption; the action field holds the caption alone.
  EXPECT_EQ(memo->AsString(3), SU("测试系统-订阅测试 全部"));
  EXPECT_EQ(memo->AsString(4), SU("全部"));
  // The window stays with the action: the system is not read again.
  ASSERT_NE(action.Form(), nullptr);
  EXPECT_TRUE(action.Form()->LoadedSystems().contains(SU("测试系统")));
  QTreeWidgetItem* root = action.Form()->tvSystems->topLevelItem(0);
  // Choosing the root lifts the filter on a single system; the two rows read earlier are still
  // there.
  action.Form()->ChooseSystem(root);
  EXPECT_FALSE(action.Form()->DBGrid()->Filtered());
  EXPECT_EQ(action.Form()->DBGrid()->DataSet()->RecordCount(), 2);
}

// Stands inside the namespace because it has to name the fixture declared there.
VEL_INSTANTIATE_DB_TEST(ReminderWindowsTest);

}  // namespace ReminderWindows
