#include "DemoSuite.h"
#include "VelTestClock.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "core/VelClassRegistry.h"
#include "core/VelConfiguration.h"
#include "core/widgets/VelForm.h"
#include "runtime/VelFunction.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "runtime/widgets/VelFunctionForm.h"
#include "runtime/widgets/VelRecordsetModel.h"
#include "definitions/VelFunctionSchemaProvider.h"
#include "shell/widgets/App_Main_frm.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// A function window and a non-visual function for the catalogue of the tests.
class TTestFunctionForm : public TVelForm {
  Q_OBJECT
  VEL_CLASS(TTestFunctionForm, TVelForm)
public:
  using TVelForm::TVelForm;
  bool PerformInvokeRefresh() override {
    ++Refreshes;
    return true;
  }
  int Refreshes = 0;
};

class TTestFunction : public TVelFunction {
  VEL_CLASS(TTestFunction, TVelFunction)
public:
  void Execute() override { ++Runs; }
  static inline int Runs = 0;
};

TVelRecordsetPtr Catalogue() {
  auto rs = TVelRecordset::Create();
  for (const char* f : {"rid", "sFunction", "sClassName", "sCaption", "sSystem"})
    rs->AddField(QString::fromLatin1(f), QLatin1String(f) == QLatin1String("rid") ? TVelFieldType::ftInteger : TVelFieldType::ftWideString, 100);
  rs->AppendRecord({1, QStringLiteral("销售-订单"), QStringLiteral("TTestFunctionForm"), QStringLiteral("订单"), QStringLiteral("销售")});
  rs->AppendRecord({2, QStringLiteral("销售-发货"), QStringLiteral("ttestfunctionform"), QStringLiteral("发货"), QStringLiteral("销售")});
  rs->AppendRecord({3, QStringLiteral("系统管理-关于系统"), QStringLiteral("TTestFunctionForm"), QStringLiteral("关于"), QStringLiteral("系统管理")});
  rs->AppendRecord({4, QStringLiteral("工具-重算"), QStringLiteral("TTestFunction"), QStringLiteral("重算"), QStringLiteral("工具")});
  rs->AppendRecord({5, QStringLiteral("工具-未知"), QStringLiteral("TNoSuchClass"), QStringLiteral("未知"), QStringLiteral("工具")});
  return rs;
}

TVelRecordsetPtr DeployRows(const QList<QPair<QString, QString>>& rows) {
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("sName"), TVelFieldType::ftWideString, 255);
  rs->AddField(QStringLiteral("sFunction"), TVelFieldType::ftWideString, 100);
  for (const auto& [name, function] : rows) rs->AppendRecord({name, function});
  return rs;
}

QStringList Children(QTreeWidgetItem* node) {
  QStringList out;
  for (int i = 0; i < node->childCount(); ++i) out << node->child(i)->text(0);
  return out;
}

// The function manager on a catalogue and deploy list of the test's own.
class FunctionManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    VelClassRegistry().RegisterClass<TTestFunctionForm>();
    VelClassRegistry().RegisterClass<TTestFunction>();
    FObjects.SetFunctions(Catalogue());
    FObjects.SetDeploys(DeployRows({{QStringLiteral("销售\\订单管理\\订单"), QStringLiteral("销售-订单")},
                                    {QStringLiteral("采购\\订单管理\\采购订单"), QStringLiteral("销售-发货")},
                                    {QStringLiteral("工具\\重算"), QStringLiteral("工具-重算")},
                                    {QStringLiteral(" \\ "), QStringLiteral("x")}}));
    TVelParameters g;
    g.SetValue(QStringLiteral("产品信息.产品名称"), QStringLiteral("Velmor"));
    FManager = std::make_unique<TVelFunctionManager>(&FObjects);
    FManager->SetGlobalParamstr(g.Str());
    FHost.resize(600, 400);
    FManager->SetFormHost(&FHost);
    FManager->SetTabsContainer(&FTabs);
    FManager->SetFunctionTree(&FTree);
    FManager->Initialize();
  }
  TVelGlobalObjects FObjects;
  QWidget FHost, FTabs;
  QTreeWidget FTree;
  std::unique_ptr<TVelFunctionManager> FManager;
  TVelDialogRecorder FDialogs;
};

}  // namespace

