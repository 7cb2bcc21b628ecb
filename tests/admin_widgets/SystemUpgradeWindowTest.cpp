// 系统升级 on the demo suite with the older demo database: the scheme of the
// old version, the default version, key rows merged and other rows after
// the largest record id, a missing column ending the run, a cancel.
#include "UpgradeWindowTest.h"
#include "admin/widgets/sys_system_upgrade_frm.h"
#include "core/VelParameters.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelRecordset.h"
#include "suites/VelDemoOldSuite.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives the upgrade window from connecting to the final log. The rows of sys_migration decide
// which items a run has, so a test that needs another case edits that table first and only then
// calls Connected(), which opens the window on the old database. A run started by btn_upgradeClick
// is judged twice: by the item and log grids of the window, and by queries through Conn() on the
// database being upgraded.
QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

// A field the grid's data lacks gives a negative index, which ends the loop at once. The caller
// then sees an empty list instead of a read outside the row.
QStringList Column(const TVELDBGrids* grid, const char* field) {
  QStringList out;
  const TVelRecordsetPtr& data = grid->DataSet();
  const int at = data->FieldIndex(QLatin1String(field));
  for (int r = 0; at >= 0 && r < data->RecordCount(); ++r) out << data->TextAt(r, at);
  return out;
}

// Reads only the first cell, which suits COUNT, MIN and MAX: these return one row even when
// nothing matches.
qint64 Number(TVelConnection& c, const char* sql, const QVariantList& params = {}) {
  return c.QueryNative(SU(sql), params)->IntegerAt(0, 0);
}

}  // namespace

