#include "DemoSuite.h"
#include "VelTestFolders.h"
#include "MainWindowDriver.h"
#include "VelTestClock.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "core/VelClassRegistry.h"
#include "core/VelConfiguration.h"
#include "core/cio_sys_data.h"
#include "core/widgets/VelForm.h"
#include "runtime/VelFunction.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "VelTestMaintain.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "editors/widgets/VelDBGrid.h"
#include "definitions/VelFunctionSchemaProvider.h"
#include "platform/ado/VelConnection.h"
#include "shell/widgets/App_Main_frm.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QTextBrowser>
#include <QHeaderView>
#include <QWindow>
#include <QLabel>
#include <QTableView>
#include <QStatusBar>
#include <QSystemTrayIcon>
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

// InvokeModal: an unknown name gives the message and opens nothing; a
// known one runs its window modally with the invoke values, outside the
// tabs.
TEST_F(FunctionManagerTest, AFunctionOpensModallyWithItsInvokeValues) {
  EXPECT_FALSE(FManager->InvokeModal(QStringLiteral("没有这个功能")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{QStringLiteral("系统中不存在功能“没有这个功能”")});
  EXPECT_EQ(FDialogs.ModalCount(), 0);
  QString refId, title;
  FDialogs.QueueModal([&](QObject* o) {
    auto* f = qobject_cast<TVelForm*>(o);
    if (!f) return int(mrCancel);
    refId = TVelParameters(f->NavParamStr()).GetValue(QStringLiteral("功能调用.RefId")).toString();
    title = f->windowTitle();
    return int(mrCancel);
  });
  TVelParameters invoke;
  invoke.SetValue(QStringLiteral("功能调用.RefId"), 42);
  EXPECT_TRUE(FManager->InvokeModal(QStringLiteral("销售-订单"), invoke.Str()));
  EXPECT_EQ(refId, QStringLiteral("42"));
  EXPECT_FALSE(title.isEmpty());
  EXPECT_TRUE(FManager->OpenedForms().empty());
  EXPECT_EQ(FManager->Tabs()->count(), 0);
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
// The business periods of a staged demo suite: the listed year and the
// months generated ahead of the day it was made.
int MainFormDemoPeriodCount(const TVelDemoSuite& suite) {
  auto db = TVelConnection::Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + suite.Run() +
                                 QStringLiteral("Account/试用帐套/Velmor_试用帐套.mdb"));
  return db->QueryValue(QStringLiteral("SELECT COUNT(*) FROM sys_period")).toInt();
}

class MainFormTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(FSuite.IsValid()) << "the staged demo suite is missing (VELMOR_STAGE_DIR)"; }
  std::unique_ptr<Tfrm_App_Main> Open(const QVariant& global) { return OpenMainWindow(FSuite, global); }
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

TEST_F(MainFormTest, TrayMenuAndTheHiddenToolPanel) {
  const QVariant global = FSuite.LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  ASSERT_TRUE(global.isValid());
  auto f = Open(global);
  ASSERT_NE(f->pm_tray, nullptr);
  QStringList entries;
  for (QAction* a : f->pm_tray->actions())
    if (!a->isSeparator()) entries << a->text();
  EXPECT_EQ(entries, (QStringList{QStringLiteral("显示主窗口"), QStringLiteral("修改密码"), QStringLiteral("个人设置"),
                                  QStringLiteral("退出")}));
  // The offscreen desktop has no tray: no icon, and no complaint.
  EXPECT_EQ(f->RzTrayIcon1 != nullptr, QSystemTrayIcon::isSystemTrayAvailable());
  if (f->RzTrayIcon1) {
    EXPECT_FALSE(f->RzTrayIcon1->isVisible());
  }
  EXPECT_TRUE(FDialogs.Messages().empty());

  // "显示主窗口" brings a minimised window back; "退出" asks as closing does.
  f->showMinimized();
  f->pm_tray->actions().first()->trigger();
  EXPECT_FALSE(f->isMinimized());
  FDialogs.QueueAnswer(mrNo);
  f->pm_tray->actions().last()->trigger();
  EXPECT_TRUE(f->isVisible()) << "answered no: the window stays";
  EXPECT_TRUE(FDialogs.Messages().back().Text.startsWith(QStringLiteral("是否确定需要退出")));

  ASSERT_NE(f->pnl_toolbar, nullptr);
  EXPECT_FALSE(f->pnl_toolbar->isVisible());
  EXPECT_EQ(f->pnl_toolbar->height(), 36);
  for (const char* part : {"pnl_toolbar_top", "pnl_toolbar_body", "pnl_toolbar_button", "tb_tools", "pnl_remind"})
    EXPECT_NE(f->pnl_toolbar->findChild<QWidget*>(QString::fromLatin1(part)), nullptr) << part;
  EXPECT_EQ(f->pnl_remind->width(), 129);
  FDialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(f->CloseSession(true));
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
  WaitForFirstQuery(*window);
  EXPECT_EQ(VelGlobalObjects()->FunctionSchemaProvider().Count(), 1);
  EXPECT_EQ(window->Grid()->Model()->rowCount(), MainFormDemoPeriodCount(FSuite));  // the demo suite's business periods
  // Opened again: the same window, the schema not built a second time.
  ASSERT_TRUE(m->Invoke(QStringLiteral("业务期间")));
  EXPECT_EQ(m->OpenedForms().size(), 1u);
  EXPECT_EQ(VelGlobalObjects()->FunctionSchemaProvider().Count(), 1);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
  FDialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(f->CloseSession(true));
}

