/*
 * Tests TVelSuiteCopier, which copies a whole suite from one database into another. The fixture
 * makes a source with the suite's schema, and Conn() is the target, which starts without those
 * tables. Copy() runs a copier whose callbacks record logs and progress in the fixture and answer
 * its questions from FAccept and FOverwrite. The tests set these flags, run the copy and then
 * compare the result, the log and the rows in the target. Much of it concerns what the target
 * holds after a copy that failed, was stopped or was declined.
 */
#include "core/VelDatabase.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "platform/ado/VelConnection.h"
#include "suites/VelSuiteSwitch.h"
#include "VelTestDb.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace suite_switch_test {

// A SQLite suite copied into the test's database (a SQLite file or a
// PostgreSQL database).
class SuiteSwitchTest : public TVelDbTest {
protected:
  void SetUp() override {
    TVelDbTest::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be checked here
    // before going on.
    if (IsSkipped()) return;
    ASSERT_TRUE(FDir.isValid());
    TVelOpenOptions o;
    o.CreateFile = true;
    FSource = TVelConnection::Open(BuildAccessConnectionString(FDir.filePath(QStringLiteral("from.mdb")), false), o);
    VelSuiteBuilder::CreateSchema(*FSource);
    VelSuiteBuilder::InsertRow(*FSource, QStringLiteral("sys_param"),
                               {{QStringLiteral("sSystem"), QStringLiteral("用户单位")},
                                {QStringLiteral("sName"), QStringLiteral("中文名称")},
                                {QStringLiteral("sValue"), QStringLiteral("维摩公司")}});
  }
  // Inserts rows under the given record ids. The text '00123 has an apostrophe and leading zeros,
  // so it changes or fails if it is pasted into SQL or read as a number.
  void AddLogs(const QList<qint64>& rids) {
    TVelTransaction tx(*FSource);
    for (qint64 rid : rids)
      FSource->ExecuteNative(QStringLiteral("INSERT INTO sys_log (rid, sUserName, sAction) VALUES (?, ?, ?)"),
                             {rid, QStringLiteral("用户%1").arg(rid), QStringLiteral("'00123")});
    tx.Commit();
  }
  // Each call uses a new copier, but the recording lists belong to the fixture and keep growing
  // over several calls.
  TVelSuiteCopyResult Copy() {
    TVelSuiteCopier copier(*FSource, Conn());
    copier.OnLog = [this](const QString& l) { FLog << l; };
    copier.OnCurrent = [this](const QString& hint, int position, int) {
      // The space after sys_log keeps out tables whose names merely begin that way.
      if (hint.startsWith(QStringLiteral("正在迁移表 sys_log "))) FPositions << position;
    };
    copier.AcceptFailedRows = [this](const TVelSuiteCopyResult&) { return FAccept; };
    copier.ConfirmOverwrite = [this](const QStringList& tables) {
      FAsked << tables;
      return FOverwrite;
    };
    copier.OnTotal = [this](const QString& hint, int, int) {
      // Compares with the last entry only: many progress calls in a row with one hint leave one
      // entry.
      if (FTotals.isEmpty() || FTotals.last() != hint) FTotals << hint;
    };
    return copier.Run();
  }
  QTemporaryDir FDir;
  TVelConnectionPtr FSource;
  QStringList FLog;
  QList<int> FPositions;
  bool FAccept = false;
  bool FOverwrite = true;
  QStringList FAsked;   // the tables the overwrite question named
  QStringList FTotals;  // the phases, each once
};

// Every row of every table of a database, as text.
QStringList AllRows(TVelConnection& c) {
  QStringList out;
  for (const QString& table : TVelSuiteCopier::TableNames(c)) {
    // A fixed order is needed, since two snapshots of the same rows are compared as lists.
    const TVelRecordsetPtr rs = c.QueryNative(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
    for (int r = 0; r < rs->RecordCount(); ++r) {
      QStringList row{table};
      // The marker keeps Null apart from an empty text.
      for (int f = 0; f < rs->FieldCount(); ++f) row << (rs->IsNullAt(r, f) ? QStringLiteral("<null>") : rs->TextAt(r, f));
      out << row.join(QLatin1Char('|'));
    }
  }
  return out;
}

}  // namespace suite_switch_test