TEST_F(FunctionManagerTest, TreeFollowsTheDeployList) {
  QTreeWidgetItem* root = FManager->RootNode();
  EXPECT_EQ(root->text(0), QStringLiteral("Velmor"));
  EXPECT_EQ(Children(root), (QStringList{QStringLiteral("销售"), QStringLiteral("采购"), QStringLiteral("工具")}));
  // Two middle nodes of the same name under different first parts.
  ASSERT_EQ(root->child(0)->childCount(), 1);
  ASSERT_EQ(root->child(1)->childCount(), 1);
  EXPECT_NE(root->child(0)->child(0), root->child(1)->child(0));
  EXPECT_EQ(FManager->NodeFunction(root->child(0)->child(0)->child(0)), QStringLiteral("销售-订单"));
  EXPECT_EQ(FManager->NodeFunction(root->child(0)), QString());
  // The root cannot be collapsed; a node with children cannot be selected.
  root->setExpanded(false);
  EXPECT_TRUE(root->isExpanded());
  FTree.setCurrentItem(root->child(2)->child(0));
  FTree.setCurrentItem(root->child(0));
  EXPECT_EQ(FTree.currentItem(), root->child(2)->child(0));
}

TEST_F(FunctionManagerTest, OpeningTwiceReusesTheWindowAndTabsFollow) {
  ASSERT_TRUE(FManager->Invoke(QStringLiteral("销售-订单")));
  ASSERT_TRUE(FManager->Invoke(QStringLiteral("销售-发货")));
  ASSERT_EQ(FManager->OpenedForms().size(), 2u);
  auto* first = static_cast<TTestFunctionForm*>(FManager->FindOpenedForm(1));
  EXPECT_EQ(first->windowTitle(), QStringLiteral("订单"));
  EXPECT_EQ(first->parentWidget(), &FHost);
  TVelParameters inFirst(first->GlobalParamstr());
  EXPECT_EQ(inFirst.GetValue(QStringLiteral("功能信息.功能名称")).toString(), QStringLiteral("销售-订单"));
  EXPECT_EQ(inFirst.GetValue(QStringLiteral("功能信息.显示名称")).toString(), QStringLiteral("销售\\订单管理\\订单"));

  TVelParameters nav;
  nav.SetValue(QStringLiteral("x"), 1);
  ASSERT_TRUE(FManager->Invoke(QStringLiteral("销售-订单"), nav.Str()));
  EXPECT_EQ(FManager->OpenedForms().size(), 2u);
  EXPECT_EQ(first->Refreshes, 1);
  EXPECT_TRUE(TVelParameters::IsParamstr(first->NavParamStr()));
  ASSERT_EQ(FManager->Tabs()->count(), 2);
  EXPECT_EQ(FManager->Tabs()->tabData(FManager->Tabs()->currentIndex()).toInt(), 1);

  // Closing the active window activates the one seen before it.
  ASSERT_TRUE(FManager->Invoke(QStringLiteral("系统管理-关于系统")));
  EXPECT_EQ(FManager->FindOpenedForm(3)->windowTitle(), QStringLiteral("关于系统"));  // no deploy row: after the last "-"
  delete FManager->FindOpenedForm(3);
  ASSERT_EQ(FManager->Tabs()->count(), 2);
  EXPECT_EQ(FManager->Tabs()->tabData(FManager->Tabs()->currentIndex()).toInt(), 1);

  FManager->CloseAll();
  EXPECT_TRUE(FManager->OpenedForms().empty());
  EXPECT_EQ(FManager->Tabs()->count(), 0);
  EXPECT_TRUE(FDialogs.Texts().isEmpty());
}

TEST_F(FunctionManagerTest, UnknownNamesClassesAndNonVisualFunctions) {
  EXPECT_FALSE(FManager->Invoke(QString()));
  EXPECT_FALSE(FManager->Invoke(QStringLiteral("不存在")));
  EXPECT_FALSE(FManager->Invoke(QStringLiteral("工具-未知")));
  EXPECT_EQ(FDialogs.Texts(), (QStringList{QStringLiteral("系统中不存在功能“不存在”"), QStringLiteral("无法找到指定的类：TNoSuchClass")}));
  const int before = TTestFunction::Runs;
  EXPECT_TRUE(FManager->Invoke(QStringLiteral("工具-重算")));
  EXPECT_EQ(TTestFunction::Runs, before + 1);
  EXPECT_TRUE(FManager->OpenedForms().empty());
}

