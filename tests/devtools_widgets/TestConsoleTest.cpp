// The test console 系统测试 offscreen on the demo suite of each engine: the
// tree of systems and categories, the rows a ticked tree gives, the popup,
// a run through the tester with progress, counters and stored results, the
// result filter, stopping, and a result the server refuses.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "definitions/VelScript.h"
#include "devtools/VelTestRegistry.h"
#include "devtools/VelTester.h"
#include "devtools/widgets/VelActionTest.h"
#include "devtools/widgets/sys_test_config_frm.h"
#include "devtools/widgets/sys_test_console_frm.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QMenu>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace TestConsole {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// A layout test that reports one line of each result, with progress.
class TFakeTest : public TVelBaseTest {
  VEL_TEST_CLASS(TFakeTest)
public:
  // While this is null, Test reports its results but reads no progress back, so only the progress
  // test has to set it. The three statics outlive a test, which is why SetUp resets them.
  static inline Tfrm_sys_test_console* Console = nullptr;
  // Has an effect only together with Console, because Test presses Stop on that console.
  static inline bool Stop = false;
  static inline QStringList Seen;  // the current row's progress after DoProgress
  // Ties the class to the 布局设计 nodes, the ones whose NodeKind is tkDeploy; that is why the runs
  // below tick just those nodes.
  TVelTestKind GetTestKind() const override { return tkDeploy; }
  QString GetTestName() const override { return QStringLiteral("假测试"); }
  // Reports exactly one line of each of the four kinds per object. The counts below rest on that:
  // two objects give 8 stored results and a 1 in each counter.
  void Test(const QString& Object) override {
    DoProgress(U("读"), 3, 8);
    if (Console) {
      // The console's own recordset, standing at the object under test. RecNo counts from 1 and
      // TextAt from 0, hence the - 1.
      const TVelRecordsetPtr& rows = Console->TestObjects();
      Seen << rows->TextAt(rows->RecNo() - 1, rows->FieldIndex(QStringLiteral("sProgress")));
      // The first text was read before this call because the new progress replaces it in the row.
      DoProgress(U("读"));
      Seen << rows->TextAt(rows->RecNo() - 1, rows->FieldIndex(QStringLiteral("sProgress")));
    }
    ReportError(U("项目"), U("内容"), U("原因"));
    ReportWarning(U("项目"), U("内容"), U("警"));
    ReportHint(U("项目"), U("内容"), U("提"));
    ReportSuccess(Object);
    // Stop is pressed from inside the running object, after its four lines, so the object itself
    // still ends as 测试完成 and only the later ones are left out.
    if (Console && Stop) Console->btnStopClick();
  }
};