using suite_switch_test::AllRows;
using suite_switch_test::SuiteSwitchTest;

TEST_P(SuiteSwitchTest, EveryRowArrivesInWindowsOfRecordIds) {
  QList<qint64> rids;
  // 1200 is no multiple of 101: eleven full windows cover 1111 rows and the twelfth brings the
  // last 89.
  for (qint64 i = 1; i <= 1200; ++i) rids << i;
  AddLogs(rids);
  const TVelSuiteCopyResult r = Copy();
  EXPECT_TRUE(r.Complete()) << FLog.join(QLatin1Char('\n')).toStdString();
  // Windows of 101 record ids.
  ASSERT_FALSE(FPositions.isEmpty());
  EXPECT_EQ(FPositions.first(), 101);
  EXPECT_EQ(FPositions.last(), 1200);
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT COUNT(*) FROM sys_log")).toInt(), 1200);
  // The apostrophe and the zeros came through unchanged.
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT sAction FROM sys_log WHERE rid = 1200")).toString(), QStringLiteral("'00123"));
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT sValue FROM sys_param WHERE sName = ?"), {QStringLiteral("中文名称")}).toString(),
            QStringLiteral("维摩公司"));
  // The schema version came along, and new rows are numbered after the copied ones.
  EXPECT_EQ(VelSuiteBuilder::StoredSchemaVersion(Conn()), VelSuiteSchemaVersion);
  Conn().ExecuteNative(QStringLiteral("INSERT INTO sys_log (sUserName) VALUES ('new')"));
  // The copied rows brought their own ids, so the target's numbering has to move past 1200, or a
  // new row could collide with a copied one.
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT rid FROM sys_log WHERE sUserName = 'new'")).toInt(), 1201);
  EXPECT_TRUE(FLog.contains(QStringLiteral("迁移表 sys_log 完成，成功 1200 条，失败 0 条")));
  // An empty table issues no window and logs 0 and 0.
  EXPECT_TRUE(FLog.contains(QStringLiteral("迁移表 sys_period 完成，成功 0 条，失败 0 条")));
}

TEST_P(SuiteSwitchTest, TheLoopEndsForNegativeAndScatteredIds) {
  // The ids start below zero and leave a gap of almost 90000, so neither a start at 1 nor a stop
  // at the first empty window would reach all five.
  AddLogs({-700, -3, 0, 5, 90000});
  const TVelSuiteCopyResult r = Copy();
  EXPECT_TRUE(r.Complete());
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT COUNT(*) FROM sys_log")).toInt(), 5);
  // The position counts rows, not ids: it ends at 5, not at 90000.
  EXPECT_EQ(FPositions.last(), 5);
}