namespace {

// The captions of the data columns the user sees, in the order shown (the
// schema grid's check and row-number columns left out).
QStringList SeenHeaders(Tfrm_sys_maintain& window) {
  QStringList seen;
  QHeaderView* header = window.Grid()->View()->horizontalHeader();
  for (int v = 0; v < header->count(); ++v) {
    const int column = header->logicalIndex(v);
    if (!header->isSectionHidden(column) && !window.DBGrid()->IsFixedColumn(column)) seen << window.Grid()->Model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  }
  return seen;
}

// The shown cells of each data column of each row, joined by "|" in the order shown.
QStringList SeenRows(Tfrm_sys_maintain& window) {
  QStringList rows;
  QHeaderView* header = window.Grid()->View()->horizontalHeader();
  TVelGridModel* model = window.Grid()->Model();
  for (int r = 0; r < model->rowCount(); ++r) {
    QStringList cells;
    for (int v = 0; v < header->count(); ++v) {
      const int column = header->logicalIndex(v);
      if (!header->isSectionHidden(column) && !window.DBGrid()->IsFixedColumn(column))
        cells << model->data(model->index(r, column), Qt::DisplayRole).toString();
    }
    rows << cells.join(QLatin1Char('|'));
  }
  return rows;
}

// The width of the shown column of that caption (-1 when not shown).
int ShownWidth(Tfrm_sys_maintain& window, const QString& caption) {
  for (int c = 0; c < window.Grid()->Model()->columnCount(); ++c)
    if (!window.Grid()->View()->isColumnHidden(c) && window.Grid()->Model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == caption)
      return window.Grid()->View()->columnWidth(c);
  return -1;
}

// Double-clicks the function's node under 系统管理: the one window then
// open, a maintain window titled and tabbed as the function (null, with
// the failure recorded, when that is not so).
Tfrm_sys_maintain* OpenFromTree(Tfrm_App_Main& f, const QString& function, const TVelDialogRecorder& dialogs) {
  QTreeWidgetItem* node = SystemNode(f, function);
  EXPECT_NE(node, nullptr);
  if (!node) return nullptr;
  DoubleClickNode(f, node);
  TVelFunctionManager* m = f.FunctionManager();
  EXPECT_EQ(m->OpenedForms().size(), 1u) << dialogs.Texts().join(QLatin1Char('|')).toStdString();
  if (m->OpenedForms().size() != 1) return nullptr;
  auto* window = dynamic_cast<Tfrm_sys_maintain*>(m->OpenedForms().front());
  EXPECT_NE(window, nullptr);
  if (!window) return nullptr;
  EXPECT_TRUE(window->isVisible());
  WaitForFirstQuery(*window);
  EXPECT_EQ(window->windowTitle(), function);
  EXPECT_EQ(m->Tabs()->tabText(m->Tabs()->currentIndex()), function);
  return window;
}

}  // namespace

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

    Tfrm_sys_maintain* window = OpenFromTree(*f, QStringLiteral("业务期间"), FDialogs);
    ASSERT_NE(window, nullptr);
    // Every period of the demo: the twelve listed ones first, first and
    // last as seeded, then the months generated ahead of the build day.
    TVelGridModel* model = window->Grid()->Model();
    ASSERT_GE(model->rowCount(), 12 + 12);
    QStringList first, last;
    for (int c = 0; c < model->columnCount(); ++c) {
      first << model->data(model->index(0, c), Qt::DisplayRole).toString();
      last << model->data(model->index(11, c), Qt::DisplayRole).toString();
    }
    EXPECT_TRUE(first.contains(QStringLiteral("2026年01期"))) << first.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral("2026年12期"))) << last.join(QLatin1Char('|')).toStdString();
    // The columns the user sees: the design's elements with their captions
    // in their order, the system columns out of sight.
    EXPECT_EQ(SeenHeaders(*window), (QStringList{QStringLiteral("年度"), QStringLiteral("期间"), QStringLiteral("期间名称"),
                                                 QStringLiteral("开始日期"), QStringLiteral("结束日期"), QStringLiteral("说明")}));
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
    FDialogs.QueueAnswer(mrYes);
    EXPECT_TRUE(f->CloseSession(true));
  }
}

