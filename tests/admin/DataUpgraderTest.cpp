// Data of an older database moved into a suite item by item: checks,
// windows, merges by key, renames, failed rows in the log database, items
// that fail or stop leaving their table as it was, and 系统升级's items
// undoing a refused row alone.
#include "VelTestDb.h"
#include "VelTestJetWriter.h"
#include "admin/VelDataUpgrader.h"
#include "admin/VelSystemMigration.h"
#include "base/VelError.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "platform/ado/VelConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// Decodes the literals as UTF-8 whatever the platform's locale; the Chinese table, column and log
// texts would not compare equal otherwise.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// One call of a log callback, kept so that a test can search the text and the level together after
// the run.
struct LogLine {
  QString Text;
  TVelLogLevel Level;
};

// Reads the first column of each row as text, in the order the query gives, so a query that can
// answer several rows needs its own ORDER BY. A NULL comes back as "<null>", which keeps it apart
// from an empty string in the comparisons.
QStringList Column(TVelConnection& c, const QString& sql, const QVariantList& params = {}) {
  TVelRecordsetPtr r = c.QueryNative(sql, params);
  QStringList out;
  for (int i = 0; i < r->RecordCount(); ++i) out << (r->IsNullAt(i, 0) ? U("<null>") : r->TextAt(i, 0));
  return out;
}

}  // namespace

// Works on two databases of the same engine: the base's Db() and Conn() are the new suite that
// receives the data, Old and OldConn the older database it is read from. A test fills the old
// tables, files items in sys_migration with AddItem, runs them through an upgrader and reads the
// result back over Conn() or a fresh connection.
class DataUpgraderTest : public TVelDbTest {
protected:
  void SetUp() override {
    TVelDbTest::SetUp();
    // A skip in the base's SetUp only returns from that function, so it has to be asked for here;
    // without this the schema would be built for a test that is not going to run.
    if (IsSkipped()) return;
    VelSuiteBuilder::CreateSchema(Conn());
    Old = std::make_unique<TVelTestDb>(GetParam());
    OldConn = Old->Connect();
  }