// ---------------------------------------------------------------------------
// The main window on the demo suite.

namespace {
class MainFormTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(FSuite.IsValid()) << "the staged demo suite is missing (VELMOR_STAGE_DIR)"; }
  std::unique_ptr<Tfrm_App_Main> Open(const QVariant& global) {
    auto config = std::make_unique<TVelConfigurationManager>(FSuite.Run() + QStringLiteral("velmor-desktop.txt"));
    auto f = std::make_unique<Tfrm_App_Main>(std::move(config));
    f->SetGlobalParamstr(global);
    f->FormInit();
    return f;
  }
  TVelDemoSuite FSuite;
  TVelDialogRecorder FDialogs;
};
}  // namespace

TEST_F(MainFormTest, LogsOnShowsTheTreeAndLogsOff) {
  TVelFixedClock clock(2024, 2, 29);
  const QVariant global = FSuite.LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  ASSERT_TRUE(global.isValid());
  auto f = Open(global);
  TVelParameters g(f->GlobalParamstr());
  EXPECT_EQ(g.GetValue(QStringLiteral("时间信息.本月结束")).toString(), QStringLiteral("2024-02-29"));
  EXPECT_TRUE(f->windowTitle().startsWith(g.GetValue(QStringLiteral("产品信息.产品名称")).toString() + QStringLiteral(" - ")));
  EXPECT_EQ(f->StatusPanels[1]->text(), QStringLiteral("账套:试用帐套"));
  EXPECT_EQ(f->StatusPanels[3]->text(), QStringLiteral("日期:2024-02-29"));

  QTreeWidgetItem* root = f->tvFunctions->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), g.GetValue(QStringLiteral("产品信息.产品名称")).toString());
  ASSERT_GE(root->childCount(), 1);
  EXPECT_EQ(root->child(0)->text(0), QStringLiteral("系统管理"));
  EXPECT_GE(root->child(0)->childCount(), 1);
  EXPECT_FALSE(f->FunctionManager()->NodeFunction(root->child(0)->child(0)).isEmpty());

  // "No" to the question keeps the window; "Yes" logs off.
  FDialogs.QueueAnswer(mrNo);
  EXPECT_FALSE(f->CloseSession(true));
  EXPECT_EQ(FDialogs.Messages().back().Text, QStringLiteral("是否确定需要退出") + g.GetValue(QStringLiteral("产品信息.产品名称")).toString() + QStringLiteral("？"));
  FDialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(f->CloseSession(true));
  EXPECT_EQ(f->rstno >= 0, true);
  EXPECT_TRUE(QFile::exists(FSuite.Run() + QStringLiteral("velmor-desktop.txt")));
}

TEST_F(MainFormTest, LogoutSendsFaceTrendsAndConfiguration) {
  const QVariant global = FSuite.LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  ASSERT_TRUE(global.isValid());
  TVelTestFakeServer fake;  // from here on the calls are recorded
  auto f = Open(global);
  f->Configuration()->UserInfo().Face = QStringLiteral("face.png");
  f->Configuration()->UserInfo().Trends = QStringLiteral("心情不错");
  ASSERT_TRUE(f->CloseSession(false));
  const TVelFakeCall last = fake.LastCall();
  EXPECT_EQ(last.Method, QStringLiteral("Logout"));
  TVelParameters s(last.Session);
  EXPECT_EQ(s.GetValue(QStringLiteral("sFace")).toString(), QStringLiteral("face.png"));
  EXPECT_EQ(s.GetValue(QStringLiteral("sTrends")).toString(), QStringLiteral("心情不错"));
  EXPECT_TRUE(s.GetValue(QStringLiteral("sConfig")).toString().contains(QStringLiteral("Application")));
}