namespace {

// A system function as the administrator sees it from the tree: its
// columns, the width of one of them, and rows it must show (cells of the
// shown columns joined by "|").
struct TSystemFunctionCase {
  const char* function;
  QStringList headers;
  const char* widthOf;
  int width;
  QStringList demoRows;      // in the demo suite
  QStringList templateRows;  // in a new suite made from the template
};

QList<TSystemFunctionCase> SystemFunctionCases() {
  const QString admin = QStringLiteral("Admin|系统管理员|6|信息部|系统管理员|||||||是|");
  return {
      {"用户管理",
       {QStringLiteral("登录名称"), QStringLiteral("用户姓名"), QStringLiteral("用户级别"), QStringLiteral("部门"), QStringLiteral("岗位"),
        QStringLiteral("用户层级"), QStringLiteral("机构层级"), QStringLiteral("手机"), QStringLiteral("电话"), QStringLiteral("传真"),
        QStringLiteral("电子邮箱"), QStringLiteral("启用"), QStringLiteral("说明")},
       "电子邮箱",
       150,
       {admin, QStringLiteral("demo|演示用户|1|销售部|业务员|||13800000000|||demo@example.com|是|演示用的业务员帐号")},
       {admin}},
      {"系统参数",
       {QStringLiteral("参数分类"), QStringLiteral("参数名称"), QStringLiteral("参数值"), QStringLiteral("参数类型"), QStringLiteral("说明")},
       "参数值",
       260,
       {QStringLiteral("用户单位|中文名称|演示商贸有限公司|参数|"), QStringLiteral("系统管理|服务器地址|127.0.0.1|参数|聊天服务器的地址"),
        QStringLiteral("产品信息|产品代码|Velmor|内部|")},
       {QStringLiteral("用户单位|中文名称||参数|"), QStringLiteral("产品信息|产品名称|Velmor 企业管理系统|内部|")}},
      {"操作日志",
       {QStringLiteral("时间"), QStringLiteral("用户"), QStringLiteral("系统"), QStringLiteral("功能"), QStringLiteral("操作"),
        QStringLiteral("内容"), QStringLiteral("机器")},
       "时间",
       140,
       {},
       {}},
  };
}

// The log rows every staged suite holds: the shipped scripts filed by the
// suite generator (the time column left out).
QStringList UploadRows(const QStringList& rows) {
  QStringList out;
  for (const QString& r : rows)
    if (r.contains(QStringLiteral("|上传功能|"))) out << r.section(QLatin1Char('|'), 1);
  return out;
}

}  // namespace