  // An item of the new suite; answers its rid.
  int AddItem(const QString& table, const QString& sql, const QString& system = U("系统管理"),
              const QString& product = U("V4.31.001-V5.00.001")) {
    // One counter serves as rid, as orderno and in the function's name, so items are numbered 1,
    // 2, 3 in the order a test adds them. GoogleTest makes a new fixture for each test, which
    // starts the count again.
    const int rid = ++FItems;
    Conn().ExecuteNative(U("INSERT INTO sys_migration (rid, sSystem, sFunction, sTable, sSql, sProductName, orderno) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                         {rid, system, U("项目%1").arg(rid), table, sql, product, rid});
    return rid;
  }

  std::unique_ptr<TVelDataUpgrader> Upgrader(const QString& oldConnection = QString()) {
    // Without an argument the upgrader reads the Old database with its open options; a given
    // connection string, as for the Access file, is used as it stands, without options.
    auto u = oldConnection.isEmpty() ? std::make_unique<TVelDataUpgrader>(Old->ConnectionString(), Old->OpenOptions())
                                     : std::make_unique<TVelDataUpgrader>(oldConnection);
    // The new suite reaches the upgrader through the global parameter string, not the constructor:
    // its connection, the run folder and the user's name. That name is what the first test expects
    // in hOwner of the upgraded rows.
    TVelParameters p;
    p.SetValue(U("帐套信息.帐套连接"), Db().ConnectionString());
    p.SetValue(U("运行信息.运行目录"), Run.path());
    p.SetValue(U("用户信息.用户姓名"), U("管理员"));
    u->SetGlobalParamstr(p.Str());
    u->SetNewOpenOptions(Db().OpenOptions());
    // Set before Initialize, so lines logged from there on are collected too. The callback holds
    // this fixture, so the upgrader must not outlive it; the tests keep theirs as a local
    // variable.
    u->SetOnLog([this](const QString&, const QString& text, TVelLogLevel level) { Log.push_back({text, level}); });
    u->Initialize();
    return u;
  }

  ::testing::AssertionResult Logged(const QString& part, TVelLogLevel level) const {
    // Level and text must match on the same line, the text in any letter case. A failure carries
    // the whole log, lines of other levels included; that is why the tests stream the message of
    // Logged with "?" behind an assertion: it shows what the upgrader said when no error line
    // matches.
    QStringList lines;
    for (const LogLine& l : Log) {
      if (l.Level == level && l.Text.contains(part, Qt::CaseInsensitive)) return ::testing::AssertionSuccess();
      lines << l.Text;
    }
    return ::testing::AssertionFailure() << "log: " << lines.join(QStringLiteral(" | ")).toStdString();
  }

  // Files the rids from..to, both ends included, so (1, 3) gives B1, B2 and B3. It creates the
  // table as well and can therefore be called once per test. The single transaction spares a
  // commit for each of up to 2500 rows.
  void MakeOldBarcodes(int from, int to) {
    OldConn->ExecuteNative(U("CREATE TABLE old_barcode (rid INTEGER, sName VARCHAR(60), sRule VARCHAR(255))"));
    OldConn->BeginTrans();
    for (int i = from; i <= to; ++i)
      OldConn->ExecuteNative(U("INSERT INTO old_barcode (rid, sName, sRule) VALUES (?, ?, ?)"), {i, U("B%1").arg(i), U("[编码:6]")});
    OldConn->CommitTrans();
  }

  // A twin of the upgrader connects and upgrades the item on a thread of its own.
  static bool UpgradeByTwinOnAThread(const TVelDataUpgrader& u, const QString& descr, int item) {
    // The twin is made on the calling thread, but Initialize and Prepare run on the new one, so
    // that its connections are opened by the thread that uses them.
    std::unique_ptr<TVelDataUpgrader> twin = u.Twin();
    bool upgraded = false;
    std::thread run([&] {
      try {
        twin->Initialize();
        twin->Prepare();
        upgraded = twin->Upgrade(descr, item);
      } catch (const EVelError& e) {
        // An exception leaving a thread's function would end the whole test program; here it
        // becomes a test failure and the answer stays false.
        ADD_FAILURE() << e.Message().toStdString();
      }
      // Both calls have to run on this thread before it ends, since the second closes the
      // connections belonging to the calling thread.
      twin->Disconnect();
      VelCloseThreadConnections();
    });
    // The thread writes to upgraded and twin by reference, so it has to be finished before the
    // result is read and these locals go.
    run.join();
    return upgraded;
  }

  // Declared before OldConn: members are destroyed in reverse order, so the fixture lets go of its
  // connection before the database it leads to.
  std::unique_ptr<TVelTestDb> Old;
  TVelConnectionPtr OldConn;
  QTemporaryDir Run;
  std::vector<LogLine> Log;
  int FItems = 0;
};

// A window spans its first rid plus 1000, so 1 to 1001 is followed by 1002. With 2500 rows the
// third starts at 2003 and runs to 3003, past the last rid; the counts still have to be 2500,
// neither losing nor repeating a row at the borders.
TEST_P(DataUpgraderTest, RowsComeInWindowsOf1001Rids) {
  MakeOldBarcodes(1, 2500);
  const int item = AddItem(U("sys_barcode"), U("SELECT rid, sName AS sBarCodeName, sRule AS sBarCodeRule, '销售管理' AS sSystem FROM old_barcode"));
  auto u = Upgrader();
  u->Prepare();
  ASSERT_TRUE(u->Check(U("条码"), item));
  ASSERT_TRUE(u->Upgrade(U("条码"), item));
  const QVector<QPair<qint64, qint64>> windows{{1, 1001}, {1002, 2002}, {2003, 3003}};
  EXPECT_EQ(u->LastWindows(), windows);
  EXPECT_EQ(u->InsertCount(), 2500);
  EXPECT_EQ(u->TotalCount(), 2500);
  EXPECT_EQ(Column(Conn(), U("SELECT COUNT(*) FROM sys_barcode")), QStringList{U("2500")});
  // The query returns no hOwner; the value comes from the user's name given in Upgrader().
  EXPECT_EQ(Column(Conn(), U("SELECT hOwner FROM sys_barcode WHERE rid = 7")), QStringList{U("管理员")});
  // New rows are numbered after the upgraded ones.
  Conn().ExecuteNative(U("INSERT INTO sys_barcode (sBarCodeName) VALUES (?)"), {U("新")});
  EXPECT_EQ(Column(Conn(), U("SELECT rid FROM sys_barcode WHERE sBarCodeName = ?"), {U("新")}), QStringList{U("2501")});
}

// With no rid in the query there is nothing to divide into windows, so LastWindows stays empty and
// the rows, three here, are read in one pass. The suite's table numbers them itself, from 1.
TEST_P(DataUpgraderTest, WithoutRidOnePassCountsTheRows) {
  OldConn->ExecuteNative(U("CREATE TABLE old_rule (sName VARCHAR(60))"));
  for (const char* n : {"甲", "乙", "丙"}) OldConn->ExecuteNative(U("INSERT INTO old_rule (sName) VALUES (?)"), {U(n)});
  const int item = AddItem(U("sys_barcode"), U("SELECT sName AS sBarCodeName, sName AS sBarCodeRule, sName AS sSystem FROM old_rule"));
  auto u = Upgrader();
  u->Prepare();
  ASSERT_TRUE(u->Upgrade(U("规则"), item));
  EXPECT_TRUE(u->LastWindows().isEmpty());
  EXPECT_EQ(u->TotalCount(), 3);
  EXPECT_EQ(Column(Conn(), U("SELECT rid FROM sys_barcode ORDER BY rid")), (QStringList{U("1"), U("2"), U("3")}));
}

TEST_P(DataUpgraderTest, CheckComparesTheColumns) {
  Conn().ExecuteNative(U("CREATE TABLE t_cust (rid INTEGER, hOwner VARCHAR(30), sCode VARCHAR(40), sName VARCHAR(40))"));
  OldConn->ExecuteNative(U("CREATE TABLE a (sCode VARCHAR(50), sName VARCHAR(20))"));
  OldConn->ExecuteNative(U("CREATE TABLE b (sCode VARCHAR(50), sName VARCHAR(20))"));
  // An empty error marks the case that passes, and for it the length warning is looked for
  // instead: sCode has 50 characters in a and 40 in t_cust. That query returns neither rid nor
  // hOwner and must still not be told that they are missing.
  const struct Case {
    const char* name;
    const char* sql;
    bool ok;
    const char* error;
  } cases[] = {
      {"sName twice", "SELECT a.sCode, a.sName, b.sName FROM a INNER JOIN b ON a.sCode = b.sCode", false, "重复返回字段：sName"},
      {"a column missing", "SELECT sCode FROM a", false, "缺少字段：sName"},
      {"system columns never missing, 50 into 40 warns", "SELECT sCode, sName FROM a", true, ""},
      {"a change refused", "DELETE FROM sys_user", false, "升级的查询脚本不能执行"},
      {"two statements refused", "SELECT 1; DROP TABLE a", false, "升级的查询脚本不能执行"},
  };
  auto u = Upgrader();  // before any Prepare: the lines still reach OnLog
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A line left by the case before could otherwise satisfy Logged for this one.
    Log.clear();
    EXPECT_EQ(u->Check(U("客户"), AddItem(U("t_cust"), U(c.sql), U("销售管理"), U("演示商贸"))), c.ok);
    if (*c.error) {
      EXPECT_TRUE(Logged(U(c.error), llError));
    } else {
      EXPECT_TRUE(Logged(U("字段sCode的长度在旧数据库中为50，在新数据库中为40"), llWarning));
    }
  }
  // Shows that the DROP after the semicolon never reached the old database, not merely that the
  // check answered false.
  EXPECT_TRUE(OldConn->TableExists(U("a")));
  EXPECT_EQ(u->GetProductVersion(), QString());
}

// Names are renamed before rows are matched by key. The old (旧系统, 小数位数) becomes (销售管理, 小数位数),
// meets the row already there and changes its value from 2 to 4; 新参数 has no partner and is
// inserted. Matched under the old name, both would have been inserted.
TEST_P(DataUpgraderTest, KeyedTablesMergeOthersInsert) {
  OldConn->ExecuteNative(U("CREATE TABLE sys_param (sSystem VARCHAR(60), sName VARCHAR(100), sValue VARCHAR(255))"));
  OldConn->ExecuteNative(U("INSERT INTO sys_param (sSystem, sName, sValue) VALUES (?, ?, ?)"), {U("旧系统"), U("小数位数"), U("4")});
  OldConn->ExecuteNative(U("INSERT INTO sys_param (sSystem, sName, sValue) VALUES (?, ?, ?)"), {U("旧系统"), U("新参数"), U("x")});
  Conn().ExecuteNative(U("INSERT INTO sys_param (sSystem, sName, sValue) VALUES (?, ?, ?)"), {U("销售管理"), U("小数位数"), U("2")});
  Conn().ExecuteNative(U("INSERT INTO sys_function_rename (rid, sOldSystem, sNewSystem, sOldFunction, sNewFunction) VALUES (1, ?, ?, ?, ?)"),
                       {U("旧系统"), U("销售管理"), U("旧系统-订单"), U("销售管理-销售订单")});
  OldConn->ExecuteNative(U("CREATE TABLE grid (sUserName VARCHAR(30), sName VARCHAR(200), sConfig VARCHAR(255))"));
  OldConn->ExecuteNative(U("INSERT INTO grid VALUES (?, ?, ?)"), {U("Admin"), U("旧系统-订单-明细"), U("c")});
  OldConn->ExecuteNative(U("CREATE TABLE rpt (rid INTEGER, sName VARCHAR(100), sFunction VARCHAR(80))"));
  OldConn->ExecuteNative(U("INSERT INTO rpt VALUES (1, ?, ?)"), {U("订单"), U("旧系统-订单")});
  Conn().ExecuteNative(U("INSERT INTO sys_report (rid, sName, sFunction) VALUES (1, ?, ?)"), {U("订单"), U("销售管理-销售订单")});

  const int param = AddItem(U("sys_param"), U("SELECT sSystem, sName, sValue FROM sys_param"));
  const int grid = AddItem(U("sys_grid_format"), U("SELECT sUserName, sName, sConfig FROM grid"));
  const int report = AddItem(U("sys_report"), U("SELECT sName, sFunction FROM rpt"));
  auto u = Upgrader();
  u->Prepare();
  ASSERT_TRUE(u->Upgrade(U("参数"), param)) << Logged(U("?"), llError).message();
  EXPECT_EQ(u->AKFieldNames(), (QStringList{U("sSystem"), U("sName")}));
  EXPECT_EQ(u->UpdateCount(), 1) << Logged(U("?"), llError).message();
  EXPECT_EQ(u->InsertCount(), 1);
  EXPECT_EQ(Column(Conn(), U("SELECT sValue FROM sys_param WHERE sSystem = ? AND sName = ?"), {U("销售管理"), U("小数位数")}), QStringList{U("4")});
  EXPECT_EQ(Column(Conn(), U("SELECT sValue FROM sys_param WHERE sSystem = ? AND sName = ?"), {U("销售管理"), U("新参数")}), QStringList{U("x")});

  ASSERT_TRUE(u->Upgrade(U("表格"), grid));
  // The rename of a function also applies where its name is only the beginning: 旧系统-订单-明细 keeps
  // its ending and becomes 销售管理-销售订单-明细.
  EXPECT_EQ(Column(Conn(), U("SELECT sName FROM sys_grid_format")), QStringList{U("销售管理-销售订单-明细")});

  ASSERT_TRUE(u->Upgrade(U("报表"), report));  // no key: inserted beside the row there
  // This is the third item of the run with an insert, yet the count is 1: the counts start again
  // with each item.
  EXPECT_EQ(u->InsertCount(), 1);
  EXPECT_EQ(Column(Conn(), U("SELECT sFunction FROM sys_report ORDER BY rid")), (QStringList{U("销售管理-销售订单"), U("销售管理-销售订单")}));
}

// The first item removes the row 现有 and stores B1 and B2; the second must add B3 without clearing
// again. Clearing per item would leave B3 alone, and no clearing would leave 现有 in the result.
TEST_P(DataUpgraderTest, ClearingEmptiesATableOncePerRun) {
  MakeOldBarcodes(1, 3);
  Conn().ExecuteNative(U("INSERT INTO sys_barcode (rid, sBarCodeName) VALUES (100, ?)"), {U("现有")});
  const int first = AddItem(U("sys_barcode"), U("SELECT rid, sName AS sBarCodeName, sRule AS sBarCodeRule, sName AS sSystem FROM old_barcode WHERE rid < 3"));
  const int second = AddItem(U("sys_barcode"), U("SELECT rid, sName AS sBarCodeName, sRule AS sBarCodeRule, sName AS sSystem FROM old_barcode WHERE rid = 3"));
  auto u = Upgrader();
  u->Prepare();
  u->SetClearTable(true);
  ASSERT_TRUE(u->Upgrade(U("一"), first));
  ASSERT_TRUE(u->Upgrade(U("二"), second));
  EXPECT_EQ(Column(Conn(), U("SELECT sBarCodeName FROM sys_barcode ORDER BY rid")), (QStringList{U("B1"), U("B2"), U("B3")}));
}

// An item that stops or fails ends its transaction and leaves its table as
// it was, its clearing included, as a connection of its own reads it; the
// next item of the table still runs, clears and is stored.
TEST_P(DataUpgraderTest, FailedOrStoppedItemsLeaveTheTableAsItWas) {
  // 1200 rows put position 700 inside the second batch of 500, so the cancel comes when rows have
  // already been written and not only when the table has been cleared.
  MakeOldBarcodes(1, 1200);
  Conn().ExecuteNative(U("INSERT INTO sys_barcode (rid, sBarCodeName) VALUES (5000, ?)"), {U("现有")});
  const struct Case {
    const char* What;
    const char* Sql;
    int CancelAt;  // the progress position that cancels; 0: none
    const char* Logged;
    TVelLogLevel Level;
  } cases[] = {
      // The first batch of 500 rows is through its savepoint by then.
      {"cancelled in its second batch", "SELECT rid, sName AS sBarCodeName, sRule AS sBarCodeRule, sName AS sSystem FROM old_barcode", 700,
       "保持升级前的数据", llWarning},
      {"a query the old database refuses", "SELECT rid, sName AS sBarCodeName, sNoSuchColumn FROM old_barcode", 0, "sNoSuchColumn", llError},
  };
  auto u = Upgrader();
  u->Prepare();
  u->SetClearTable(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Log.clear();
    // The flag set by a cancelled case stays with the upgrader; left on, it would reach into the
    // next case.
    u->SetCancel(false);
    u->SetOnProgress([&](int position, int, const QString&) {
      if (c.CancelAt && position == c.CancelAt) u->SetCancel(true);
    });
    EXPECT_FALSE(u->Upgrade(U(c.What), AddItem(U("sys_barcode"), U(c.Sql))));
    EXPECT_TRUE(Logged(U(c.Logged), c.Level));
    EXPECT_FALSE(u->NewConnection().InTransaction());
    // Rows written before the cancel were rolled back with the rest and must not be counted as
    // inserted.
    EXPECT_EQ(u->InsertCount(), 0);
    EXPECT_EQ(Column(*Db().Connect(), U("SELECT sBarCodeName FROM sys_barcode")), QStringList{U("现有")});
  }
  u->SetCancel(false);
  // The callback refers to the loop's c, which no longer exists here, so it is taken off before
  // the next item reports progress.
  u->SetOnProgress({});
  const int good = AddItem(U("sys_barcode"), U("SELECT rid, sName AS sBarCodeName, sRule AS sBarCodeRule, sName AS sSystem FROM old_barcode WHERE rid <= 3"));
  EXPECT_TRUE(u->Upgrade(U("其后"), good)) << Logged(U("?"), llError).message();
  EXPECT_FALSE(u->NewConnection().InTransaction());
  // The upgrader is disconnected and gone before the table is read, so the rows seen are committed
  // ones and not the view of its own session.
  u->Disconnect();
  u.reset();
  EXPECT_EQ(Column(*Db().Connect(), U("SELECT sBarCodeName FROM sys_barcode ORDER BY rid")), (QStringList{U("B1"), U("B2"), U("B3")}))
      << "the failed items' clearing was undone, so the next item clears";
}

// 系统升级's items: a row the suite refuses is undone alone, wherever it
// lies, and the rows after it are migrated; the item says it met a failure.
TEST_P(DataUpgraderTest, AMigratedRowThatFailsIsUndoneAlone) {
  // Each case ends with w, x and y. The suite already holds w: in the first case the old w meets
  // it, in the second the second x meets the first, in the third the second y does. MigrateItem
  // answers false each time although the other rows are stored.
  Conn().ExecuteNative(U("CREATE TABLE t_code (rid INTEGER, sCode VARCHAR(30))"));
  Conn().ExecuteNative(U("CREATE UNIQUE INDEX ux_t_code ON t_code (sCode)"));
  const struct Case {
    const char* What;
    QStringList Old;
    int Failing;  // the row the log names, from 1
  } cases[] = {
      {"the first row", {U("w"), U("x"), U("y")}, 1},
      {"a middle row", {U("x"), U("x"), U("y")}, 2},
      {"the last row", {U("x"), U("y"), U("y")}, 3},
  };
  auto u = Upgrader();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Each case reads an old table of its own, codes1 to codes3, while t_code is emptied and given
    // its w again.
    const QString table = U("codes%1").arg(++n);
    OldConn->ExecuteNative(U("CREATE TABLE %1 (sCode VARCHAR(30))").arg(table));
    for (const QString& code : c.Old) OldConn->ExecuteNative(U("INSERT INTO %1 (sCode) VALUES (?)").arg(table), {code});
    Conn().ExecuteNative(U("DELETE FROM t_code"));
    Conn().ExecuteNative(U("INSERT INTO t_code (rid, sCode) VALUES (1, ?)"), {U("w")});
    std::vector<LogLine> log;
    // Works through the upgrader's connections, hence the look at its transaction afterwards.
    // Table and query are passed directly, so no item is filed in sys_migration and Prepare is not
    // called.
    TVelSystemMigration migration(*u);
    migration.SetOnLog([&](const QString& text, TVelLogLevel level) { log.push_back({text, level}); });
    EXPECT_FALSE(migration.MigrateItem(U("t_code"), U("SELECT sCode FROM %1").arg(table)));
    EXPECT_FALSE(u->NewConnection().InTransaction());
    // Only the part before the full-width colon is compared, as the database's own message need
    // not be the same for each engine. Exactly one line is expected: had the refused row spoiled
    // the transaction, the rows after it would add more.
    QStringList errors;
    for (const LogLine& l : log)
      if (l.Level == llError) errors << l.Text.section(U("："), 0, 0);
    EXPECT_EQ(errors, QStringList{U("在迁移第 %1 条数据时发生错误").arg(c.Failing)});
    EXPECT_EQ(Column(*Db().Connect(), U("SELECT sCode FROM t_code ORDER BY sCode")), (QStringList{U("w"), U("x"), U("y")}));
  }
}