// One transaction on the target: a table that fails ends the copy and
// leaves the target as it was; refused rows keep the copy only when
// accepted.
TEST_P(SuiteSwitchTest, FailuresLeaveTheTargetAsItWasUnlessRefusedRowsAreAccepted) {
  AddLogs({1, 2, 3});
  Conn().ExecuteNative(QStringLiteral("CREATE TABLE t_y (rid INTEGER PRIMARY KEY, a VARCHAR(10) UNIQUE)"));
  Conn().ExecuteNative(QStringLiteral("INSERT INTO t_y (rid, a) VALUES (9, 'kept')"));
  FSource->ExecuteNative(QStringLiteral("CREATE TABLE t_y (rid INTEGER PRIMARY KEY, a TEXT)"));
  // The source allows the repeated value, but the target's UNIQUE column takes the first row and
  // refuses the second.
  FSource->ExecuteNative(QStringLiteral("INSERT INTO t_y (rid, a) VALUES (1, 'same'), (2, 'same')"));
  // A table whose name cannot be put into SQL as it stands.
  FSource->ExecuteNative(QStringLiteral("CREATE TABLE \"t-x\" (rid INTEGER PRIMARY KEY, a TEXT)"));
  // Looks at both kinds of change: a table the copy would create must be absent, and a row it
  // would replace must still be there.
  const auto unchanged = [this] {
    EXPECT_FALSE(Conn().TableExists(QStringLiteral("sys_param")));
    EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT a FROM t_y")).toString(), QStringLiteral("kept"));
  };
  TVelSuiteCopyResult r = Copy();
  EXPECT_FALSE(r.Committed);
  EXPECT_EQ(r.FailedTables, 1);
  EXPECT_TRUE(FLog.contains(QStringLiteral("表名 t-x 不合法。"))) << FLog.join(QLatin1Char('\n')).toStdString();
  unchanged();

  FSource->ExecuteNative(QStringLiteral("DROP TABLE \"t-x\""));
  // With the bad table name gone, the refused row in t_y is the only failure left. FAccept is
  // still false, so it is enough to undo the copy.
  r = Copy();
  EXPECT_FALSE(r.Committed);
  EXPECT_EQ(r.FailedRows, 1);
  unchanged();

  FAccept = true;
  r = Copy();
  EXPECT_TRUE(r.Committed);
  // Committed and Complete differ here: the copy was kept, but one row is missing from it.
  EXPECT_FALSE(r.Complete());
  EXPECT_TRUE(FLog.contains(QStringLiteral("迁移表 t_y 完成，成功 1 条，失败 1 条")));
  // PostgreSQL rejects further work in a transaction after an error unless it returns to a
  // savepoint, so these rows also show that the refused row did not spoil the rest.
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT COUNT(*) FROM sys_log")).toInt(), 3);
  // Had the old row with rid 9 stayed beside the new one, there would be two.
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT COUNT(*) FROM t_y")).toInt(), 1);
}

// A stop midway leaves the target as it was.
TEST_P(SuiteSwitchTest, AStopLeavesTheTargetAsItWas) {
  QList<qint64> rids;
  for (qint64 i = 1; i <= 500; ++i) rids << i;
  AddLogs(rids);
  // Uses its own copier because the callback has to call Cancel on it while Run is working.
  TVelSuiteCopier copier(*FSource, Conn());
  copier.OnCurrent = [&](const QString& hint, int position, int) {
    // Positions grow by 101, so the stop comes at 202 of 500, when there is already work to undo.
    if (hint.startsWith(QStringLiteral("正在迁移表 sys_log ")) && position > 200) copier.Cancel();
  };
  const TVelSuiteCopyResult r = copier.Run();
  EXPECT_TRUE(r.Cancelled);
  EXPECT_FALSE(r.Committed);
  EXPECT_FALSE(Conn().TableExists(QStringLiteral("sys_param")));
  // The created tables are gone too, not just their rows.
  EXPECT_FALSE(Conn().TableExists(QStringLiteral("sys_log")));
}

TEST_P(SuiteSwitchTest, TablesOfDataDesignsAreMadeLikeTheSource) {
  // SQLite accepts these type names as they stand, but PostgreSQL has no MEMO, for example, so the
  // copier has to choose types that fit the target.
  FSource->ExecuteNative(QStringLiteral("CREATE TABLE t_order (rid INTEGER PRIMARY KEY, sCode TEXT(20), fAmount FLOAT, "
                                        "iCount INTEGER, mNote MEMO, dDate DATE)"));
  FSource->ExecuteNative(QStringLiteral("INSERT INTO t_order VALUES (7, '00123', 12.5, 3, '备注', '2026-01-02')"));
  EXPECT_TRUE(Copy().Complete()) << FLog.join(QLatin1Char('\n')).toStdString();
  auto rows = Conn().QueryNative(QStringLiteral("SELECT rid, sCode, fAmount, iCount, mNote, dDate FROM t_order"));
  ASSERT_EQ(rows->RecordCount(), 1);
  rows->First();
  EXPECT_EQ(rows->AsInteger(0), 7);
  // The leading zeros survive only if the column stays a text column.
  EXPECT_EQ(rows->AsString(1), QStringLiteral("00123"));
  EXPECT_DOUBLE_EQ(rows->AsFloat(2), 12.5);
  EXPECT_EQ(rows->AsInteger(3), 3);
  EXPECT_EQ(rows->AsString(4), QStringLiteral("备注"));
  EXPECT_EQ(rows->AsString(5), QStringLiteral("2026-01-02"));
  // The rid is the table's key.
  EXPECT_ANY_THROW(Conn().ExecuteNative(QStringLiteral("INSERT INTO t_order (rid, sCode, fAmount, iCount, mNote, dDate) "
                                                       "VALUES (7, 'x', 0, 0, '', '2026-01-03')")));
}

