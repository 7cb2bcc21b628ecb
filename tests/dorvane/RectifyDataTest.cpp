// Data corrections through the maintenance object on both engines,
// in-process and relayed by velmor-server over TCP: the row's values bound,
// a row all or nothing, a row that matches nothing refused, statements
// checked when they run, administrators only; the methods load as design
// rows.
#include "DorvaneFixture.h"

namespace VelRectifyDataTest {

QString RdU(const char* s) { return QString::fromUtf8(s); }

const QString kMaintain = QStringLiteral("sys_maintain");

}  // namespace VelRectifyDataTest

using namespace VelRectifyDataTest;

class RectifyDataTest : public DorvaneTest {
protected:
  // Replaces the demo rows of the base fixture. The tests rely on customers KH0001 to KH0004 with
  // known levels and on correction method 1.
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  TVelCallResult Rectify(qint64 id, const std::map<QString, QVariant>& row) {
    std::map<QString, QVariant> session = row;
    // The method id travels in the same map as the row's values, under its prefixed name. The
    // values keep their bare names, which the statements refer to as $sCode or $sLevel.
    session[QStringLiteral("sys_rectify_iRectifyId")] = id;
    return Call(kMaintain, QStringLiteral("RectifyData"), Params(session));
  }
  // A method of its own with these items, in order; answers its id.
  qint64 Method(const char* name, const QStringList& items) {
    Conn().ExecuteNative(QStringLiteral("INSERT INTO sys_rectify (sName, sFieldName) VALUES (?, ?)"), {RdU(name), QStringLiteral("sCode")});
    // The id is looked up by name, so each method a test creates needs a name of its own.
    const qint64 id = Conn().QueryValue(QStringLiteral("SELECT rid FROM sys_rectify WHERE sName = ?"), {RdU(name)}).toLongLong();
    int order = 0;
    // Items are numbered from 1 and spaced by ten: the first becomes item1 with orderno 10, the
    // second item2 with orderno 20. The refusal messages quote these names. The comma before
    // ++order keeps the insert and the step in one statement, as the loop has no braces.
    for (const QString& sql : items)
      Conn().ExecuteNative(QStringLiteral("INSERT INTO sys_rectify_detail (iRectifyId, sItemName, sSqlString, orderno) VALUES (?, ?, ?, ?)"),
                           {id, QStringLiteral("item%1").arg(order + 1), sql, (order + 1) * 10}),
          ++order;
    return id;
  }
  QString Level(const char* code) {
    return Conn().QueryValue(QStringLiteral("SELECT sLevel FROM bas_customer WHERE sCode = ?"), {RdU(code)}).toString();
  }
};

TEST_P(RectifyDataTest, ARowIsCorrectedWithItsValuesBoundOrRefusedWhole) {
  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  // Counted before the call, so the check below measures the one row added, whatever the log held
  // already.
  const int logs = Count(QStringLiteral("SELECT COUNT(*) FROM sys_log WHERE sAction = ?"), {RdU("数据更正")});
  // The demo method 客户等级调整 (sCode, sLevel).
  TVelCallResult r = Rectify(1, {{QStringLiteral("sCode"), QStringLiteral("KH0001")}, {QStringLiteral("sLevel"), QStringLiteral("C")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Level("KH0001"), QStringLiteral("C"));
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sys_log WHERE sAction = ?"), {RdU("数据更正")}), logs + 1);

  struct Case {
    const char* code;
    // An unknown code, a code with quotes and an empty code. Pasted into the statement, the second
    // would read sCode = 'x' OR '1'='1' and hit every customer; bound as a value it is just a code
    // that nobody has.
    const char* level;
  } nomatch[] = {{"KH9999", "A"}, {"x' OR '1'='1", "Z"}, {"", "Z"}};
  for (const Case& c : nomatch) {
    r = Rectify(1, {{QStringLiteral("sCode"), RdU(c.code)}, {QStringLiteral("sLevel"), RdU(c.level)}});
    EXPECT_EQ(r.result, 0) << c.code;
    // A statement that changes no row counts as an error, and the message names the item, so the
    // user can tell which step found nothing.
    EXPECT_EQ(r.rststr, RdU("更正项目“调整等级”没有找到需要更正的记录。")) << c.code;
  }
  // Level Z is used by the quoted and the empty code alone, so a single customer with it would
  // mean one of them had matched.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM bas_customer WHERE sLevel = 'Z'")), 0);

  // The second item matches nothing: the first is undone with it.
  const qint64 two = Method("两步", {QStringLiteral("UPDATE bas_customer SET sLevel = 'Q' WHERE sCode = $sCode"),
                                     QStringLiteral("UPDATE bas_customer SET sArea = 'x' WHERE sCode = 'nobody'")});
  r = Rectify(two, {{QStringLiteral("sCode"), QStringLiteral("KH0002")}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, RdU("更正项目“item2”没有找到需要更正的记录。"));
  // The first item had matched KH0002 and set Q. Reading A again shows that the items of a row
  // stand or fall together.
  EXPECT_EQ(Level("KH0002"), QStringLiteral("A"));
  // A definition that does not exist.
  r = Rectify(999, {{QStringLiteral("sCode"), QStringLiteral("KH0002")}});
  EXPECT_EQ(r.result, 0);
  EXPECT_FALSE(r.rststr.isEmpty());
}

// A method changed between two rows (here by another connection, as a
// designer on another server would) counts from the next row on.
TEST_P(RectifyDataTest, AChangedMethodCountsFromTheNextRow) {
  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  const qint64 id = Method("改", {QStringLiteral("UPDATE bas_customer SET sLevel = 'P' WHERE sCode = $sCode")});
  const std::map<QString, QVariant> row{{QStringLiteral("sCode"), QStringLiteral("KH0004")}};
  ASSERT_EQ(Rectify(id, row).result, 1);
  EXPECT_EQ(Level("KH0004"), QStringLiteral("P"));
  // Written straight to the database, past the server, so a copy of the method kept from the first
  // call would set P again.
  Conn().ExecuteNative(QStringLiteral("UPDATE sys_rectify_detail SET sSqlString = ? WHERE iRectifyId = ?"),
                       {QStringLiteral("UPDATE bas_customer SET sLevel = 'R' WHERE sCode = $sCode"), id});
  ASSERT_EQ(Rectify(id, row).result, 1);
  EXPECT_EQ(Level("KH0004"), QStringLiteral("R"));
  // Order 20 puts this after the item that Method created with 10, so the first item has run by
  // the time this one finds nothing.
  Conn().ExecuteNative(QStringLiteral("INSERT INTO sys_rectify_detail (iRectifyId, sItemName, sSqlString, orderno) VALUES (?, ?, ?, 20)"),
                       {id, QStringLiteral("item2"), QStringLiteral("UPDATE bas_customer SET sArea = 'x' WHERE sCode = 'nobody'")});
  TVelCallResult r = Rectify(id, row);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, RdU("更正项目“item2”没有找到需要更正的记录。"));
  // Removes the items but keeps the method itself; the next step removes that too. The two states
  // must give different messages.
  Conn().ExecuteNative(QStringLiteral("DELETE FROM sys_rectify_detail WHERE iRectifyId = ?"), {id});
  r = Rectify(id, row);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, RdU("更正方法“改”没有定义更正项目。"));
  Conn().ExecuteNative(QStringLiteral("DELETE FROM sys_rectify WHERE rid = ?"), {id});
  r = Rectify(id, row);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, RdU("未发现更正定义“%1”。").arg(id));
  // Still the value of the last successful row: none of the three refused calls changed it.
  EXPECT_EQ(Level("KH0004"), QStringLiteral("R"));
}

