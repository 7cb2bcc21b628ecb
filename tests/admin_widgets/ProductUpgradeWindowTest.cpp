// 产品升级 on the demo suite with the older demo database: the version's
// product ticked, ticking opens a product, one product per root, a stop
// leaves the later items undone, the log list's copy and file.
#include "UpgradeWindowTest.h"
#include "admin/widgets/sys_product_upgrade_frm.h"
#include "core/VelParameters.h"
#include "core/utl_public.h"
#include "platform/ado/VelConnection.h"
#include "suites/VelDemoOldSuite.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Takes the upgrade window through a whole run from an older database: connect, tick products,
// check, upgrade and read the log. Connected() supplies a window that has reached the old
// database, with one tree root for system products and one for business products. The upgrade
// works through the ticked items on a worker thread and calls OnItemStart before each, which the
// tests use to record, cancel or inspect a run in progress. Outcomes are read from the log list
// and from the suite's own tables.
QString PU(const char* utf8) { return QString::fromUtf8(utf8); }

// Collects the message column in list order; filter() on the result then counts how many items
// reported an outcome.
QStringList LogTexts(const Tfrm_sys_product_upgrade& w) {
  QStringList out;
  for (int i = 0; i < w.lvLog->topLevelItemCount(); ++i) out << w.lvLog->topLevelItem(i)->text(Tfrm_sys_product_upgrade::colText);
  return out;
}

// Reads the first cell of the result, so the statement has to be a single COUNT.
int Count(TVelConnection& c, const char* sql, const QVariantList& params) { return int(c.QueryNative(PU(sql), params)->IntegerAt(0, 0)); }

}  // namespace

using ProductUpgradeWindowTest = TVelUpgradeWindowTest<Tfrm_sys_product_upgrade>;

// 连接 reaches the old database off the window's thread: the window
// stays responsive, 取消 gives a slow attempt up.
TEST_P(ProductUpgradeWindowTest, ConnectingKeepsTheWindowResponsiveAndCancelGivesUp) {
  // Covers both endings of an attempt on a server that does not answer: given up by the user, and
  // failing by itself.
  for (bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "取消" : "failure");
    ConnectToASilentServer(cancel);
  }
}

TEST_P(ProductUpgradeWindowTest, TheVersionsProductIsTickedAndTickingOpensAProduct) {
  auto w = Connected();
  ASSERT_EQ(w->SystemRootNode->childCount(), 1);
  QTreeWidgetItem* system = w->SystemRootNode->child(0);
  EXPECT_EQ(system->text(0), PU("V4.31.001-V5.00.001"));
  EXPECT_EQ(system->checkState(0), Qt::Checked);
  ASSERT_EQ(system->childCount(), 1);
  EXPECT_EQ(system->child(0)->childCount(), 3);

  // A product that is not ticked holds one placeholder child, __Dummy__. Ticking swaps it for the
  // real groups, so the child count stays 1 and the content has to be checked.
  QTreeWidgetItem* business = w->CustomRootNode->child(0);
  ASSERT_EQ(business->childCount(), 1);
  EXPECT_EQ(business->child(0)->text(0), PU("__Dummy__"));
  business->setCheckState(0, Qt::Checked);
  ASSERT_EQ(business->childCount(), 1);
  ASSERT_EQ(business->child(0)->childCount(), 1);
  EXPECT_EQ(business->child(0)->child(0)->text(0), PU("基础资料-客户资料(bas_customer)"));
  // The items brought in by ticking take over the product's tick.
  EXPECT_EQ(business->child(0)->child(0)->checkState(0), Qt::Checked);

  // The four version lines; 复制 gives three lines of a row; 保存 the list.
  EXPECT_TRUE(LogTexts(*w).value(2).contains(PU("V4.31.001")));
  EXPECT_EQ(Tfrm_sys_product_upgrade::CopyText(w->lvLog->topLevelItem(0)).split(PU("\r\n")).size(), 3);
  EXPECT_TRUE(Tfrm_sys_product_upgrade::CopyText(w->lvLog->topLevelItem(0)).startsWith(PU("日志时间: ")));
  const QString file = FFolder.filePath(PU("升级日志.txt"));
  ASSERT_TRUE(w->SaveLog(file));
  // The file is read back from disk and decoded with the ANSI code page, the form in which the log
  // is stored.
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList lines = AnsiDecode(f.readAll()).split(PU("\r\n"), Qt::SkipEmptyParts);
  EXPECT_EQ(lines.value(0), PU("日志日期\t升级项目\t日志内容"));
  // One heading line and the four version lines make 5; empty parts, such as the one after a final
  // line end, are skipped.
  EXPECT_EQ(lines.size(), 5);
}