class SystemUpgradeWindowTest : public TVelUpgradeWindowTest<Tfrm_sys_system_upgrade> {
protected:
  // Rid serves as both rid and orderno. The product name equals the default scheme's, so the
  // window lists the item beside the suite's own three. Call it before Connected(), since the
  // window reads the items while connecting or earlier.
  void AddItem(int Rid, const char* Table, const char* Sql) {
    Conn().ExecuteNative(
        SU("INSERT INTO sys_migration (rid, sSystem, sFunction, sTable, sSql, sProductName, orderno) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {Rid, SU("系统管理"), SU("测试项目"), SU(Table), SU(Sql), SU("V4.31.001-V5.00.001"), Rid});
  }
};

// 连接 reaches the old database off the window's thread: the window
// stays responsive, 取消 gives a slow attempt up.
TEST_P(SystemUpgradeWindowTest, ConnectingKeepsTheWindowResponsiveAndCancelGivesUp) {
  for (bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "取消" : "failure");
    // An ASSERT inside the helper leaves only the helper, so the second case still runs; the trace
    // tells which of the two failed.
    ConnectToASilentServer(cancel);
  }
}

TEST_P(SystemUpgradeWindowTest, AnOldDatabaseWithoutVersionTakesTheDefaultScheme) {
  {
    // The inner block drops this handle on the old file before the window opens its own connection
    // to it.
    TVelConnectionPtr old = TVelConnection::Open(OldConnection());
    old->ExecuteNative(SU("DELETE FROM sys_param WHERE sName = ?"), {SU("系统表版本")});
  }
  auto w = Connected();
  // With the version row deleted, V4.31.001 can only be the window's fallback. The scheme and the
  // hint below are both built on it.
  EXPECT_EQ(w->OldVersion(), SU("V4.31.001"));
  EXPECT_EQ(w->cboUpgradeSchema->currentText(), SU("V4.31.001-V5.00.001"));
  EXPECT_EQ(w->lblHint->text(), SU("旧数据库系统表版本为：V4.31.001，当前数据库系统表版本为：V5.00.001"));
  EXPECT_EQ(Column(w->grd_sys_item, "sTable"), (QStringList{SU("sys_param"), SU("sys_user"), SU("sys_datadic_desc")}));
  EXPECT_EQ(Column(w->grd_sys_item, "selectcol"), QStringList(3, SU("True")));
  EXPECT_TRUE(w->btn_upgrade->isEnabled());
}

TEST_P(SystemUpgradeWindowTest, KeyRowsAreUpdatedAndOtherRowsFollowTheLargestRid) {
  // Each alias turns a column of the old customer table into the name of the target column it
  // fills, for example cust_code into sCode.
  AddItem(90, "bas_customer", "SELECT cust_code AS sCode, cust_name AS sName, area AS sArea, grade AS sLevel, contact AS sContact, "
                              "phone AS sPhone, addr AS sAddress, credit AS nCreditLimit FROM customer");
  // Count and largest rid are taken before the run, so the checks below hold however many
  // customers the demo suite has.
  const qint64 customers = Number(Conn(), "SELECT COUNT(*) FROM bas_customer");
  const qint64 largest = Number(Conn(), "SELECT MAX(rid) FROM bas_customer");
  auto w = Connected();
  ASSERT_EQ(Column(w->grd_sys_item, "sTable").size(), 4);
  w->btn_upgradeClick();
  EXPECT_EQ(Column(w->grd_sys_item, "sProgress"), QStringList(4, SU("升级成功"))) << Column(w->grd_sys_log, "sMessage").join(u'|').toStdString();
  // The key row of sys_param changed in place.
  EXPECT_EQ(Number(Conn(), "SELECT COUNT(*) FROM sys_param WHERE sSystem = ? AND sName = ?", {SU("用户单位"), SU("中文名称")}), 1);
  EXPECT_EQ(Conn().QueryNative(SU("SELECT sValue FROM sys_param WHERE sSystem = ? AND sName = ?"), {SU("用户单位"), SU("中文名称")})->TextAt(0, 0),
            SU("试用单位（旧版）"));
  // The tests below find 0 when this item fails, so 1 means the user came over from the old
  // database, and came over once.
  EXPECT_EQ(Number(Conn(), "SELECT COUNT(*) FROM sys_user WHERE sUserCode = ?", {SU("wangli")}), 1);
  // Other tables take rows after their largest rid, numbered alike.
  EXPECT_EQ(Number(Conn(), "SELECT COUNT(*) FROM bas_customer"), customers + 3);
  // MIN makes the check strict: a row with this code at or below the former largest rid would pull
  // the result down and fail it.
  EXPECT_EQ(Number(Conn(), "SELECT MIN(rid) FROM bas_customer WHERE sCode = ?", {SU("KH1001")}), largest + 1);
  EXPECT_EQ(Number(Conn(), "SELECT COUNT(*) FROM bas_customer WHERE rid > ? AND (orderno <> rid OR iRecno <> rid)", {largest}), 0);
  const QStringList log = Column(w->grd_sys_log, "sMessage");
  EXPECT_EQ(log.filter(SU("从旧数据库中读取数据完毕，发现 3 条数据")).size(), 1) << log.join(u'|').toStdString();
  EXPECT_EQ(Column(w->grd_sys_log, "sTable").value(0), SU("sys_param"));
}

TEST_P(SystemUpgradeWindowTest, AMissingColumnEndsTheRun) {
  // Item 2 is the one for sys_user. The shortened query no longer delivers sDept and sPost, which
  // the target table needs.
  Conn().ExecuteNative(SU("UPDATE sys_migration SET sSql = ? WHERE rid = 2"), {SU("SELECT sUserCode, sUserName FROM users")});
  auto w = Connected();
  w->btn_upgradeClick();
  // Stops the test here if no dialog came up, because back() on an empty list is undefined.
  ASSERT_FALSE(Dialogs.Texts().isEmpty());
  EXPECT_TRUE(Dialogs.Texts().back().startsWith(SU("缺少以下字段，无法进行数据迁移:\r\n"))) << Dialogs.Texts().back().toStdString();
  // Takes all after the first line break and splits it. A message ending in "\r\nsDept, sPost"
  // gives the two names sDept and sPost.
  const QStringList missing = Dialogs.Texts().back().section(SU("\r\n"), 1).split(SU(", "));
  EXPECT_TRUE(missing.contains(SU("sDept")) && missing.contains(SU("sPost"))) << missing.join(u'|').toStdString();
  const QStringList progress = Column(w->grd_sys_item, "sProgress");
  // A failing item does not undo the ones before it: the first stays upgraded, the second reports
  // the error, and the third keeps an empty progress because it never started.
  EXPECT_EQ(progress.value(0), SU("升级成功"));
  EXPECT_EQ(progress.value(1), SU("升级过程中有错误发生，请查看日志信息"));
  EXPECT_TRUE(progress.value(2).isEmpty());
  EXPECT_EQ(Number(Conn(), "SELECT COUNT(*) FROM sys_user WHERE sUserCode = ?", {SU("wangli")}), 0);
  EXPECT_TRUE(w->btn_upgrade->isEnabled());
  EXPECT_FALSE(w->btn_cancel->isEnabled());
}

// 取消 while the second item runs: it is undone, the third never starts;
// meanwhile the run is on a thread of its own and the window answers.
TEST_P(SystemUpgradeWindowTest, CancelLeavesTheRunningAndLaterItemsUndone) {
  auto w = Connected();
  QThread* const windowThread = QThread::currentThread();
  QStringList started;
  int onWorker = 0, onlyCancel = 0;
  // Called on the run's own thread, so it must be set before the run starts and may touch the
  // window only through VelOnWindowThread.
  w->OnItemStart = [&](const QString& table) {
    started << table;
    // The comparison adds 1 for each item started off the window's thread, hence the 2 expected
    // for two items.
    onWorker += QThread::currentThread() != windowThread;
    if (table != SU("sys_user")) return;
    // Holds the run until the window's thread has clicked 取消, so the cancel surely arrives while
    // sys_user is the current item. It fails after 10 s if the window takes no events.
    EXPECT_TRUE(VelOnWindowThread(w.get(), [&] {
      // close() has to return false: the window refuses to be closed during a run.
      onlyCancel = w->btn_cancel->isEnabled() && !w->btn_upgrade->isEnabled() && !w->pnlItems->isEnabled() && !w->close();
      w->btn_cancel->click();
    }));
  };
  w->btn_upgradeClick();
  EXPECT_EQ(started, (QStringList{SU("sys_param"), SU("sys_user")}));
  EXPECT_EQ(onWorker, 2);
  EXPECT_TRUE(onlyCancel);
  EXPECT_EQ(Number(Conn(), "SELECT COUNT(*) FROM sys_user WHERE sUserCode = ?", {SU("wangli")}), 0);
  const QStringList log = Column(w->grd_sys_log, "sMessage");
  EXPECT_EQ(log.filter(SU("保持升级前的数据")).size(), 1) << log.join(u'|').toStdString();
  // Each log row names the item it came from.
  const QStringList tables = Column(w->grd_sys_log, "sTable");
  EXPECT_EQ(tables.first(), SU("sys_param"));
  EXPECT_EQ(tables.last(), SU("sys_user"));
  // The two counts must add up to the number of rows, so no log row has an empty or a third table
  // name.
  EXPECT_EQ(tables.count(SU("sys_param")) + tables.count(SU("sys_user")), tables.size());
  const QStringList progress = Column(w->grd_sys_item, "sProgress");
  EXPECT_EQ(progress.value(0), SU("升级成功"));
  EXPECT_EQ(progress.value(1), SU("升级过程中有错误发生，请查看日志信息"));
  EXPECT_TRUE(progress.value(2).isEmpty());
  EXPECT_TRUE(w->btn_upgrade->isEnabled());
  EXPECT_FALSE(w->btn_cancel->isEnabled());
}

TEST_P(SystemUpgradeWindowTest, ASuiteReachedThroughAServerIsRefused) {
  TVelParameters global;
  global.SetStr(Admin);
  // Only the suite's location differs from the normal session; a host with a port marks it as
  // reached through a server.
  global.SetValue(SU("帐套信息.帐套位置"), SU("127.0.0.1:8000"));
  Tfrm_sys_system_upgrade w;
  w.SetGlobalParamstr(global.Str());
  // Initialising still succeeds in this case. The refusal shows only in the hint and in the
  // disabled connect button.
  ASSERT_TRUE(w.FormInit());
  EXPECT_EQ(w.lblHint->text(), SU("本功能只能在服务器上运行"));
  EXPECT_FALSE(w.btn_connect->isEnabled());
}

// TEST_P only defines patterns; without this instantiation none of the cases above would run.
VEL_INSTANTIATE_DB_TEST(SystemUpgradeWindowTest);