TEST_P(RectifyDataTest, StatementsAreCheckedWhenTheyRun) {
  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  // One sample for each kind of refusal: a second statement after a semicolon, a trailing comment,
  // a DROP, a SELECT, an update of the credential table, and a bare ? for which the row supplies
  // no named value.
  const char* refused[] = {
      "UPDATE bas_customer SET sLevel = 'A' WHERE sCode = $sCode; DROP TABLE bas_customer",
      "UPDATE bas_customer SET sLevel = 'A' WHERE sCode = $sCode -- all",
      "DROP TABLE bas_customer",
      "SELECT * FROM bas_customer",
      "UPDATE sys_credential SET sHash = 'x'",
      "UPDATE bas_customer SET sLevel = ? WHERE sCode = $sCode",
  };
  for (const char* sql : refused) {
    // The insert goes directly into the table, so a bad statement can be stored and has to be
    // caught at the call. The statement doubles as the method name, which keeps the names
    // distinct.
    const qint64 id = Method(sql, {RdU(sql)});
    const TVelCallResult r = Rectify(id, {{QStringLiteral("sCode"), QStringLiteral("KH0003")}});
    EXPECT_EQ(r.result, 0) << sql;
    // Only the start is compared, because the reason after the colon depends on the statement.
    EXPECT_TRUE(r.rststr.startsWith(RdU("更正项目“item1”的语句不能执行："))) << sql << " " << r.rststr.toStdString();
  }
  EXPECT_TRUE(Conn().TableExists(QStringLiteral("bas_customer")));
  // The first two statements begin with a valid update to level A. Finding B shows that not even
  // that leading part was run.
  EXPECT_EQ(Level("KH0003"), QStringLiteral("B"));
}

TEST_P(RectifyDataTest, OnlyAdministratorsCorrectAndMethodsLoadAsDesignRows) {
  LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  TVelCallResult r = Rectify(1, {{QStringLiteral("sCode"), QStringLiteral("KH0001")}, {QStringLiteral("sLevel"), QStringLiteral("C")}});
  EXPECT_EQ(r.result, 0);
  // Reads the row itself, because a failed result alone would not show that the correction was
  // held back. The same values succeed for Admin in the first test.
  EXPECT_EQ(Level("KH0001"), QStringLiteral("A"));
  r = Call(kMaintain, QStringLiteral("NoSuchMethod"));
  EXPECT_EQ(r.result, 0);

  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  // Adds an item to method 1 through the design object instead of direct SQL: the session names
  // the target table, and the other keys are the columns of the new row.
  r = Call(QStringLiteral("sys_design"), QStringLiteral("LoadData"),
           Params({{RdU("会话信息.操作表名"), QStringLiteral("sys_rectify_detail")},
                   {QStringLiteral("iRectifyId"), 1},
                   {QStringLiteral("sItemName"), RdU("记录")},
                   {QStringLiteral("sSqlString"), QStringLiteral("UPDATE bas_customer SET sContact = $sLevel WHERE sCode = $sCode")}}));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // Method 1 starts with a single item, so two means the loaded row was added beside it and did
  // not replace it.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sys_rectify_detail WHERE iRectifyId = 1")), 2);
}

VEL_INSTANTIATE_DORVANE_TEST(RectifyDataTest);