// A target that already holds the suite: the tables are checked before
// anything is written, 否 leaves every row of the target as it was, 是
// replaces them with the source's.
TEST_P(SuiteSwitchTest, ATargetHoldingTheSuiteIsReplacedOnlyWhenTheUserSaysSo) {
  AddLogs({1, 2, 3});
  ASSERT_TRUE(Copy().Complete());
  EXPECT_TRUE(FAsked.isEmpty());  // an empty target is not asked about
  // The target now differs in three ways: a changed value, a missing row and an extra row. A
  // replacing copy has to reverse all three.
  Conn().ExecuteNative(QStringLiteral("UPDATE sys_param SET sValue = '目的公司' WHERE sName = ?"), {QStringLiteral("中文名称")});
  Conn().ExecuteNative(QStringLiteral("DELETE FROM sys_log WHERE rid = 2"));
  Conn().ExecuteNative(QStringLiteral("INSERT INTO sys_log (rid, sUserName) VALUES (40, 'target')"));
  const QStringList before = AllRows(Conn());

  FOverwrite = false;
  // The first copy left its phases in the list, and the check below needs the migration phase to
  // be absent.
  FTotals.clear();
  TVelSuiteCopyResult r = Copy();
  EXPECT_TRUE(r.Declined);
  EXPECT_FALSE(r.Committed);
  EXPECT_TRUE(FAsked.contains(QStringLiteral("sys_param"), Qt::CaseInsensitive));
  EXPECT_TRUE(FTotals.contains(QStringLiteral("正在进行检测数据表")));
  EXPECT_FALSE(FTotals.contains(QStringLiteral("正在进行数据迁移")));
  EXPECT_EQ(AllRows(Conn()), before);

  FOverwrite = true;
  r = Copy();
  EXPECT_TRUE(r.Complete());
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT sValue FROM sys_param WHERE sName = ?"), {QStringLiteral("中文名称")}).toString(),
            QStringLiteral("维摩公司"));
  // The source's rows 1, 2 and 3 are back. Merging instead of replacing would have kept rid 40 and
  // given four.
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT COUNT(*) FROM sys_log")).toInt(), 3);
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT COUNT(*) FROM sys_log WHERE rid = 40")).toInt(), 0);
}

// A table outside the suite's schema with Null values and Null record ids
// arrives whole: no row is counted as failed.
TEST_P(SuiteSwitchTest, TablesOutsideTheSuiteArriveWithTheirNulls) {
  FSource->ExecuteNative(QStringLiteral("CREATE TABLE t_ext (rid INTEGER, sName VARCHAR(20), fQty FLOAT)"));
  // A comparison with NULL is never true in SQL, so a window over rid ranges alone would pass over
  // the last two rows.
  FSource->ExecuteNative(QStringLiteral("INSERT INTO t_ext (rid, sName, fQty) VALUES (1, 'a', NULL), (NULL, NULL, 2.5), (NULL, 'c', NULL)"));
  const TVelSuiteCopyResult r = Copy();
  EXPECT_TRUE(r.Complete()) << FLog.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(FLog.contains(QStringLiteral("迁移表 t_ext 完成，成功 3 条，失败 0 条")));
  // Counted from the three source rows: rid is Null in the second and third, sName in the second,
  // fQty in the first and third. A Null turned into 0 or an empty text would lower these counts.
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT COUNT(*) FROM t_ext WHERE rid IS NULL")).toInt(), 2);
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT COUNT(*) FROM t_ext WHERE sName IS NULL")).toInt(), 1);
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT COUNT(*) FROM t_ext WHERE fQty IS NULL")).toInt(), 2);
}

// TEST_P only defines the tests; this line supplies the databases they run on.
VEL_INSTANTIATE_DB_TEST(SuiteSwitchTest);
