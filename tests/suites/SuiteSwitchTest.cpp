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
  void AddLogs(const QList<qint64>& rids) {
    TVelTransaction tx(*FSource);
    for (qint64 rid : rids)
      FSource->ExecuteNative(QStringLiteral("INSERT INTO sys_log (rid, sUserName, sAction) VALUES (?, ?, ?)"),
                             {rid, QStringLiteral("用户%1").arg(rid), QStringLiteral("'00123")});
    tx.Commit();
  }
  TVelSuiteCopyResult Copy() {
    TVelSuiteCopier copier(*FSource, Conn());
    copier.OnLog = [this](const QString& l) { FLog << l; };
    copier.OnWindow = [this](const QString& t, qint64 a, qint64 b) {
      if (t == QStringLiteral("sys_log")) FWindows << QStringLiteral("%1-%2").arg(a).arg(b);
    };
    return copier.Run();
  }
  QTemporaryDir FDir;
  TVelConnectionPtr FSource;
  QStringList FLog;
  QStringList FWindows;
};

}  // namespace suite_switch_test

using suite_switch_test::SuiteSwitchTest;

TEST_P(SuiteSwitchTest, EveryRowArrivesInWindowsOfRecordIds) {
  QList<qint64> rids;
  for (qint64 i = 1; i <= 1200; ++i) rids << i;
  AddLogs(rids);
  const TVelSuiteCopyResult r = Copy();
  EXPECT_TRUE(r.Complete()) << FLog.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(FWindows, (QStringList{QStringLiteral("0-500"), QStringLiteral("501-1001"), QStringLiteral("1002-1502")}));
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT COUNT(*) FROM sys_log")).toInt(), 1200);
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT sAction FROM sys_log WHERE rid = 1200")).toString(), QStringLiteral("'00123"));
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT sValue FROM sys_param WHERE sName = ?"), {QStringLiteral("中文名称")}).toString(),
            QStringLiteral("维摩公司"));
  // The schema version came along, and new rows are numbered after the copied ones.
  EXPECT_EQ(VelSuiteBuilder::StoredSchemaVersion(Conn()), VelSuiteSchemaVersion);
  Conn().ExecuteNative(QStringLiteral("INSERT INTO sys_log (sUserName) VALUES ('new')"));
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT rid FROM sys_log WHERE sUserName = 'new'")).toInt(), 1201);
  EXPECT_TRUE(FLog.contains(QStringLiteral("迁移表 sys_log 完成，成功 1200 条，失败 0 条")));
  // An empty table issues no window and logs 0 and 0.
  EXPECT_TRUE(FLog.contains(QStringLiteral("迁移表 sys_period 完成，成功 0 条，失败 0 条")));
}

TEST_P(SuiteSwitchTest, TheLoopEndsForNegativeAndScatteredIds) {
  AddLogs({-700, -3, 0, 5, 90000});
  const TVelSuiteCopyResult r = Copy();
  EXPECT_TRUE(r.Complete());
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT COUNT(*) FROM sys_log")).toInt(), 5);
  EXPECT_EQ(FWindows.first(), QStringLiteral("-700--200"));
  EXPECT_LE(FWindows.size(), 182);
}

TEST_P(SuiteSwitchTest, FailuresAreCountedAndLogged) {
  AddLogs({1, 2, 3});
  // A column the target does not have: every row of that table fails.
  FSource->ExecuteNative(QStringLiteral("ALTER TABLE sys_log ADD COLUMN sExtra TEXT"));
  // A table whose name cannot be put into SQL as it stands.
  FSource->ExecuteNative(QStringLiteral("CREATE TABLE \"t-x\" (rid INTEGER PRIMARY KEY, a TEXT)"));
  const TVelSuiteCopyResult r = Copy();
  EXPECT_FALSE(r.Complete());
  EXPECT_EQ(r.FailedRows, 3);
  EXPECT_EQ(r.FailedTables, 1);
  EXPECT_TRUE(FLog.contains(QStringLiteral("迁移表 sys_log 完成，成功 0 条，失败 3 条")));
  EXPECT_TRUE(FLog.contains(QStringLiteral("表名 t-x 中含有不允许的字符")));
  // The other tables were still copied.
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT COUNT(*) FROM sys_param WHERE sName = ?"), {QStringLiteral("中文名称")}).toInt(), 1);
}

TEST_P(SuiteSwitchTest, TablesOfDataDesignsAreMadeLikeTheSource) {
  FSource->ExecuteNative(QStringLiteral("CREATE TABLE t_order (rid INTEGER PRIMARY KEY, sCode TEXT(20), fAmount FLOAT, "
                                        "iCount INTEGER, mNote MEMO, dDate DATE)"));
  FSource->ExecuteNative(QStringLiteral("INSERT INTO t_order VALUES (7, '00123', 12.5, 3, '备注', '2026-01-02')"));
  EXPECT_TRUE(Copy().Complete()) << FLog.join(QLatin1Char('\n')).toStdString();
  auto rows = Conn().QueryNative(QStringLiteral("SELECT rid, sCode, fAmount, iCount, mNote, dDate FROM t_order"));
  ASSERT_EQ(rows->RecordCount(), 1);
  rows->First();
  EXPECT_EQ(rows->AsInteger(0), 7);
  EXPECT_EQ(rows->AsString(1), QStringLiteral("00123"));
  EXPECT_DOUBLE_EQ(rows->AsFloat(2), 12.5);
  EXPECT_EQ(rows->AsInteger(3), 3);
  EXPECT_EQ(rows->AsString(4), QStringLiteral("备注"));
  EXPECT_EQ(rows->AsString(5), QStringLiteral("2026-01-02"));
  // Texts compare ignoring capitals, and new rows are numbered after the copied ones.
  Conn().ExecuteNative(QStringLiteral("INSERT INTO t_order (sCode) VALUES ('ABC')"));
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT rid FROM t_order WHERE sCode = 'abc'")).toInt(), 8);
}

VEL_INSTANTIATE_DB_TEST(SuiteSwitchTest);