// The three maintain windows of 系统管理 without a design by hand: the
// administrator opens each from the tree, in the demo suite and in a new
// suite made from the template, and sees its records under the design's
// captions, widths and order; none of them carries a secret of the log-on.
TEST_F(MainFormTest, SystemFunctionsOpenFromTheTreeWithTheirRecords) {
  ASSERT_TRUE(FSuite.AddSuiteFromTemplate(QStringLiteral("新帐套")));
  for (const char* suite : {"试用帐套", "新帐套"}) {
    const bool demo = QString::fromUtf8(suite) == QStringLiteral("试用帐套");
    for (const TSystemFunctionCase& t : SystemFunctionCases()) {
      const QString function = QString::fromUtf8(t.function);
      SCOPED_TRACE((QString::fromUtf8(suite) + QLatin1Char(' ') + function).toStdString());
      FDialogs.Clear();
      const QVariant global = FSuite.LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"), QString::fromUtf8(suite));
      ASSERT_TRUE(global.isValid());
      auto f = Open(global);
      f->resize(1200, 700);
      f->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
      Tfrm_sys_maintain* window = OpenFromTree(*f, function, FDialogs);
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(SeenHeaders(*window), t.headers);
      EXPECT_EQ(ShownWidth(*window, QString::fromUtf8(t.widthOf)), t.width);

      const QStringList rows = SeenRows(*window);
      for (const QString& row : demo ? t.demoRows : t.templateRows)
        EXPECT_TRUE(rows.contains(row)) << row.toStdString() << "\n" << rows.join(QLatin1Char('\n')).toStdString();
      if (function == QStringLiteral("操作日志")) {
        // Newest first: this log-on, ..., each shipped script filed by the
        // generator in name order.
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_TRUE(rows.first().contains(QStringLiteral("|系统管理员|系统管理||登录|"))) << rows.first().toStdString();
        // The demo suite has the demo company's scripts filed after them.
        const QStringList uploads = UploadRows(rows);
        // Every shipped script is filed: the template's, and in the demo
        // suite the demo company's as well.
        const auto scripts = [](const char* folder) {
          return int(QDir(QStringLiteral(VELMOR_TEST_SOURCE_DIR "/") + QString::fromUtf8(folder))
                         .entryList({QStringLiteral("*.txt")}, QDir::Files)
                         .size());
        };
        ASSERT_EQ(int(uploads.size()), scripts("data/Script") + (demo ? scripts("data/demo/Script") : 0));
        EXPECT_EQ(uploads.mid(uploads.size() - 5), (QStringList{QStringLiteral("系统|系统设计|产品管理-产品数据|上传功能||velmor-suitegen"),
                                                                QStringLiteral("系统|系统设计|产品管理-产品数据-文件|上传功能||velmor-suitegen"),
                                                                QStringLiteral("系统|系统设计|产品管理-产品数据-借用信息|上传功能||velmor-suitegen"),
                                                                QStringLiteral("系统|系统设计|业务期间|上传功能||velmor-suitegen"),
                                                                QStringLiteral("系统|系统设计|业务期间-数据关联|上传功能||velmor-suitegen")}));
        if (demo) {
          // The last demo script in name order.
          EXPECT_TRUE(uploads.first().contains(QStringLiteral("|零售管理-销售人员选择|"))) << uploads.first().toStdString();
        }
        // The demo suite's oldest rows are its seeded period log (the
        // 增加 and 修改 of 2026年12期), before the generator filed anything.
        const QString oldest = demo ? rows[rows.size() - 3] : rows.last();
        EXPECT_TRUE(oldest.contains(QStringLiteral("|业务期间-数据关联|上传功能|"))) << oldest.toStdString();
      }
      if (function == QStringLiteral("用户管理")) {
        // Every column the server sent is a column of the user rows:
        // nothing of the credentials or sessions reaches the window.
        const TVelRecordsetPtr& sent = window->Grid()->DataSet();
        for (int c = 0; c < sent->FieldCount(); ++c) {
          const QString name = sent->FieldDef(c).Name.toLower();
          EXPECT_TRUE(name.startsWith(QStringLiteral("sys_user_"))) << name.toStdString();
          for (const char* secret : {"hash", "salt", "token", "password", "passwd", "credential"})
            EXPECT_FALSE(name.contains(QLatin1String(secret))) << name.toStdString();
        }
      }
      EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
      FDialogs.QueueAnswer(mrYes);
      EXPECT_TRUE(f->CloseSession(true));
    }
  }
}

