// The design object's CreateTable and its loading of layout and parameter
// rows on the demo suite, on each engine: a new table, a table that gains a
// column and keeps its rows, and the statements and callers refused with
// nothing changed.
#include "VelTestDemoSuite.h"
#include "core/VelCreateTableSqlGenerator.h"
#include "core/VelParameters.h"
#include "core/VelTableSchema.h"
#include "core/cio_sys_design.h"
#include "dorvane/schema/VelDesignedTables.h"
#include "platform/ado/VelConnection.h"

#include <gtest/gtest.h>

namespace {

// Runs the design object's CreateTable and LoadData against a live demo suite, then reads the
// database back to see what really changed. Statements builds a list of DDL texts from a schema,
// Create packs that list and the table name into a session parameter string and calls the object,
// and TableExists and ColumnsOf look at the outcome over the suite's own connection. The tests log
// on first, because the value LogOn returns is passed as the global parameter that tells the
// object who is calling. The refusal test keeps a bystander table, so that damage outside the
// requested table would show as well.
QString TC8(const char* utf8) { return QString::fromUtf8(utf8); }

class TableCreationSuiteTest : public TVelDemoSuiteTest {
protected:
  // The statements of table t_ext: code (alternate key), name, and the
  // extra columns asked for, in the suite's dialect.
  QStringList Statements(const QString& table, const QStringList& extra = {}) {
    TVelTableSchema schema(table);
    schema.AddSystemFields();
    schema.AddField(TC8("sCode"), dtString, 20, 0);
    schema.AddField(TC8("sName"), dtString, 60, 0);
    for (const QString& name : extra) schema.AddField(name, dtInteger, 0, 0);
    TVelIndexInfo* ak = schema.AddIndex(TC8("udx_") + table);
    ak->SetUnique(true);
    // No AddField call here declares hSheet, so the key relies on AddSystemFields for it.
    ak->Fields() = QStringList{TC8("sCode"), TC8("hSheet")};
    schema.AddIndex(TC8("idx_%1_sName").arg(table))->Fields() = QStringList{TC8("sName")};
    // Only two dialects are generated: dbkSqlServer when IsPg() holds and dbkAccess otherwise. The
    // tests use the texts as input for CreateTable and never run them on the connection
    // themselves.
    TVelCreateTableSqlGenerator gen(IsPg() ? dbkSqlServer : dbkAccess, &schema);
    gen.Gen();
    QStringList out;
    // The generator's order is kept because the refusal cases depend on it: item 0 is the CREATE
    // TABLE, and item 1 alone is a list without one.
    for (int i = 0; i < gen.Count(); ++i) out << gen.Item(i);
    return out;
  }

  // Passes the list as a count and numbered values: three statements become SqlCount = 3 with
  // Sql0, Sql1 and Sql2. Returns CreateTable's own result, which the tests expect to be 1 when
  // accepted and 0 when refused, and hands out the text that came with it if the caller gave a
  // message pointer.
  int Create(const QVariant& global, const QString& table, const QStringList& sqls, QString* message = nullptr) {
    Tcio_sys_design proxy{QString()};
    proxy.SetSilenceMode(true);
    TVelParameters session;
    session.SetValue(TC8("TableName"), table);
    session.SetValue(TC8("SqlCount"), int(sqls.size()));
    for (int i = 0; i < sqls.size(); ++i) session.SetValue(TC8("Sql%1").arg(i), sqls[i]);
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    const int r = proxy.CreateTable(global, TVelParameters().Str(), session.Str(), rstno, rststr, rstrs);
    if (message) *message = rststr;
    return r;
  }