class TestConsoleTest : public TVelDemoSuiteTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // asked for here before the logon uses the server.
    if (IsSkipped() || HasFatalFailure()) return;
    TVelParameters g(LogOn(U("Admin"), U("admin1")));
    ASSERT_GT(g.Count(), 0);
    TVelScriptManager scripts;
    // The upload works under the logged-on user's parameters, so it can only follow the logon.
    scripts.SetGlobalParamstr(g.Str());
    for (const char* name : {"功能设计-系统设计-系统测试.txt", "功能设计-系统设计-系统测试-测试对象.txt", "功能设计-系统设计-系统测试-测试结果.txt"})
      scripts.UploadFile(SourceDir() + U("/data/Script/") + U(name));
    // Upload problems are noticed through the recorded dialogs; a script that was not stored would
    // otherwise show up later as a form that fails to build.
    ASSERT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
    // Function and account are added after the upload, so only the forms opened with Admin see
    // them.
    g.SetValue(U("功能信息.功能名称"), U("系统设计-系统测试"));
    g.SetValue(U("帐套信息.帐套名称"), U("试用帐套"));
    Admin = g.Str();
    // The registry is emptied first and the fake class put in ahead of the built-in ones; the
    // config dialog test expects eleven classes with the fake one selected first.
    ClearTestClassesForTest();
    RegisterTestClass<TFakeTest>();
    RegisterTestClasses();
    TFakeTest::Console = nullptr;
    TFakeTest::Stop = false;
    TFakeTest::Seen.clear();
  }
  void TearDown() override {
    // Hook and registry are set through free functions and would carry over into the next test if
    // they were not cleared.
    SetVelTestConfigDialogHook({});
    ClearTestClassesForTest();
    TVelDemoSuiteTest::TearDown();
  }
  // The parameters have to be in place before FormInit, which builds the tree from them: a level 5
  // user gets no 系统管理 node.
  std::unique_ptr<Tfrm_sys_test_console> Open(const QVariant& Global) {
    auto form = std::make_unique<Tfrm_sys_test_console>();
    form->SetGlobalParamstr(Global);
    form->FormInit();
    return form;
  }
  // Finds a node by its shown text; without a category it is the system's root. A missing node
  // gives null, which the hidden-system check relies on.
  static QTreeWidgetItem* Node(Tfrm_sys_test_console& Form, const QString& System, const QString& Category = QString()) {
    for (int r = 0; r < Form.tvItems->topLevelItemCount(); ++r) {
      QTreeWidgetItem* root = Form.tvItems->topLevelItem(r);
      if (root->text(0) != System) continue;
      if (Category.isEmpty()) return root;
      for (int c = 0; c < root->childCount(); ++c)
        if (root->child(c)->text(0) == Category) return root->child(c);
    }
    return nullptr;
  }
  static QStringList Column(const TVelRecordsetPtr& Rs, const char* Field) {
    QStringList values;
    const int f = Rs->FieldIndex(QString::fromLatin1(Field));
    // The test of f sits in the loop condition, so an unknown field name gives an empty list and
    // the comparison fails, with no read at a negative index.
    for (int i = 0; f >= 0 && i < Rs->RecordCount(); ++i) values << Rs->TextAt(i, f);
    return values;
  }
  // The tester's dialog chooses these classes.
  static void Choose(const QStringList& Classes) {
    // The list is captured by copy because the hook runs later, inside btnStartClick, when the
    // caller's temporary list is gone.
    SetVelTestConfigDialogHook([Classes](const QVariant&, QStringList& Selected) {
      Selected = Classes;
      return true;
    });
  }

  int Value(const QString& Sql) { return Conn().QueryValue(Sql).toInt(); }

  QVariant Admin;
  TVelDialogRecorder Dialogs;
};

TEST_P(TestConsoleTest, TreeOfSystemsAndCategories) {
  auto form = Open(Admin);
  ASSERT_NE(Node(*form, U("销售管理")), nullptr);
  EXPECT_NE(Node(*form, U("系统管理")), nullptr);
  QTreeWidgetItem* functions = Node(*form, U("销售管理"), U("功能设计"));
  ASSERT_NE(functions, nullptr);
  ASSERT_EQ(functions->childCount(), 1);
  // A category not yet expanded holds this single placeholder, so the tree can be expanded without
  // loading the functions up front.
  EXPECT_EQ(functions->child(0)->text(0), U("__dummy__"));
  EXPECT_EQ(form->NodeKind(functions), int(tkFunction));
  EXPECT_EQ(form->NodeKind(Node(*form, U("销售管理"), U("布局设计"))), int(tkDeploy));
  // Below level 6 the system functions are hidden.
  TVelParameters low(Admin);
  low.SetValue(U("用户信息.用户级别"), 5);
  auto lower = Open(low.Str());
  EXPECT_EQ(Node(*lower, U("系统管理")), nullptr);
  EXPECT_NE(Node(*lower, U("销售管理")), nullptr);
}

TEST_P(TestConsoleTest, TickedNodesBecomeProgressRows) {
  auto form = Open(Admin);
  // An unexpanded 功能设计, ticked: expanded at collection, every child a row.
  Node(*form, U("销售管理"), U("功能设计"))->setCheckState(0, Qt::Checked);
  // 数据设计 expanded and one child ticked: partly ticked, that child only.
  QTreeWidgetItem* datas = Node(*form, U("销售管理"), U("数据设计"));
  // Expanded by hand, since before that the only child would be the placeholder and there would be
  // no real object to tick.
  form->ExpandNode(datas);
  ASSERT_GT(datas->childCount(), 1);
  datas->child(0)->setCheckState(0, Qt::Checked);
  EXPECT_EQ(datas->checkState(0), Qt::PartiallyChecked);
  Node(*form, U("销售管理"), U("业务导航"))->setCheckState(0, Qt::Checked);
  form->CollectTestObjects();
  const TVelRecordsetPtr& rows = form->TestObjects();
  const int functions = Value(U("SELECT COUNT(*) FROM sys_function WHERE sSystem = '销售管理'"));
  // One row for 业务导航, one for the ticked child of 数据设计, and one for each function of 销售管理.
  ASSERT_EQ(rows->RecordCount(), 1 + 1 + functions);
  const QStringList kinds = Column(rows, "sTestKind");
  // Rows do not follow the order of ticking: 业务导航 was ticked last and comes first, the data row is
  // second, and the functions ticked first come after them.
  EXPECT_EQ(kinds.first(), U("导航测试"));
  EXPECT_EQ(kinds.count(U("数据测试")), 1);
  EXPECT_EQ(kinds.count(U("功能测试")), functions);
  EXPECT_EQ(Column(rows, "sTestObject")[1], datas->child(0)->text(0));
  EXPECT_EQ(Column(rows, "sStatus").count(U("等待测试")), rows->RecordCount());
  EXPECT_EQ(form->grdTestObject()->DBGrid()->_Row(), 1);
}