TEST_P(DataUpgraderTest, FailedRowsGoToTheLogDatabase) {
  // Two old users of one code: the second meets the unique key.
  OldConn->ExecuteNative(U("CREATE TABLE users (sUserCode VARCHAR(30), sUserName VARCHAR(30))"));
  for (const char* n : {"甲", "乙"}) OldConn->ExecuteNative(U("INSERT INTO users VALUES (?, ?)"), {U("u1"), U(n)});
  OldConn->ExecuteNative(U("CREATE TABLE codes (sCode VARCHAR(30))"));
  for (const char* c : {"x", "x", "y"}) OldConn->ExecuteNative(U("INSERT INTO codes VALUES (?)"), {U(c)});
  Conn().ExecuteNative(U("CREATE TABLE t_code (rid INTEGER, sCode VARCHAR(30))"));
  Conn().ExecuteNative(U("CREATE UNIQUE INDEX ux_t_code ON t_code (sCode)"));
  const int item = AddItem(U("t_code"), U("SELECT sCode FROM codes"), U("销售管理"), U("演示商贸"));
  auto u = Upgrader();
  u->Prepare();
  // Unlike MigrateItem, Upgrade answers true although a row was refused; the failure shows in
  // FailureCount and in the log. Of x, x, y the second x fails, which gives 2 inserted, 1 failed
  // and 3 in all, the 2/1/3 of the summary further down.
  ASSERT_TRUE(u->Upgrade(U("编码"), item));
  EXPECT_EQ(u->InsertCount(), 2);
  EXPECT_EQ(u->FailureCount(), 1);
  EXPECT_TRUE(Logged(U("错误记录保存在升级日志数据库的“t_code”表中，rid为“1”"), llError));
  EXPECT_TRUE(Logged(U("可以使用该WHERE条件查询重复记录：sCode = 'x'"), llError));
  EXPECT_EQ(Column(Conn(), U("SELECT sCode FROM t_code ORDER BY sCode")), (QStringList{U("x"), U("y")}));

  ASSERT_TRUE(QFileInfo(u->LogFileName()).fileName().startsWith(U("升级日志-")));
  // Masks out the read rights of group and others and expects none of them: the log database holds
  // copies of the refused rows.
  EXPECT_EQ(QFileInfo(u->LogFileName()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
  // The log is opened as a database by its file name, so the refused row can be queried with its
  // values from a table named like the target.
  auto log = TVelConnection::Open(U("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + u->LogFileName());
  EXPECT_EQ(Column(*log, U("SELECT sCode FROM t_code")), QStringList{U("x")});
  EXPECT_EQ(Column(*log, U("SELECT 新增笔数 || '/' || 失败笔数 || '/' || 总笔数 FROM 汇总信息")), QStringList{U("2/1/3")});
  EXPECT_FALSE(Column(*log, U("SELECT 日志内容 FROM 升级日志 WHERE 日志类型 = ?"), {U("异常")}).isEmpty());
}

TEST_P(DataUpgraderTest, ProductsAndVersionsAreRead) {
  OldConn->ExecuteNative(U("CREATE TABLE sys_param (sSystem VARCHAR(60), sName VARCHAR(100), sValue VARCHAR(255))"));
  OldConn->ExecuteNative(U("INSERT INTO sys_param VALUES (?, ?, ?)"), {U("运行信息"), U("系统表版本"), U("V4.31.001")});
  // The two items differ in system and product: the defaults make the first one a system item,
  // 销售管理 the second a business item. The flag of GetProductNames and GetProductItems chooses
  // between the two groups; the queries themselves are not run here.
  AddItem(U("sys_barcode"), U("SELECT 1 AS rid"));
  AddItem(U("sys_barcode"), U("SELECT 1 AS rid"), U("销售管理"), U("演示商贸"));
  auto u = Upgrader();
  EXPECT_EQ(u->GetSystemTableVersion(), U("V4.31.001"));
  QStringList system, business;
  u->GetProductNames(system, true);
  u->GetProductNames(business, false);
  EXPECT_EQ(system, QStringList{U("V4.31.001-V5.00.001")});
  EXPECT_EQ(business, QStringList{U("演示商贸")});
  EXPECT_EQ(u->GetProductItems(U("演示商贸"), false)->RecordCount(), 1);
}

// The old database of either engine, read by a twin on another thread
// (as the windows run it): the rows arrive.
TEST_P(DataUpgraderTest, ATwinRunsOnAnotherThreadWithItsOwnConnections) {
  MakeOldBarcodes(1, 3);
  const int item = AddItem(U("sys_barcode"), U("SELECT rid, sName AS sBarCodeName, sRule AS sBarCodeRule, sName AS sSystem FROM old_barcode"));
  auto u = Upgrader();
  // The upgrader itself is never prepared here; the twin prepares itself on its thread.
  EXPECT_TRUE(UpgradeByTwinOnAThread(*u, U("条码"), item));
  EXPECT_EQ(Column(Conn(), U("SELECT sBarCodeName FROM sys_barcode ORDER BY rid")), (QStringList{U("B1"), U("B2"), U("B3")}));
  // The window's own connections are untouched by the run and still serve it.
  EXPECT_EQ(u->GetProductItems(U("V4.31.001-V5.00.001"), true)->RecordCount(), 1);
}

// A legacy Access file is read through its staged copy.
TEST_P(DataUpgraderTest, AnAccessFileIsStagedAndRead) {
  TVelTestJetWriter jet;
  jet.AddTable({U("barcode"), {{U("rid"), TVelJetType::Long}, {U("sName"), TVelJetType::Text, 60}, {U("sRule"), TVelJetType::Text, 60}},
                {{1, U("甲"), U("[编码:6]")}, {2, U("乙"), U("[批号:5]")}}, {}});
  const QString file = Run.filePath(U("旧版.mdb"));
  ASSERT_TRUE(jet.Write(file));
  const int item = AddItem(U("sys_barcode"), U("SELECT rid, sName AS sBarCodeName, sRule AS sBarCodeRule, '库存管理' AS sSystem FROM barcode"));
  // The Access file takes the place of the Old database, which stays unused in this test.
  auto u = Upgrader(U("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file);
  u->Prepare();
  ASSERT_TRUE(u->Check(U("条码"), item)) << Logged(U("?"), llError).message();
  ASSERT_TRUE(u->Upgrade(U("条码"), item)) << Logged(U("?"), llError).message();
  EXPECT_EQ(Column(Conn(), U("SELECT sBarCodeRule FROM sys_barcode ORDER BY rid")), (QStringList{U("[编码:6]"), U("[批号:5]")}));

  // A twin runs on another thread with connections of its own, reading the
  // copy already staged (the file itself is gone by then).
  Conn().ExecuteNative(U("DELETE FROM sys_barcode"));
  // With the source gone and sys_barcode emptied, the two rules can only arrive again from the
  // staged copy.
  ASSERT_TRUE(QFile::remove(file));
  EXPECT_TRUE(UpgradeByTwinOnAThread(*u, U("条码"), item));
  EXPECT_EQ(Column(Conn(), U("SELECT sBarCodeRule FROM sys_barcode ORDER BY rid")), (QStringList{U("[编码:6]"), U("[批号:5]")}));
}

// Supplies the values of GetParam(), from which the old database gets its engine; a TEST_P body
// runs only for values instantiated for its fixture.
VEL_INSTANTIATE_DB_TEST(DataUpgraderTest);