// The staged demo suite holds the function's script: it opens as it
// ships, nobody uploads it first.
TEST_F(MainFormTest, OpensTheShippedDemoFunctionWithItsSchemaBuiltOnce) {
  const QVariant admin = FSuite.LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  ASSERT_TRUE(admin.isValid());
  auto f = Open(admin);
  TVelFunctionManager* m = f->FunctionManager();
  ASSERT_TRUE(m->Invoke(QStringLiteral("业务期间"))) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(m->OpenedForms().size(), 1u);
  auto* window = dynamic_cast<Tfrm_sys_maintain*>(m->OpenedForms().front());
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->FunctionSchema(), nullptr);
  EXPECT_EQ(VelGlobalObjects()->FunctionSchemaProvider().Count(), 1);
  EXPECT_EQ(window->Model()->rowCount(), 12);  // the demo suite's business periods
  // Opened again: the same window, the schema not built a second time.
  ASSERT_TRUE(m->Invoke(QStringLiteral("业务期间")));
  EXPECT_EQ(m->OpenedForms().size(), 1u);
  EXPECT_EQ(VelGlobalObjects()->FunctionSchemaProvider().Count(), 1);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
  FDialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(f->CloseSession(true));
}

// What a newcomer does: log on, find 业务期间 under 系统管理 in the tree,
// double-click it and see the periods. The demo user reaches it through
// its grant, the administrator through its level.
TEST_F(MainFormTest, DoubleClickingTheTreeNodeShowsTheDemoPeriods) {
  const struct {
    const char* code;
    const char* password;
  } users[] = {{"Admin", "admin1"}, {"demo", "demo01"}};
  for (const auto& u : users) {
    SCOPED_TRACE(u.code);
    FDialogs.Clear();
    const QVariant global = FSuite.LogOn(QString::fromUtf8(u.code), QString::fromUtf8(u.password));
    ASSERT_TRUE(global.isValid());
    auto f = Open(global);
    f->resize(1000, 700);
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));

    QTreeWidgetItem* root = f->tvFunctions->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    QTreeWidgetItem* system = nullptr;
    for (int i = 0; i < root->childCount() && !system; ++i)
      if (root->child(i)->text(0) == QStringLiteral("系统管理")) system = root->child(i);
    ASSERT_NE(system, nullptr);
    system->setExpanded(true);
    QTreeWidgetItem* periods = nullptr;
    for (int i = 0; i < system->childCount() && !periods; ++i)
      if (system->child(i)->text(0) == QStringLiteral("业务期间")) periods = system->child(i);
    ASSERT_NE(periods, nullptr);
    f->tvFunctions->scrollToItem(periods);
    const QRect rect = f->tvFunctions->visualItemRect(periods);
    ASSERT_TRUE(rect.isValid());
    QTest::mouseClick(f->tvFunctions->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(f->tvFunctions->viewport(), Qt::LeftButton, {}, rect.center());

    TVelFunctionManager* m = f->FunctionManager();
    ASSERT_EQ(m->OpenedForms().size(), 1u) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
    auto* window = dynamic_cast<Tfrm_sys_maintain*>(m->OpenedForms().front());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("业务期间"));
    EXPECT_EQ(m->Tabs()->tabText(m->Tabs()->currentIndex()), QStringLiteral("业务期间"));
    // The twelve periods of the demo year, first and last as seeded.
    TVelRecordsetModel* model = window->Model();
    ASSERT_EQ(model->rowCount(), 12);
    QStringList first, last;
    for (int c = 0; c < model->columnCount(); ++c) {
      first << model->data(model->index(0, c), Qt::DisplayRole).toString();
      last << model->data(model->index(11, c), Qt::DisplayRole).toString();
    }
    EXPECT_TRUE(first.contains(QStringLiteral("2026年01期"))) << first.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral("2026年12期"))) << last.join(QLatin1Char('|')).toStdString();
    // The columns the user sees: the design's elements with their captions
    // in their order, the system columns out of sight.
    QStringList seen;
    QHeaderView* header = window->Grid()->horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
      const int column = header->logicalIndex(v);
      if (!header->isSectionHidden(column)) seen << model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("年度"), QStringLiteral("期间"), QStringLiteral("期间名称"), QStringLiteral("开始日期"),
                                 QStringLiteral("结束日期"), QStringLiteral("说明")}));
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
    FDialogs.QueueAnswer(mrYes);
    EXPECT_TRUE(f->CloseSession(true));
  }
}

#include "MainFormTest.moc"