TEST_P(TestConsoleTest, PopupTogglesACategoryUnderAllSystems) {
  auto form = Open(Admin);
  QAction* navigation = nullptr;
  for (QAction* a : form->pmTreeView->actions())
    if (a->text() == U("业务导航")) navigation = a;
  ASSERT_NE(navigation, nullptr);
  // Called directly, as no menu is opened here. It sets the check marks from the tree, so it has
  // to run again after the tree has changed.
  form->pmTreeViewPopup();
  EXPECT_FALSE(navigation->isChecked());
  navigation->trigger();
  for (const char* system : {"销售管理", "系统管理"}) EXPECT_EQ(Node(*form, U(system), U("业务导航"))->checkState(0), Qt::Checked) << system;
  form->pmTreeViewPopup();
  EXPECT_TRUE(navigation->isChecked());
  // With the entry checked, the same action takes the ticks away again under both systems.
  navigation->trigger();
  for (const char* system : {"销售管理", "系统管理"}) EXPECT_EQ(Node(*form, U(system), U("业务导航"))->checkState(0), Qt::Unchecked);
}

TEST_P(TestConsoleTest, ARunStoresEveryLineAndCountsIt) {
  auto form = Open(Admin);
  Node(*form, U("销售管理"), U("布局设计"))->setCheckState(0, Qt::Checked);
  Node(*form, U("采购管理"), U("布局设计"))->setCheckState(0, Qt::Checked);
  Choose({U("TFakeTest")});
  // Returns only when the run is over, so the rows and the stored results can be read straight
  // after it.
  form->btnStartClick();
  const TVelRecordsetPtr& rows = form->TestObjects();
  ASSERT_EQ(rows->RecordCount(), 2);
  EXPECT_EQ(Column(rows, "sStatus"), (QStringList{U("测试完成"), U("测试完成")}));
  EXPECT_EQ(Column(rows, "sProgress"), (QStringList{QString(), QString()}));  // the tester's last, empty progress
  for (const char* counter : {"iSuccessCount", "iErrorCount", "iWarningCount", "iHintCount"})
    EXPECT_EQ(Column(rows, counter), (QStringList{U("1"), U("1")})) << counter;
  EXPECT_EQ(Value(U("SELECT COUNT(*) FROM sys_test_result")), 8);
  // A layout test has the system itself as its object, so sSystem and sTestObject are equal. The
  // full condition must match one row, the single error line of 采购管理.
  EXPECT_EQ(Value(U("SELECT COUNT(*) FROM sys_test_result WHERE sSystem = '采购管理' AND sKind = '布局测试' AND sTestObject = '采购管理' "
                    "AND sTestName = '假测试' AND sTestMethod = '自动' AND sTestItem = '项目' AND sTestContent = '内容' "
                    "AND sTestResult = '错误' AND sErrorMessage = '原因' AND sPerson = '系统管理员'")),
            1);
  TVelDBGridEh* results = form->grdTestResult()->DBGrid();
  EXPECT_EQ(results->_RowCount(), 8);
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();

  // The filter: one box, all, none.
  struct TCase {
    bool success, error, warning, hint;
    QString filter;
    int shown;
  } cases[] = {
      {false, true, false, false, U("sys_test_result_sTestResult = '错误'"), 2},
      {true, true, true, true, QString(), 8},
      {false, false, false, false, QString(), 8},
      {true, false, true, false, U("sys_test_result_sTestResult = '成功' OR sys_test_result_sTestResult = '警告'"), 4},
  };
  // The 8 results hold 2 of each kind: one box shows 2, two boxes show 4. All boxes and no box
  // both give an empty filter and all 8 rows.
  for (const TCase& c : cases) {
    form->chkShowSuccess->setChecked(c.success);
    form->chkShowError->setChecked(c.error);
    form->chkShowWarning->setChecked(c.warning);
    form->chkShowHint->setChecked(c.hint);
    form->ApplyResultFilter();
    EXPECT_EQ(form->ResultFilter(), c.filter);
    EXPECT_EQ(results->_RowCount(), c.shown) << c.filter.toStdString();
  }
  // The coloured panel beside the check box serves as the legend for the result rows, so both must
  // have the same colour.
  EXPECT_EQ(form->ResultColor(trError), form->spError->palette().color(QPalette::Window));
}