  bool TableExists(const QString& table) { return Conn().TableExists(table); }
  // The condition 1 = 0 is true for no row, so the query yields the column names without reading
  // data. Names are lower-cased so that an engine's own spelling does not matter; callers must
  // therefore ask for "scode", not "sCode".
  QStringList ColumnsOf(const QString& table) {
    QStringList names;
    for (const QString& n : Conn().QueryNative(TC8("SELECT * FROM %1 WHERE 1 = 0").arg(table))->FieldNames()) names << n.toLower();
    return names;
  }
};

TEST_P(TableCreationSuiteTest, NewTableThenMissingColumnKeepsRows) {
  const QVariant admin = LogOn(TC8("Admin"), TC8("admin1"));
  ASSERT_TRUE(admin.isValid());
  QString message;
  ASSERT_EQ(Create(admin, TC8("t_ext"), Statements(TC8("t_ext")), &message), 1) << message.toStdString();
  ASSERT_TRUE(TableExists(TC8("t_ext")));
  EXPECT_TRUE(ColumnsOf(TC8("t_ext")).contains(TC8("scode")));
  // The schema here has no iQty, so the same lambda serves before and after that column is added.
  const auto insert = [&](int rid, const char* code, const char* name) {
    TVelTableSchema schema(TC8("t_ext"));
    schema.AddSystemFields();
    schema.AddField(TC8("sCode"), dtString, 20, 0);
    schema.AddField(TC8("sName"), dtString, 60, 0);
    VelDesignedTables::InsertRow(Conn(), schema, {{TC8("rid"), rid}, {TC8("sCode"), TC8(code)}, {TC8("sName"), TC8(name)}});
  };
  insert(1, "A", "甲");
  // The same table asked again: nothing to add, the row stays.
  ASSERT_EQ(Create(admin, TC8("t_ext"), Statements(TC8("t_ext")), &message), 1) << message.toStdString();
  // One more column: added, the row keeps its values and gets the empty one.
  ASSERT_EQ(Create(admin, TC8("t_ext"), Statements(TC8("t_ext"), {TC8("iQty")}), &message), 1) << message.toStdString();
  EXPECT_TRUE(ColumnsOf(TC8("t_ext")).contains(TC8("iqty")));
  EXPECT_EQ(Conn().QueryValue(TC8("SELECT COUNT(*) FROM t_ext")).toInt(), 1);
  EXPECT_EQ(Conn().QueryValue(TC8("SELECT sName FROM t_ext WHERE rid = 1")).toString(), TC8("甲"));
  // toInt() gives 0 for NULL as well as for a stored 0, so either counts as the empty value.
  EXPECT_EQ(Conn().QueryValue(TC8("SELECT iQty FROM t_ext WHERE rid = 1")).toInt(), 0);
  // The unique index holds: a second row of the same code is refused.
  EXPECT_ANY_THROW(insert(2, "A", "乙"));
}

TEST_P(TableCreationSuiteTest, RefusedStatementsChangeNothing) {
  const QVariant admin = LogOn(TC8("Admin"), TC8("admin1"));
  ASSERT_TRUE(admin.isValid());
  // The bystander: several cases below try to drop or index it, and its single row is counted
  // again at the end.
  Conn().ExecuteNative(TC8("CREATE TABLE t_keep (rid INTEGER, sCode VARCHAR(20))"));
  Conn().ExecuteNative(TC8("INSERT INTO t_keep (rid, sCode) VALUES (1, 'K')"));
  const QStringList good = Statements(TC8("t_new"));
  struct TCase {
    const char* What;
    QString Table;
    QStringList Sqls;
  };
  // Each case spoils the request in one way. Where a valid CREATE TABLE stands before the bad
  // statement, as in "drop", a t_new left behind would show that the list was run piece by piece
  // before it was refused as a whole.
  const QVector<TCase> cases{
      {"drop", TC8("t_new"), {good[0], TC8("DROP TABLE t_keep")}},
      {"two statements", TC8("t_new"), {good[0] + TC8("; DROP TABLE t_keep")}},
      {"comment", TC8("t_new"), {good[0] + TC8(" -- x")}},
      {"index on another table", TC8("t_new"), {good[0], TC8("CREATE INDEX idx_k ON t_keep(sCode)")}},
      {"table of another name", TC8("t_new"), {Statements(TC8("t_other"))[0]}},
      {"no create table", TC8("t_new"), {good[1]}},
      {"suite table", TC8("sys_user"), Statements(TC8("sys_user"))},
      {"placeholder", TC8("$t_new"), good},
      {"select inside", TC8("t_new"), {TC8("CREATE TABLE t_new (rid INTEGER, sCode VARCHAR(20) DEFAULT (SELECT 1))")}},
  };
  for (const TCase& c : cases) {
    QString message;
    EXPECT_EQ(Create(admin, c.Table, c.Sqls, &message), 0) << c.What;
    EXPECT_FALSE(message.isEmpty()) << c.What;
    // Checked after each case, since a t_new left by one case would also falsify the next.
    EXPECT_FALSE(TableExists(TC8("t_new"))) << c.What;
    EXPECT_TRUE(TableExists(TC8("t_keep"))) << c.What;
  }
  EXPECT_EQ(Conn().QueryValue(TC8("SELECT COUNT(*) FROM t_keep")).toInt(), 1);
  // A user below the design level.
  Conn().Execute(TC8("UPDATE sys_user SET iLevel = 3 WHERE sUserCode = 'demo'"));
  const QVariant manager = LogOn(TC8("demo"), TC8("demo01"));
  ASSERT_TRUE(manager.isValid());
  EXPECT_EQ(Create(manager, TC8("t_new"), good), 0);
  EXPECT_FALSE(TableExists(TC8("t_new")));
}

// Layout rows replace the row of their name, parameter rows the one of
// their system and name.
TEST_P(TableCreationSuiteTest, LoadDataTakesLayoutAndParameterRows) {
  const QVariant admin = LogOn(TC8("Admin"), TC8("admin1"));
  ASSERT_TRUE(admin.isValid());
  // Column values and the target table travel in one parameter string, the table under its own
  // key. The result is checked with EXPECT inside the lambda, so a failed load is reported and the
  // remaining loads still run.
  const auto load = [&](const QString& table, const QList<QPair<QString, QString>>& values) {
    Tcio_sys_design proxy{QString()};
    proxy.SetSilenceMode(true);
    TVelParameters session;
    for (const auto& v : values) session.SetValue(v.first, v.second);
    session.SetValue(TC8("会话信息.操作表名"), table);
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    const int r = proxy.LoadData(admin, TVelParameters().Str(), session.Str(), rstno, rststr, rstrs);
    EXPECT_EQ(r, 1) << rststr.toStdString();
  };
  // Two passes with the same keys tell replacing from appending. The layout row is identical both
  // times and must be counted once; the parameter value is 7 and then 8, so reading 8 shows that
  // the second row took the place of the first.
  for (int i = 0; i < 2; ++i) {
    load(TC8("sys_deploy"), {{TC8("sSystem"), TC8("销售扩展")}, {TC8("sName"), TC8("销售扩展\\样品登记")},
                            {TC8("sFunction"), TC8("销售扩展-样品登记")}, {TC8("sVisible"), TC8("是")}});
    load(TC8("sys_param"), {{TC8("sSystem"), TC8("销售扩展")}, {TC8("sName"), TC8("样品天数")}, {TC8("sValue"), TC8("%1").arg(7 + i)}});
  }
  // The doubled backslash is a single one in the SQL text, the same as in the name loaded above.
  EXPECT_EQ(Conn().QueryValue(TC8("SELECT COUNT(*) FROM sys_deploy WHERE sName = '销售扩展\\样品登记'")).toInt(), 1);
  EXPECT_EQ(Conn().QueryValue(TC8("SELECT sValue FROM sys_param WHERE sSystem = '销售扩展' AND sName = '样品天数'")).toString(),
            TC8("8"));
}

VEL_INSTANTIATE_DB_TEST(TableCreationSuiteTest);

}  // namespace