// The demo user (level 1, a grant for 业务期间 only) gets what the grant
// rules give: the three administrator functions (level 3) are not in the
// user's catalogue, so the tree does not offer them, and asking for one by
// name (a menu, an automatic start) gets the rights message; the server
// refuses their data asked for under the function the user may use.
TEST_F(MainFormTest, TheDemoUserGetsNoAdministratorFunction) {
  const QVariant global = FSuite.LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  ASSERT_TRUE(global.isValid());
  auto f = Open(global);
  f->resize(1000, 700);
  f->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
  EXPECT_NE(SystemNode(*f, QStringLiteral("业务期间")), nullptr);
  for (const char* function : {"用户管理", "系统参数", "操作日志"}) {
    const QString name = QString::fromUtf8(function);
    SCOPED_TRACE(function);
    EXPECT_EQ(SystemNode(*f, name), nullptr);
    FDialogs.Clear();
    EXPECT_FALSE(f->FunctionManager()->Invoke(name));
    EXPECT_TRUE(f->FunctionManager()->OpenedForms().empty());
    EXPECT_EQ(FDialogs.Texts(), QStringList{QStringLiteral("您没有该功能的使用权限，请与管理员联系授权。")});
  }
  // A name no deploy row knows is still unknown.
  FDialogs.Clear();
  EXPECT_FALSE(f->FunctionManager()->Invoke(QStringLiteral("没有这个功能")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{QStringLiteral("系统中不存在功能“没有这个功能”")});
  // The data of the administrator functions asked for under 业务期间.
  TVelParameters g(global);
  g.SetValue(QStringLiteral("功能信息.功能名称"), QStringLiteral("业务期间"));
  for (const char* data : {"sys_user", "sys_param", "sys_log"}) {
    SCOPED_TRACE(data);
    g.SetValue(QStringLiteral("数据信息.数据名称"), QString::fromUtf8(data));
    Tcio_sys_data proxy{QString()};
    proxy.SetSilenceMode(true);
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    EXPECT_EQ(proxy.query(g.Str(), QVariant(), TVelParameters().Str(), rstno, rststr, rstrs), 0);
    EXPECT_EQ(rststr, QStringLiteral("功能“业务期间”的数据中没有表 %1，不允许访问。").arg(QString::fromUtf8(data)));
  }
  FDialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(f->CloseSession(true));
}

#include "MainFormTest.moc"

namespace {
// The record-count strips the user can see in the host panel.
QStringList SeenCountStrips(Tfrm_App_Main& f) {
  QStringList out;
  for (QLabel* l : f.pnl_host->findChildren<QLabel*>())
    if (l->isVisible() && l->text().startsWith(QStringLiteral("共 "))) out << l->text();
  return out;
}
}  // namespace

// Working with two open functions from the keyboard: Enter on a tree leaf
// opens it, only the active window (and so one record-count strip) shows,
// the tree's selection follows the active tab, F5 reads the data again and
// Ctrl+W / Ctrl+F4 close the active tab.
TEST_F(MainFormTest, KeysTabsAndTheOneCountStrip) {
  const QVariant global = FSuite.LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  ASSERT_TRUE(global.isValid());
  auto f = Open(global);
  f->resize(1000, 700);
  f->show();
  f->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
  TVelFunctionManager* m = f->FunctionManager();

  QTreeWidgetItem* periods = SystemNode(*f, QStringLiteral("业务期间"));
  QTreeWidgetItem* users = SystemNode(*f, QStringLiteral("用户管理"));
  ASSERT_TRUE(periods && users);
  f->tvFunctions->setFocus();
  f->tvFunctions->setCurrentItem(periods);
  QTest::keyClick(f->tvFunctions, Qt::Key_Return);
  ASSERT_EQ(m->OpenedForms().size(), 1u) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
  DoubleClickNode(*f, users);
  ASSERT_EQ(m->OpenedForms().size(), 2u);
  auto* usersWindow = dynamic_cast<Tfrm_sys_maintain*>(m->ActiveForm());
  ASSERT_NE(usersWindow, nullptr);
  WaitForFirstQuery(*usersWindow);
  EXPECT_EQ(SeenCountStrips(*f), QStringList{QStringLiteral("共 %1 条记录").arg(usersWindow->Grid()->Model()->rowCount())});
  EXPECT_EQ(f->tvFunctions->currentItem(), users);

  // Back to the first tab: its strip alone, its node selected.
  m->Tabs()->setCurrentIndex(0);
  auto* periodsWindow = dynamic_cast<Tfrm_sys_maintain*>(m->ActiveForm());
  ASSERT_NE(periodsWindow, nullptr);
  const int periodCount = MainFormDemoPeriodCount(FSuite);
  EXPECT_EQ(periodsWindow->Grid()->Model()->rowCount(), periodCount);
  EXPECT_EQ(SeenCountStrips(*f), QStringList{QStringLiteral("共 %1 条记录").arg(periodCount)});
  EXPECT_FALSE(usersWindow->isVisible());
  EXPECT_EQ(f->tvFunctions->currentItem(), periods);

  // F5 reads the periods again: a period added meanwhile shows.
  auto db = TVelConnection::Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + FSuite.Run() +
                                 QStringLiteral("Account/试用帐套/Velmor_试用帐套.mdb"));
  db->ExecuteNative(QStringLiteral("INSERT INTO sys_period (sPeriodYear, sPeriodNo, sPeriodName) VALUES ('2099', '01', '测试期间')"));
  QTest::keyClick(f->tvFunctions, Qt::Key_F5);
  EXPECT_EQ(periodsWindow->Grid()->Model()->rowCount(), periodCount + 1);
  EXPECT_EQ(SeenCountStrips(*f), QStringList{QStringLiteral("共 %1 条记录").arg(periodCount + 1)});

  // Ctrl+W closes the active tab, Ctrl+F4 the next.
  QTest::keyClick(f->tvFunctions, Qt::Key_W, Qt::ControlModifier);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // a closed window goes
  ASSERT_EQ(m->OpenedForms().size(), 1u);
  EXPECT_EQ(m->ActiveForm(), usersWindow);
  EXPECT_TRUE(usersWindow->isVisible());
  EXPECT_EQ(f->tvFunctions->currentItem(), users);
  QTest::keyClick(f->tvFunctions, Qt::Key_F4, Qt::ControlModifier);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(m->OpenedForms().empty());
  EXPECT_EQ(m->Tabs()->count(), 0);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
  FDialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(f->CloseSession(true));
}