TEST_P(ProductUpgradeWindowTest, OneProductPerRootAndSystemItemsFirst) {
  // Adds a second product to the suite's migration table. It has to be there before Connected(),
  // which fills the tree.
  Conn().ExecuteNative(PU("INSERT INTO sys_migration (rid, sSystem, sFunction, sTable, sSql, sProductName, orderno) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       {90, PU("基础资料"), PU("客户"), PU("bas_customer"), PU("SELECT cust_code AS sCode FROM customer"), PU("另一个产品"), 90});
  auto w = Connected();
  ASSERT_EQ(w->CustomRootNode->childCount(), 2);
  for (int i = 0; i < 2; ++i) w->CustomRootNode->child(i)->setCheckState(0, Qt::Checked);
  // With both business products ticked the upgrade ends at this message.
  w->btn_upgradeClick();
  EXPECT_EQ(Dialogs.Texts(), QStringList{PU("不能同时选择多个产品进行升级。")});

  // System and business product together: the system items run first.
  w->CustomRootNode->child(0)->setCheckState(0, Qt::Unchecked);
  QStringList started;
  // The hook is called from the worker, so the list is read after btn_upgradeClick has returned.
  w->OnItemStart = [&](const QString& item) { started << item; };
  // Answers no to the question whether existing records should be cleared first; its wording is
  // checked after the run.
  Dialogs.QueueAnswer(mrNo);
  w->btn_upgradeClick();
  EXPECT_EQ(started, (QStringList{PU("系统参数(sys_param)"), PU("用户(sys_user)"), PU("数据字典内容(sys_datadic_desc)"),
                                  PU("基础资料-客户资料(bas_customer)")}))
      << LogTexts(*w).join(u'|').toStdString();
  EXPECT_EQ(Dialogs.Messages().back().Text, PU("进行数据升级前，是否需要清除现有记录？"));
  // A customer of the old database has arrived in the suite, so the business item was carried out
  // and not just started.
  EXPECT_EQ(Count(Conn(), "SELECT COUNT(*) FROM bas_customer WHERE sCode = ?", {PU("KH1003")}), 1);
}

// 取消 while the second item runs: it is undone, the later ones never start.
TEST_P(ProductUpgradeWindowTest, CancelLeavesTheLaterItemsUndone) {
  auto w = Connected();
  // Reacts to the second item alone. The click goes through VelOnWindowThread because Qt widgets
  // may be used from the window's thread only, while this hook runs on the worker.
  w->OnItemStart = [&](const QString& item) {
    if (item != PU("用户(sys_user)")) return;
    EXPECT_TRUE(VelOnWindowThread(w.get(), [&] { w->btn_cancel->click(); }));
  };
  Dialogs.QueueAnswer(mrNo);
  w->btn_upgradeClick();
  const QStringList log = LogTexts(*w);
  // One item completed, one kept its old data, and the third left no line of either kind.
  EXPECT_EQ(log.filter(PU("数据升级完成")).size(), 1) << log.join(u'|').toStdString();
  EXPECT_EQ(log.filter(PU("保持升级前的数据")).size(), 1) << log.join(u'|').toStdString();
  // The cancelled user table was undone: the user from the old database is not there.
  EXPECT_EQ(Count(Conn(), "SELECT COUNT(*) FROM sys_user WHERE sUserCode = ?", {PU("wangli")}), 0);
  EXPECT_EQ(Count(Conn(), "SELECT COUNT(*) FROM sys_datadic_desc WHERE sDataDicName = ?", {PU("销售管理-客户等级")}), 0);
  EXPECT_TRUE(w->btn_upgrade->isEnabled());
  EXPECT_FALSE(w->btn_cancel->isEnabled());
}

// 检查 and 升级 run on a thread of their own: meanwhile the window takes its
// events, offers 取消 only and does not close; the log shows every item.
TEST_P(ProductUpgradeWindowTest, TheRunGoesOnAWorkerWhileTheWindowAnswers) {
  auto w = Connected();
  QThread* const windowThread = QThread::currentThread();
  // Each counter goes up by one per item when its condition holds, so a total of 3 means that it
  // held for the three system items.
  int onWorker = 0, answered = 0, onlyCancel = 0, stayed = 0;
  w->OnItemStart = [&](const QString&) {
    onWorker += QThread::currentThread() != windowThread;
    // Hands the inspection to the window's thread; its result shows whether the window answered
    // during the run.
    answered += VelOnWindowThread(w.get(), [&] {
      onlyCancel += w->btn_cancel->isEnabled() && !w->btn_upgrade->isEnabled() && !w->btn_exit->isEnabled() && !w->prbMain->isHidden();
      // close() returns false when the window refuses, which is expected while the worker is busy.
      stayed += !w->close();
    });
  };
  // The hook is already set here, yet the totals after both runs are 3, so the check by itself
  // does not start items.
  w->btn_checkClick();
  EXPECT_EQ(Dialogs.Texts(), QStringList{PU("升级脚本检查成功")});
  Dialogs.QueueAnswer(mrNo);
  w->btn_upgradeClick();
  EXPECT_EQ(onWorker, 3);
  EXPECT_EQ(answered, 3);
  EXPECT_EQ(onlyCancel, 3);
  EXPECT_EQ(stayed, 3);
  const QStringList log = LogTexts(*w);
  EXPECT_EQ(log.filter(PU("数据升级完成")).size(), 3) << log.join(u'|').toStdString();
  // The log database is created once for the run, not once per item.
  EXPECT_EQ(log.filter(PU("成功建立升级日志数据库")).size(), 1) << log.join(u'|').toStdString();
  EXPECT_EQ(Count(Conn(), "SELECT COUNT(*) FROM sys_user WHERE sUserCode = ?", {PU("wangli")}), 1);
  EXPECT_TRUE(w->btn_upgrade->isEnabled());
  EXPECT_TRUE(w->prbMain->isHidden());
}

TEST_P(ProductUpgradeWindowTest, ASuiteReachedThroughAServerIsRefused) {
  TVelParameters global;
  global.SetStr(Admin);
  global.SetValue(PU("帐套信息.帐套位置"), PU("127.0.0.1:8000"));
  Tfrm_sys_product_upgrade w;
  w.SetGlobalParamstr(global.Str());
  // FormInit still succeeds for a suite behind a server; the refusal shows as a hint, and the
  // connect button stays disabled.
  ASSERT_TRUE(w.FormInit());
  EXPECT_EQ(w.pnlHint->text(), PU("本功能只能在服务器端运行"));
  EXPECT_FALSE(w.btn_connect->isEnabled());
}

// Sets up the runs of the tests above; the alias names the template fixture for this window.
VEL_INSTANTIATE_DB_TEST(ProductUpgradeWindowTest);