TEST_P(TestConsoleTest, ProgressTextAndStopping) {
  auto form = Open(Admin);
  for (const char* system : {"销售管理", "采购管理", "库存管理"}) Node(*form, U(system), U("布局设计"))->setCheckState(0, Qt::Checked);
  Choose({U("TFakeTest")});
  TFakeTest::Console = form.get();
  TFakeTest::Stop = true;
  form->btnStartClick();
  const TVelRecordsetPtr& rows = form->TestObjects();
  ASSERT_EQ(rows->RecordCount(), 3);
  // Stopping works between objects: the first one is finished, the other two keep the status they
  // were collected with.
  EXPECT_EQ(Column(rows, "sStatus"), (QStringList{U("测试完成"), U("等待测试"), U("等待测试")}));
  // The progress text: with a maximum, and without one.
  EXPECT_EQ(TFakeTest::Seen, (QStringList{U("读 (3 / 8)"), U("读")}));
  EXPECT_TRUE(form->btnStart->isEnabled());
  EXPECT_FALSE(form->btnStop->isEnabled());
}

TEST_P(TestConsoleTest, ARefusedResultMarksTheObjectFailed) {
  auto form = Open(Admin);
  Node(*form, U("销售管理"), U("布局设计"))->setCheckState(0, Qt::Checked);
  Node(*form, U("采购管理"), U("布局设计"))->setCheckState(0, Qt::Checked);
  // Dropped after the form is open, so that the first thing to fail is the storing of a result
  // during the run.
  Conn().ExecuteNative(U("DROP TABLE sys_test_result"));
  Choose({U("TFakeTest"), U("TVelDeployTest")});
  form->btnStartClick();
  const TVelRecordsetPtr& rows = form->TestObjects();
  ASSERT_EQ(rows->RecordCount(), 2);
  EXPECT_EQ(Column(rows, "sStatus"), (QStringList{U("测试异常"), U("测试异常")}));
  // On a failure the progress column keeps the error text, where a finished run leaves it empty.
  for (const QString& p : Column(rows, "sProgress")) EXPECT_TRUE(p.startsWith(U("测试平台发生错误："))) << p.toStdString();
  // Every line is counted; the refusal stops the object's further classes
  // (the layout test would add a second success).
  EXPECT_EQ(Column(rows, "iErrorCount"), (QStringList{U("1"), U("1")}));
  EXPECT_EQ(Column(rows, "iSuccessCount"), (QStringList{U("1"), U("1")}));
}

TEST_P(TestConsoleTest, TheConfigDialogListsTheClassesByKind) {
  Tfrm_sys_test_config dialog;
  dialog.SetGlobalParamstr(Admin);
  dialog.FormInit();
  ASSERT_EQ(dialog.lvItems->topLevelItemCount(), 11);  // the fake class and the ten built in
  EXPECT_EQ(dialog.lvItems->topLevelItem(0)->text(1), U("布局测试"));
  EXPECT_EQ(dialog.SelectedItems().first(), U("TFakeTest"));
  // A click on the first column's title clears the selection if there is one; the second click,
  // with nothing selected, takes all eleven.
  dialog.lvItemsColumnClick(0);
  EXPECT_TRUE(dialog.SelectedItems().isEmpty());
  dialog.btnOKClick();
  // Equality with a single text also shows that filling and clicking the list raised no other
  // message.
  EXPECT_EQ(Dialogs.Texts(), QStringList{U("请选择需要进行测试的项目")});
  dialog.lvItemsColumnClick(0);
  EXPECT_EQ(dialog.SelectedItems().size(), 11);
}

VEL_INSTANTIATE_DB_TEST(TestConsoleTest);

}  // namespace TestConsole