// The main window's caption is the product and the company, as given: the
// platform appends nothing (no application display name).
TEST_F(MainFormTest, TheCaptionStandsAsGiven) {
  const QVariant global = FSuite.LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  ASSERT_TRUE(global.isValid());
  auto f = Open(global);
  const TVelParameters g(f->GlobalParamstr());
  const QString caption = g.GetValue(QStringLiteral("产品信息.产品名称")).toString() + QStringLiteral(" - ") +
                          g.GetValue(QStringLiteral("用户单位.中文名称")).toString();
  EXPECT_EQ(f->windowTitle(), caption);
  EXPECT_TRUE(QGuiApplication::applicationDisplayName().isEmpty() ||
              QGuiApplication::applicationDisplayName() == QCoreApplication::applicationName());
  f->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
  ASSERT_NE(f->windowHandle(), nullptr);
  EXPECT_EQ(f->windowHandle()->title(), caption);
  EXPECT_TRUE(f->CloseSession(false));
}

// 帮助 → 操作手册: without the manual the box says where it was looked
// for; with the shipped one it opens in a window of its own.
TEST_F(MainFormTest, TheManualOpensFromTheHelpMenuOrIsSaidMissing) {
  const QVariant global = FSuite.LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  ASSERT_TRUE(global.isValid());
  auto f = Open(global);
  const auto trigger = [&] {
    for (QAction* a : f->mnuHelp->actions())
      if (a->text() == QStringLiteral("操作手册")) a->trigger();
  };
  const QString help = FSuite.Run() + QStringLiteral("Help/");
  trigger();
  EXPECT_EQ(FDialogs.Texts(), QStringList{QStringLiteral("找不到操作手册：") + help + QStringLiteral("操作手册.html")});
  EXPECT_EQ(f->Manual(), nullptr);

  const QString shipped = VelTestStageDir() + QStringLiteral("/Help/操作手册.html");
  ASSERT_TRUE(QFile::exists(shipped));
  ASSERT_TRUE(QDir().mkpath(help));
  ASSERT_TRUE(QFile::copy(shipped, help + QStringLiteral("操作手册.html")));
  FDialogs.Clear();
  trigger();
  EXPECT_TRUE(FDialogs.Texts().isEmpty());
  ASSERT_NE(f->Manual(), nullptr);
  EXPECT_EQ(f->Manual()->windowTitle(), QStringLiteral("操作手册"));
  EXPECT_TRUE(f->Manual()->isVisible());
  const QString text = f->Manual()->Browser()->toPlainText();
  for (const char* part : {"登录", "帐套", "功能树", "系统管理", "数据备份", "velmor-server", "业务模块", "基础资料", "生产管理",
                           "人事管理", "零售管理", "系统设计"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
  // Asked again, the same window comes to the front.
  Tfrm_App_Manual* first = f->Manual();
  trigger();
  EXPECT_EQ(f->Manual(), first);
  EXPECT_TRUE(f->CloseSession(false));
}
