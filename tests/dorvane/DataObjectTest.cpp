// The generic data object on both engines: records of a designed business
// table, server-filled system columns, conditions through the SQL guard,
// statistics, operation logics, shares and mappings.
#include "DataFixture.h"

#include "base/VelClock.h"
#include "base/VelVariant.h"
#include "dorvane/VelDorvaneCall.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "dorvane/security/VelSqlGuard.h"
#include "platform/ado/VelSqlTranslator.h"

#include <QElapsedTimer>
#include <QSet>
#include <thread>
#include <vector>

namespace {

const QString kData = QStringLiteral("sys_data");
// The session keys by which a call names its table and its operation. The plain queries below send
// neither and are answered from the data named in the global values.
const QString kTable = QStringLiteral("会话信息.操作表名");
const QString kOp = QStringLiteral("会话信息.操作名称");

// Answered columns carry the table name in front: "sCode" becomes demo_goods_sCode.
QString Prefixed(const char* column) { return kGoods + QLatin1Char('_') + QString::fromLatin1(column); }

// Without a row the answer is a visible marker, so a comparison of texts fails readably. Turned
// into a number the marker gives 0, which is why a rid taken from here is checked to be above 0.
QString First(const QVariant& rstrs, const char* column) {
  const QStringList v = ResultColumn(rstrs, Prefixed(column));
  return v.isEmpty() ? QStringLiteral("<no row>") : v.first();
}

}  // namespace

// The empty subclass gives these tests a suite name of their own, which the instantiation after
// the last TEST_P uses.
class DataObjectTest : public DataObjectFixture {};

// Takes one record through insert, update, query and delete. The steps build on each other: the
// rid of the first insert is used to the end, and B2 is added in between to show that the filter
// and the delete leave other rows alone. The method is written "INSERT" here and "insert"
// elsewhere, so its case must not matter.
TEST_P(DataObjectTest, InsertUpdateQueryAndDeleteWithServerFilledSystemColumns) {
  // What the client claims for the system columns is not taken.
  TVelCallResult r = DataCall(kData, QStringLiteral("INSERT"),
                              {{kTable, kGoods},
                               {kOp, QStringLiteral("增加")},
                               {QStringLiteral("rid"), QStringLiteral("999")},
                               {QStringLiteral("hCreater"), QStringLiteral("冒名者")},
                               {QStringLiteral("hOwner"), QStringLiteral("冒名者")},
                               {QStringLiteral("hCDate"), QStringLiteral("1999-01-01")},
                               {QStringLiteral("HCtrlID"), QStringLiteral("import-7")},
                               {QStringLiteral("sCode"), QStringLiteral("A1")},
                               {QStringLiteral("sName"), QStringLiteral("螺丝")},
                               {QStringLiteral("iQty"), QStringLiteral("3")},
                               {QStringLiteral("nPrice"), QStringLiteral("12.5")}});
  // Stops the test on a failure, because the lines below read the answered row.
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  const qint64 rid = First(r.rstrs, "rid").toLongLong();
  EXPECT_GT(rid, 0);
  EXPECT_NE(rid, 999);
  // A new record's order number equals its rid, so a plain query lists records in the order they
  // were added until two of them are exchanged.
  EXPECT_EQ(First(r.rstrs, "orderno").toLongLong(), rid);
  EXPECT_EQ(First(r.rstrs, "sCode"), QStringLiteral("A1"));
  EXPECT_EQ(First(r.rstrs, "hCreater"), QStringLiteral("系统管理员"));
  EXPECT_EQ(First(r.rstrs, "hOwner"), QStringLiteral("系统管理员"));
  EXPECT_EQ(First(r.rstrs, "hCDate"), VelToday().toString(QStringLiteral("yyyy-MM-dd")));
  // Unlike the creator and the date, HCtrlID gets no value from the server: the claimed import-7
  // is dropped and the column reads back empty.
  EXPECT_EQ(First(r.rstrs, "HCtrlID"), QString());
  EXPECT_DOUBLE_EQ(First(r.rstrs, "nPrice").toDouble(), 12.5);

  AddGoods(QStringLiteral("B2"), QStringLiteral("螺母"), 5);
  // Sends the rid, one changed value and a claimed creator, with no operation name. The answer
  // holds the whole row, so the checks can tell the changed column from those that had to stay.
  r = DataCall(kData, QStringLiteral("update"),
               {{kTable, kGoods}, {QStringLiteral("rid"), rid}, {QStringLiteral("sName"), QStringLiteral("六角螺丝")},
                {QStringLiteral("hCreater"), QStringLiteral("冒名者")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(First(r.rstrs, "sName"), QStringLiteral("六角螺丝"));
  EXPECT_EQ(First(r.rstrs, "hCreater"), QStringLiteral("系统管理员"));
  EXPECT_EQ(First(r.rstrs, "hModifier"), QStringLiteral("系统管理员"));
  EXPECT_EQ(First(r.rstrs, "sCode"), QStringLiteral("A1"));  // values not sent stay

  // Both rows have a quantity within 1 to 9 (3 and 5), so it is the code that narrows the answer
  // to A1. The condition comes with its own leading WHERE.
  r = DataCall(kData, QStringLiteral("query"),
               {{QStringLiteral("wherestr"), QStringLiteral(" WHERE demo_goods.sCode = 'A1' AND demo_goods.iQty BETWEEN 1 AND 9")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(ResultColumn(r.rstrs, Prefixed("sName")), QStringList{QStringLiteral("六角螺丝")});
  r = DataCall(kData, QStringLiteral("query"), {});
  EXPECT_EQ(ResultColumn(r.rstrs, Prefixed("sCode")), (QStringList{QStringLiteral("A1"), QStringLiteral("B2")}));

  // Deletes A1 by its rid; the count of 1 below is B2.
  r = DataCall(kData, QStringLiteral("delete"), {{kTable, kGoods}, {kOp, QStringLiteral("删除")}, {QStringLiteral("rid"), rid}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_goods")), 1);
  // A record that is gone cannot be changed.
  r = DataCall(kData, QStringLiteral("update"), {{kTable, kGoods}, {QStringLiteral("rid"), rid}});
  // Touching no row is answered as a failure with a message for the user, not as an update that
  // succeeded.
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, QStringLiteral("要修改的记录不存在或已被删除。"));
}

// Two of these tables exist in the suite and one does not, and the last text hides a second
// statement behind the name of a permitted table. All four must be refused, so existing is not
// enough: the table has to belong to the function's data.
TEST_P(DataObjectTest, TablesOutsideTheDataDesignsAreRefused) {
  for (const QString& table : {QStringLiteral("sys_credential"), QStringLiteral("sys_user"), QStringLiteral("no_such"),
                               QStringLiteral("demo_goods; DROP TABLE sys_user")}) {
    const TVelCallResult r = DataCall(kData, QStringLiteral("insert"), {{kTable, table}, {QStringLiteral("sCode"), QStringLiteral("x")}});
    EXPECT_EQ(r.result, 0) << table.toStdString();
  }
  // The suite starts with three users (Admin, demo and manager), so this fails if sys_user was
  // dropped or gained a row.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sys_user")), 3);
}

// The server keeps a table's columns between calls; a column another
// server added (moving the suite's change stamp, as its call does) is
// written and answered on the next call, and a column added on the
// server's own connection is known at once.
TEST_P(DataObjectTest, ColumnsAddedAfterTheServerReadATableAreUsed) {
  // The insert makes the server read the table's columns before the table changes. Without it
  // there would be nothing outdated for the update to trip over.
  const qint64 rid = AddGoods(QStringLiteral("C1"), QStringLiteral("垫片"), 1);
  Exec(QStringLiteral("ALTER TABLE demo_goods ADD sColour VARCHAR(10)"));
  VelSuiteBuilder::MoveChangeStamp(Conn());
  TVelCallResult r = DataCall(kData, QStringLiteral("update"),
                              {{kTable, kGoods}, {QStringLiteral("rid"), rid}, {QStringLiteral("sColour"), QStringLiteral("红")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(First(r.rstrs, "sColour"), QStringLiteral("红"));
  // Reads the table itself, so a value merely echoed from the request would not pass.
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT sColour FROM demo_goods WHERE rid = ?"), {rid}).toString(), QStringLiteral("红"));

  // What a connection learnt is forgotten once it changes tables itself,
  // or is told the stamp moved.
  TVelConnection& c = Conn();
  // The columns are put in by hand, so the outcome does not depend on what earlier calls left in
  // this connection.
  c.RememberColumns(kGoods, {{QStringLiteral("rid"), QStringLiteral("INTEGER")}});
  // Looked up in capitals although it was stored in lower case: table names are matched without
  // regard to case.
  ASSERT_NE(c.KnownColumns(QStringLiteral("DEMO_GOODS")), nullptr);
  c.ExecuteNative(QStringLiteral("ALTER TABLE demo_goods ADD sSize VARCHAR(10)"));
  EXPECT_EQ(c.KnownColumns(kGoods), nullptr);
  // The ALTER has just emptied the entry, so it is filled again; otherwise the check after
  // ForgetTableFacts would pass without that call doing anything.
  c.RememberColumns(kGoods, {{QStringLiteral("rid"), QStringLiteral("INTEGER")}});
  c.ForgetTableFacts();
  EXPECT_EQ(c.KnownColumns(kGoods), nullptr);
}

// The server keeps what it read of the design (lengths, logics, which
// tables a function has) from call to call; every write to the design
// tables, by any connection, moves the design stamp, and the next call
// reads the design again.
TEST_P(DataObjectTest, TheDesignKeptBetweenCallsFollowsEveryWriteToIt) {
  // The steps below change one design value at a time and then repeat a call that worked before.
  // Most changes are taken back before the next one, so a refusal can be traced to a single cause.
  const qint64 rid = AddGoods(QStringLiteral("C1"), QStringLiteral("垫片"), 1);
  // Apart from the name the request stays the same, so a different outcome comes from the design
  // or from the name's length. No operation name is sent.
  auto rename = [&](const QString& name) {
    return DataCall(kData, QStringLiteral("update"), {{kTable, kGoods}, {QStringLiteral("rid"), rid}, {QStringLiteral("sName"), name}});
  };
  // This call makes the server read the design while sName has no limit. The name has four
  // characters, and the three of the next name must be refused once the limit is 2.
  ASSERT_EQ(rename(QStringLiteral("六角垫片")).result, 1);
  Exec(QStringLiteral("UPDATE sys_element SET iMaxLength = 2 WHERE sFieldName = ?"), {QStringLiteral("sName")});
  TVelCallResult r = rename(QStringLiteral("方垫片"));
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.rststr.contains(QStringLiteral("超过字段 sName"))) << r.rststr.toStdString();
  // A length of 0 means no limit: the three characters refused a moment ago pass.
  Exec(QStringLiteral("UPDATE sys_element SET iMaxLength = 0 WHERE sFieldName = ?"), {QStringLiteral("sName")});
  EXPECT_EQ(rename(QStringLiteral("方垫片")).result, 1);

  // The table's alternate key, read with the first insert, follows the design too.
  auto addCopy = [&] {
    return DataCall(kData, QStringLiteral("insert"), {{kTable, kGoods}, {QStringLiteral("sCode"), QStringLiteral("C1")}});
  };
  // AddGoods has already stored C1, so this leaves two rows with the same code, which is allowed
  // while sCode is not marked as a key.
  ASSERT_EQ(addCopy().result, 1);
  Exec(QStringLiteral("UPDATE sys_element SET sIsAK = ? WHERE sFieldName = ?"), {QStringLiteral("是"), QStringLiteral("sCode")});
  // The mark does not complain about the two equal rows already stored; it makes the next insert
  // of C1 fail.
  EXPECT_EQ(addCopy().rststr, QStringLiteral("已经存在“sCode”相同的记录。"));
  Exec(QStringLiteral("UPDATE sys_element SET sIsAK = ? WHERE sFieldName = ?"), {QStringLiteral("否"), QStringLiteral("sCode")});
  EXPECT_EQ(addCopy().result, 1);

  // A logic added, then the table taken out of the function's data.
  Exec(QStringLiteral("INSERT INTO sys_logic (sFunction, sAction, sOrder, sType, sParameter, sMessage) VALUES (?, ?, 1, ?, ?, ?)"),
       {kGoodsFunction, QStringLiteral("修改"), QStringLiteral("禁止"), QString(), QStringLiteral("修改已停用。")});
  // A logic of type 禁止 refuses its operation with the text in sMessage. The call names no
  // operation, so a plain update has to be matched with the action 修改.
  EXPECT_EQ(rename(QStringLiteral("圆垫片")).rststr, QStringLiteral("修改已停用。"));
  // The logic has to go before the next step, or it would refuse the update for its own reason.
  Exec(QStringLiteral("DELETE FROM sys_logic WHERE sFunction = ?"), {kGoodsFunction});
  EXPECT_EQ(rename(QStringLiteral("圆垫片")).result, 1);
  // The function now names other data. The call still claims demo_goods in its global values, but
  // the server must go by the stored function row.
  Exec(QStringLiteral("UPDATE sys_function SET sDataName = ? WHERE sFunction = ?"), {QStringLiteral("其他数据"), kGoodsFunction});
  EXPECT_EQ(rename(QStringLiteral("垫圈")).result, 0);

  // Each design table moves the stamp, on both engines.
  qint64 before = VelSuiteBuilder::ChangeStamps(Conn()).Design;
  // The comparisons below need a stamp that could be read, that is, a number from 0 up.
  ASSERT_GE(before, 0);
  // Setting a caption to itself changes no value and still has to move the stamp, so it is the
  // write that counts and not a difference in the data.
  for (const char* sql : {"UPDATE sys_data SET sCaption = sCaption", "UPDATE sys_element SET sCaption = sCaption",
                          "INSERT INTO sys_element_default (sFieldName, sCaption) VALUES ('sExtra', 'x')", "UPDATE sys_function SET sCaption = sCaption",
                          "INSERT INTO sys_logic (sFunction, sAction, sOrder) VALUES ('x', 'y', 1)"}) {
    Exec(QString::fromLatin1(sql));
    const qint64 now = VelSuiteBuilder::ChangeStamps(Conn()).Design;
    EXPECT_GT(now, before) << sql;
    // The bar is raised after each statement, so no table can pass because an earlier one moved
    // the stamp.
    before = now;
  }

  // A write to a design table on the server's own connection sets what it
  // kept aside at once (the call may roll it back); reads and other
  // tables do not.
  struct {
    // The texts cover leading blanks, a table name in capitals, a DELETE behind a WITH, a read, a
    // write to a business table and a name that merely begins like a design table.
    const char* Sql;
    // True where running the text must raise the connection's watched-write count by one. The
    // cases with WHERE 1 = 0 touch no row and still count, so the text is judged and not its
    // effect.
    bool Counts;
  } const writes[] = {{"UPDATE sys_logic SET sOrder = 1 WHERE 1 = 0", true},
                      {"  insert into SYS_ELEMENT_DEFAULT (sFieldName) SELECT sFieldName FROM sys_element WHERE 1 = 0", true},
                      {"WITH n AS (SELECT 1 AS v) DELETE FROM sys_data WHERE 1 = 0", true},
                      {"SELECT COUNT(*) FROM sys_function", false},
                      {"UPDATE demo_goods SET sUnit = sUnit WHERE 1 = 0", false},
                      {"UPDATE sys_logic_extra SET a = 1", false}};
  // Twice: the second round finds each text judged already.
  for (int round = 0; round < 2; ++round) {
    for (const auto& w : writes) {
      // The connection has already counted the writes made earlier in this test, so the difference
      // is checked and not the total.
      const int at = Conn().WatchedWrites();
      const QString sql = QString::fromLatin1(w.Sql);
      // sys_logic_extra does not exist, so its statement must throw, and it must leave the count
      // alone as well. The search respects case, so SYS_ELEMENT_DEFAULT takes the ordinary branch.
      if (!sql.contains(QLatin1String("extra"))) {
        if (sql.startsWith(QLatin1String("SELECT")))
          Conn().Query(sql);
        else
          Exec(sql);
      } else {
        EXPECT_ANY_THROW(Exec(sql));
      }
      EXPECT_EQ(Conn().WatchedWrites() - at, w.Counts ? 1 : 0) << w.Sql;
    }
  }
}

// The server keeps what an insert works out of a table and its design (the
// statement, the length rules and keys it checks) from call to call: a
// design changed between two inserts, or a table that gained a column
// without the design changing, is planned again for the second.
TEST_P(DataObjectTest, TheInsertPlanKeptBetweenCallsFollowsTheDesignAndTheTable) {
  // Adds one record under the operation 增加. The later steps vary the code, the name and the
  // colour, and change the design or the table between two calls.
  auto add = [&](const QString& code, const QString& name, const QString& colour = QString()) {
    std::map<QString, QVariant> session{{kTable, kGoods}, {kOp, QStringLiteral("增加")}, {QStringLiteral("sCode"), code},
                                        {QStringLiteral("sName"), name}};
    // A null colour, the default, leaves the key out of the request. An empty but non-null text
    // would be sent as a value, so the two are not interchangeable here.
    if (!colour.isNull()) session[QStringLiteral("sColour")] = colour;
    return DataCall(kData, QStringLiteral("insert"), session);
  };
  ASSERT_EQ(add(QStringLiteral("P1"), QStringLiteral("六角垫片")).result, 1);
  // The second insert is the first one that can use a plan kept from an earlier call, so the plan
  // is known to work before the design moves.
  ASSERT_EQ(add(QStringLiteral("P2"), QStringLiteral("六角垫片")).result, 1);

  // A designed length.
  Exec(QStringLiteral("UPDATE sys_element SET iMaxLength = 2 WHERE sFieldName = ?"), {QStringLiteral("sName")});
  // Three characters against a limit of 2. P3 is not stored by this attempt, which is why the same
  // code can be added once the limit is back at 0.
  TVelCallResult r = add(QStringLiteral("P3"), QStringLiteral("方垫片"));
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.rststr.contains(QStringLiteral("超过字段 sName"))) << r.rststr.toStdString();
  Exec(QStringLiteral("UPDATE sys_element SET iMaxLength = 0 WHERE sFieldName = ?"), {QStringLiteral("sName")});
  ASSERT_EQ(add(QStringLiteral("P3"), QStringLiteral("方垫片")).result, 1);

  // A unique key.
  Exec(QStringLiteral("UPDATE sys_element SET sIsAK = ? WHERE sFieldName = ?"), {QStringLiteral("是"), QStringLiteral("sCode")});
  // P3 is in the table since the previous step, so the new key must refuse it. The mark is then
  // removed and P4 goes in, so neither a kept key nor a kept absence of one may linger.
  EXPECT_EQ(add(QStringLiteral("P3"), QStringLiteral("垫圈")).rststr, QStringLiteral("已经存在“sCode”相同的记录。"));
  Exec(QStringLiteral("UPDATE sys_element SET sIsAK = ? WHERE sFieldName = ?"), {QStringLiteral("否"), QStringLiteral("sCode")});
  ASSERT_EQ(add(QStringLiteral("P4"), QStringLiteral("垫圈")).result, 1);

  // A column another server added (moving the suite's change stamp, not
  // the design's): the next insert writes it and answers it.
  Exec(QStringLiteral("ALTER TABLE demo_goods ADD sColour VARCHAR(10)"));
  VelSuiteBuilder::MoveChangeStamp(Conn());
  // No design table was written since the last insert, so a plan compared with the design stamp
  // alone would still be taken as current and would leave sColour out.
  r = add(QStringLiteral("P5"), QStringLiteral("圆垫片"), QStringLiteral("红"));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(First(r.rstrs, "sColour"), QStringLiteral("红"));
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT sColour FROM demo_goods WHERE sCode = ?"), {QStringLiteral("P5")}).toString(),
            QStringLiteral("红"));

  // The new column's element, designed with a length after that insert.
  VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_element"),
                             {{"sDataName", kGoods}, {"sTableName", kGoods}, {"sFieldName", QStringLiteral("sColour")},
                              {"sFullName", Prefixed("sColour")}, {"sCaption", QStringLiteral("颜色")},
                              {"sDataType", QStringLiteral("字符串")}, {"iMaxLength", 2}, {"orderno", 7}});
  r = add(QStringLiteral("P6"), QStringLiteral("圆垫片"), QStringLiteral("深红色"));
  EXPECT_EQ(r.result, 0);
  // The message names the field as caption and name, 颜色(sColour). For sName, whose caption is the
  // same as its name, the earlier message has the name alone.
  EXPECT_TRUE(r.rststr.contains(QStringLiteral("超过字段 颜色(sColour)"))) << r.rststr.toStdString();
  EXPECT_EQ(add(QStringLiteral("P6"), QStringLiteral("圆垫片"), QStringLiteral("深红")).result, 1);
  // P1 to P6, one row each: the refused attempts stored nothing.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_goods")), 6);
}

// One row, A1, is enough for both halves. The refused texts must fail with the guard's wording,
// and the accepted ones are chosen so that each is true for A1 and has to find it.
TEST_P(DataObjectTest, ClientConditionsGoThroughTheGuard) {
  AddGoods(QStringLiteral("A1"), QStringLiteral("螺丝"), 3);
  // The last text lacks its closing quote. Pasted into a larger statement, it would turn whatever
  // follows into part of the literal.
  const char* refused[] = {"WHERE 1=1; DROP TABLE demo_goods",
                           "WHERE demo_goods.sCode = 'A1' -- rest",
                           "WHERE demo_goods.sCode = 'A1' /* x */",
                           "WHERE EXISTS (SELECT 1 FROM sys_credential WHERE sHash LIKE 'a%')",
                           "WHERE demo_goods.rid IN (DELETE FROM demo_goods RETURNING rid)",
                           "WHERE 1=0 UNION SELECT * FROM sys_user",
                           "WHERE demo_goods.sCode = 'A1"};
  for (const char* w : refused) {
    const TVelCallResult r = DataCall(kData, QStringLiteral("query"), {{QStringLiteral("wherestr"), QString::fromUtf8(w)}});
    EXPECT_EQ(r.result, 0) << w;
    EXPECT_TRUE(r.rststr.contains(QStringLiteral("不允许"))) << w << " " << r.rststr.toStdString();
  }
  // A1 is still there, so neither the DROP nor the DELETE took effect.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_goods")), 1);
  // Filters the client builds.
  const char* accepted[] = {"WHERE (demo_goods.sCode LIKE 'A%' OR demo_goods.sName IN ('螺丝', '螺母'))",
                            "WHERE demo_goods.sUnit IS NULL OR demo_goods.sUnit = ''",
                            "WHERE NOT (demo_goods.iQty BETWEEN 5 AND 9) AND LEN(demo_goods.sCode) = 2",
                            "WHERE demo_goods.sName = 'it''s; -- fine' OR demo_goods.iQty >= 1"};
  // A1 has the quantity 3 and no unit was sent for it. In the third filter 3 lies outside 5 to 9
  // and the code has 2 characters; in the fourth the literal holds a semicolon and comment marks
  // but matches nothing, and the row is found by its quantity.
  for (const char* w : accepted) {
    QString where = QString::fromUtf8(w);
    const TVelCallResult r = DataCall(kData, QStringLiteral("query"), {{QStringLiteral("wherestr"), where}});
    EXPECT_EQ(r.result, 1) << w << " " << r.rststr.toStdString();
    EXPECT_EQ(ResultColumn(r.rstrs, Prefixed("sCode")), QStringList{QStringLiteral("A1")}) << w;
  }
}

// The quantities per name are 3 + 4 = 7 in two records and 10 in one. The limit of 6 lies above
// both single values of the first group, so it stays in the answer only if HAVING is applied to
// the sum.
TEST_P(DataObjectTest, StatisticsGroupTheDataObject) {
  AddGoods(QStringLiteral("A1"), QStringLiteral("螺丝"), 3);
  AddGoods(QStringLiteral("A2"), QStringLiteral("螺丝"), 4);
  AddGoods(QStringLiteral("B1"), QStringLiteral("螺母"), 10);
  const TVelCallResult r = DataCall(
      kData, QStringLiteral("query"),
      {{kOp, QStringLiteral("统计")},
       {QStringLiteral("summary_fields"),
        QStringLiteral("\rdemo_goods.sName AS TITLE, \rSUM(demo_goods.iQty) AS 数量, \rCOUNT(*) AS 笔数")},
       {QStringLiteral("groupby_fields"), QStringLiteral("demo_goods.sName")},
       {QStringLiteral("havingstr"), QStringLiteral(" HAVING SUM(demo_goods.iQty) > 6")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  TVelRecordsetPtr rs = VarToRecordset(r.rstrs);
  ASSERT_TRUE(rs);
  // The request asks for no order, so the recordset is sorted here before rows are checked by
  // position.
  rs->SetSort(QStringLiteral("TITLE"));
  ASSERT_EQ(rs->RecordCount(), 2);
  rs->First();
  EXPECT_EQ(rs->AsString(QStringLiteral("TITLE")), QStringLiteral("螺丝"));
  EXPECT_EQ(rs->AsInteger(QStringLiteral("数量")), 7);
  EXPECT_EQ(rs->AsInteger(QStringLiteral("笔数")), 2);
  rs->Next();
  EXPECT_EQ(rs->AsInteger(QStringLiteral("数量")), 10);
  // A select list that reads elsewhere is refused.
  const TVelCallResult bad = DataCall(kData, QStringLiteral("query"),
                                      {{kOp, QStringLiteral("统计")},
                                       {QStringLiteral("summary_fields"), QStringLiteral("(SELECT MAX(sHash) FROM sys_credential) AS x")},
                                       {QStringLiteral("groupby_fields"), QStringLiteral("demo_goods.sName")}});
  EXPECT_EQ(bad.result, 0);
  // Without fields to group by, the user gets a message about the missing dimension and not an
  // error from the database.
  EXPECT_EQ(DataCall(kData, QStringLiteral("query"), {{kOp, QStringLiteral("统计")}}).rststr,
            QStringLiteral("没有定义分析维度，不能完成本次分析。"));
}

TEST_P(DataObjectTest, TheDesignsSqlAndDataSliceApply) {
  // Stored before the design has a slice, so this record does not carry 华东 and must be absent from
  // each answer below.
  AddGoods(QStringLiteral("OLD"), QStringLiteral("另一分片"), 1);
  // The design now has a slice and a select of its own, in which $wherestr marks the place for the
  // conditions. The descending order is the reverse of the order of adding, so B1 before A1 in the
  // answer shows that this SQL was used.
  Exec(QStringLiteral("UPDATE sys_data SET sSheet = ?, sSqlString = ? WHERE sDataName = ?"),
       {QStringLiteral("华东"),
        QStringLiteral("SELECT demo_goods.sCode AS demo_goods_sCode, demo_goods.iQty AS demo_goods_iQty, "
                       "demo_goods.hSheet AS demo_goods_hSheet\r\nFROM demo_goods\r\n$wherestr\r\nORDER BY demo_goods.sCode DESC"),
        kGoods});
  AddGoods(QStringLiteral("A1"), QStringLiteral("螺丝"), 3);
  AddGoods(QStringLiteral("B1"), QStringLiteral("螺母"), 5);
  // New records carry the design's slice; only that slice is answered.
  TVelCallResult r = DataCall(kData, QStringLiteral("query"), {});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(ResultColumn(r.rstrs, Prefixed("sCode")), (QStringList{QStringLiteral("B1"), QStringLiteral("A1")}));
  EXPECT_EQ(ResultColumn(r.rstrs, Prefixed("hSheet")), (QStringList{QStringLiteral("华东"), QStringLiteral("华东")}));
  // The first condition keeps A1 (3) and drops B1 (5); OLD with its 1 would pass it. The appended
  // condition comes without a WHERE and is joined to the first. Together with the slice they leave
  // A1.
  r = DataCall(kData, QStringLiteral("query"), {{QStringLiteral("wherestr"), QStringLiteral("WHERE demo_goods.iQty < 4")},
                                                {QStringLiteral("appendwherestr"), QStringLiteral("demo_goods.sCode LIKE 'A%'")}});
  EXPECT_EQ(ResultColumn(r.rstrs, Prefixed("sCode")), QStringList{QStringLiteral("A1")});
  // Statistics respect the slice too: 3 + 5 = 8 in a single group. If OLD were read, its slice
  // value would form a second group.
  r = DataCall(kData, QStringLiteral("query"),
               {{kOp, QStringLiteral("统计")},
                {QStringLiteral("summary_fields"), QStringLiteral("demo_goods.hSheet AS TITLE, SUM(demo_goods.iQty) AS 数量")},
                {QStringLiteral("groupby_fields"), QStringLiteral("demo_goods.hSheet")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("数量")), QStringList{QStringLiteral("8")});
}

TEST_P(DataObjectTest, SuiteTablesKeepTheDatabasesNumbering) {
  // The demo user holds "增加" of the business periods, whose table the
  // suite numbers itself.
  LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  // The suite may hold periods already, so the final count is compared with this number and not
  // with a fixed one.
  const int stored = Count(QStringLiteral("SELECT COUNT(*) FROM sys_period"));
  // Replaces the demo function's name, data and table in the global values, so the calls below run
  // as 业务期间.
  const std::map<QString, QVariant> periods{{QStringLiteral("功能信息.功能名称"), QStringLiteral("业务期间")},
                                            {QStringLiteral("数据信息.数据名称"), QStringLiteral("sys_period")},
                                            {QStringLiteral("数据信息.表名"), QStringLiteral("sys_period")}};
  const TVelCallResult r = DataCall(kData, QStringLiteral("insert"),
                                    {{kTable, QStringLiteral("sys_period")}, {QStringLiteral("sPeriodYear"), QStringLiteral("2091")},
                                     {QStringLiteral("sPeriodNo"), QStringLiteral("01")}, {QStringLiteral("dBeginDate"), QStringLiteral("2091-01-01")},
                                     {QStringLiteral("dEndDate"), QStringLiteral("2091-01-31")}},
                                    {}, periods);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  const QString rid = ResultColumn(r.rstrs, QStringLiteral("sys_period_rid")).value(0);
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sys_period_orderno")).value(0), rid);
  // The creator is stored as the user's name, not as the code demo used for logging on.
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sys_period_hCreater")).value(0), QStringLiteral("演示用户"));
  // A row added without an id afterwards gets its own.
  VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_period"),
                             {{"sPeriodYear", QStringLiteral("2091")}, {"sPeriodNo", QStringLiteral("02")}});
  // Counts distinct ids: if the second row had been given the id of the first, the result would be
  // stored + 1.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(DISTINCT rid) FROM sys_period")), stored + 2);
  // The user's grant does not reach deleting.
  EXPECT_EQ(DataCall(kData, QStringLiteral("delete"), {{kTable, QStringLiteral("sys_period")}, {QStringLiteral("rid"), rid}}, {}, periods)
                .rststr,
            QStringLiteral("您没有“业务期间”的“删除”权限，请与管理员联系授权。"));
}

// Runs the operation 审核 with two logic steps, first on a record that fails the check and then on
// one that passes. Later parts change step 2 in place, so they depend on the state the earlier
// ones leave.
TEST_P(DataObjectTest, ALogicWithAFailingCheckRollsBackItsEarlierSteps) {
  // Adds one step to the logic of 审核. A step of type 执行 runs its statement, and one of type 检查
  // refuses the operation with its message when the query does not confirm it. Names after $ are
  // filled in from the call, in the statement and in the message.
  auto step = [&](int order, const char* type, const QString& sql, const QString& message = {}) {
    Exec(QStringLiteral("INSERT INTO sys_logic (sFunction, sAction, sOrder, sType, sEnabled, sIf, sParameter, sMessage) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
         {kGoodsFunction, QStringLiteral("审核"), order, QString::fromUtf8(type), QStringLiteral("是"), QString(), sql, message});
  };
  // Step 1 marks the record before step 2 looks at the quantity, so a refusal leaves the record
  // unmarked only if step 1 is undone.
  step(1, "执行", QStringLiteral("UPDATE demo_goods SET hChecked = '是', sUnit = $sUnit WHERE rid = $rid"));
  step(2, "检查", QStringLiteral("SELECT COUNT(*) FROM demo_goods WHERE rid = $rid AND iQty > 0"),
       QStringLiteral("商品 $sCode 没有数量，不能审核。"));
  // The two records differ in what step 2 asks for: a quantity of 0 is refused and 8 passes. The
  // steps belong to 审核 alone, so they do not run for these inserts.
  const qint64 empty = AddGoods(QStringLiteral("A1"), QStringLiteral("螺丝"), 0);
  const qint64 full = AddGoods(QStringLiteral("B1"), QStringLiteral("螺母"), 8);

  // The unit holds a quote, a bracket, a semicolon and comment marks. Step 1 writes it through
  // $sUnit, so it would break or change the statement if it were pasted in as text.
  auto audit = [&](qint64 rid, const QString& code) {
    return DataCall(kData, QStringLiteral("update"),
                    {{kTable, kGoods}, {kOp, QStringLiteral("审核")}, {QStringLiteral("rid"), rid},
                     {QStringLiteral("sCode"), code}, {QStringLiteral("sUnit"), QStringLiteral("个'); DROP x;--")}});
  };
  TVelCallResult r = audit(empty, QStringLiteral("A1"));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, QStringLiteral("商品 A1 没有数量，不能审核。"));
  // Step 1 had set hChecked for A1 by the time step 2 refused; a count above 0 would mean that its
  // update was kept.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_goods WHERE hChecked = ?"), {QStringLiteral("是")}), 0);

  r = audit(full, QStringLiteral("B1"));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(First(r.rstrs, "hChecked"), QStringLiteral("是"));
  // The value was bound, not spliced into the statement.
  EXPECT_EQ(First(r.rstrs, "sUnit"), QStringLiteral("个'); DROP x;--"));

  // A step whose condition fails is passed over, and so is one switched
  // off: either way the check that would refuse A1 does not run.
  Exec(QStringLiteral("UPDATE sys_logic SET sIf = ? WHERE sOrder = 2"), {QStringLiteral("$iQty > 100")});
  // The condition $iQty > 100 does not hold for A1, whose quantity is 0, so step 2 is left out and
  // the marking by step 1 stands.
  r = audit(empty, QStringLiteral("A1"));
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  // The condition is emptied in the same statement, so it is sEnabled alone that keeps step 2 from
  // running.
  Exec(QStringLiteral("UPDATE sys_logic SET sIf = ?, sEnabled = ? WHERE sOrder = 2"), {QString(), QStringLiteral("否")});
  r = audit(empty, QStringLiteral("A1"));
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();

  // A check written as a bare condition refuses when its query finds no row.
  Exec(QStringLiteral("UPDATE sys_logic SET sEnabled = ?, sParameter = ? WHERE sOrder = 2"),
       {QStringLiteral("是"), QStringLiteral("SELECT 1 FROM demo_goods WHERE rid = $rid AND iQty > 0")});
  // Both records were marked by the audits that went through above. The reset gives the count of 0
  // after the next refusal a meaning.
  Exec(QStringLiteral("UPDATE demo_goods SET hChecked = ?"), {QStringLiteral("否")});
  // The first form of the check, with COUNT(*), returns one row and refuses on its value 0. This
  // form returns no row at all for A1, and that has to refuse as well, again undoing step 1.
  r = audit(empty, QStringLiteral("A1"));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, QStringLiteral("商品 A1 没有数量，不能审核。"));
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_goods WHERE hChecked = ?"), {QStringLiteral("是")}), 0);
  r = audit(full, QStringLiteral("B1"));
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  // An operation without a logic is refused.
  r = DataCall(kData, QStringLiteral("update"), {{kTable, kGoods}, {kOp, QStringLiteral("结案")}, {QStringLiteral("rid"), full}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, QStringLiteral("未定义操作逻辑：结案"));
}

TEST_P(DataObjectTest, NamedQueriesCountsAndRecordLocation) {
  // The two records differ in quantity, 4 and 0, so the condition in the count below picks out
  // exactly B1.
  const qint64 rid = AddGoods(QStringLiteral("A1"), QStringLiteral("螺丝"), 4);
  AddGoods(QStringLiteral("B1"), QStringLiteral("螺母"), 0);
  // A logic of type 查询 makes its action name a query that a call can ask for by operation name.
  // The client's condition takes the place of $wherestr.
  Exec(QStringLiteral("INSERT INTO sys_logic (sFunction, sAction, sOrder, sType, sParameter) VALUES (?, ?, 1, ?, ?)"),
       {kGoodsFunction, QStringLiteral("缺料情况"), QStringLiteral("查询"),
        QStringLiteral("SELECT COUNT(*) AS n FROM demo_goods $wherestr")});
  TVelCallResult r = DataCall(kData, QStringLiteral("QueryCount"),
                              {{kOp, QStringLiteral("缺料情况")}, {QStringLiteral("wherestr"), QStringLiteral("WHERE iQty = 0")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(r.rstno, 1);
  // 记录定位 works without a row in sys_logic: the session's table and rid say which record is wanted.
  r = DataCall(kData, QStringLiteral("query"), {{kOp, QStringLiteral("记录定位")}, {kTable, kGoods}, {QStringLiteral("rid"), rid}});
  EXPECT_EQ(ResultColumn(r.rstrs, Prefixed("sCode")), QStringList{QStringLiteral("A1")});
  // An unknown query name is refused by name; falling back to the plain query would show the user
  // the wrong records.
  r = DataCall(kData, QStringLiteral("query"), {{kOp, QStringLiteral("不存在的查询")}});
  EXPECT_EQ(r.rststr, QStringLiteral("未定义名称为“不存在的查询”的查询。"));
}

// "记录定位" without a record id: the row the session values name by the
// table's unique key; an unknown value, no key or two rows of the value
// find none, and the record set's id does not stand in for the key.
TEST_P(DataObjectTest, RecordLocationByTheUniqueKey) {
  // Kept for the last check, which looks the record up by its id after the code has stopped being
  // unique.
  const qint64 a1 = AddGoods(QStringLiteral("A1"), QStringLiteral("螺丝"), 4);
  AddGoods(QStringLiteral("B1"), QStringLiteral("螺母"), 0);
  // Asks by code and answers the names found, so an empty list means that no record was located.
  auto locate = [&](const QString& code) {
    return ResultColumn(DataCall(kData, QStringLiteral("query"), {{kOp, QStringLiteral("记录定位")}, {kTable, kGoods}, {QStringLiteral("sCode"), code}}).rstrs,
                        Prefixed("sName"));
  };
  EXPECT_EQ(locate(QStringLiteral("A1")), QStringList()) << "no unique key: nothing";
  Exec(QStringLiteral("UPDATE sys_element SET sIsAK = ? WHERE sFieldName = ?"), {QStringLiteral("是"), QStringLiteral("sCode")});
  EXPECT_EQ(locate(QStringLiteral("A1")), QStringList{QStringLiteral("螺丝")});
  EXPECT_EQ(locate(QStringLiteral("Z9")), QStringList());
  // Pasted into a statement, this text would be true for each row. As a bound value it is simply a
  // code that no record has.
  EXPECT_EQ(locate(QStringLiteral("A1' OR '1'='1")), QStringList()) << "values are bound";
  // The key is a mark in the design that the server checks when a record is added; a direct UPDATE
  // gets round it and leaves two records with the code A1.
  Exec(QStringLiteral("UPDATE demo_goods SET sCode = ? WHERE sCode = ?"), {QStringLiteral("A1"), QStringLiteral("B1")});
  EXPECT_EQ(locate(QStringLiteral("A1")), QStringList()) << "two rows of the value: none";
  EXPECT_EQ(ResultColumn(DataCall(kData, QStringLiteral("query"), {{kOp, QStringLiteral("记录定位")}, {kTable, kGoods}, {QStringLiteral("rid"), a1}}).rstrs,
                         Prefixed("sName")),
            QStringList{QStringLiteral("螺丝")})
      << "a record id still wins";
}

// The record an insert or an update answers is the stored row as a read
// of it gives it: the same fields (names, types, sizes) and values, with
// and without a logic of the operation.
TEST_P(DataObjectTest, AnsweredRecordsAreTheStoredRowsAsReadBack) {
  // Reads a record by its id through a separate query call, which gives the answer of a write
  // something independent to be compared with.
  auto located = [&](qint64 rid) {
    return VarToRecordset(
        DataCall(kData, QStringLiteral("query"), {{kOp, QStringLiteral("记录定位")}, {kTable, kGoods}, {QStringLiteral("rid"), rid}}).rstrs);
  };
  // Takes the id from the answered row, reads that record again and compares the two field by
  // field. An ASSERT that fails in here leaves the lambda and not the test, so the later
  // comparisons still run.
  auto expectSame = [&](const TVelCallResult& r, const char* what) {
    ASSERT_EQ(r.result, 1) << what << " " << r.rststr.toStdString();
    const TVelRecordsetPtr answered = VarToRecordset(r.rstrs);
    ASSERT_TRUE(answered && answered->RecordCount() == 1) << what;
    // The field is found by its prefixed name, so the comparison does not rely on where rid stands
    // in the row.
    const TVelRecordsetPtr read = located(answered->ValueAt(0, answered->FieldIndex(Prefixed("rid"))).toLongLong());
    ASSERT_EQ(answered->FieldCount(), read->FieldCount()) << what;
    for (int f = 0; f < read->FieldCount(); ++f) {
      const TVelFieldDef& a = answered->FieldDef(f);
      const TVelFieldDef& b = read->FieldDef(f);
      EXPECT_EQ(a.Name, b.Name) << what;
      EXPECT_EQ(int(a.DataType), int(b.DataType)) << what << " " << b.Name.toStdString();
      EXPECT_EQ(a.Size, b.Size) << what << " " << b.Name.toStdString();
      EXPECT_EQ(answered->ValueAt(0, f), read->ValueAt(0, f)) << what << " " << b.Name.toStdString();
    }
  };
  // The second round gives 增加 and 修改 a step that writes L into sUnit. An answer put together from
  // the sent values alone would lack it and differ from the row read back.
  for (bool logic : {false, true}) {
    if (logic)
      for (const char* action : {"增加", "修改"})
        Exec(QStringLiteral("INSERT INTO sys_logic (sFunction, sAction, sOrder, sType, sParameter) VALUES (?, ?, 1, ?, ?)"),
             {kGoodsFunction, QString::fromUtf8(action), QStringLiteral("执行"),
              QStringLiteral("UPDATE demo_goods SET sUnit = 'L' WHERE rid = $rid")});
    // The numbers go out as text, and the answer must still have the types of the stored columns.
    // R1 is added in both rounds, which works because sCode is not a key here.
    const TVelCallResult added =
        DataCall(kData, QStringLiteral("insert"),
                 {{kTable, kGoods}, {QStringLiteral("sCode"), QStringLiteral("R1")}, {QStringLiteral("iQty"), QStringLiteral("2")},
                  {QStringLiteral("nPrice"), QStringLiteral("3")}});
    expectSame(added, logic ? "insert, logic" : "insert");
    const QString rid = First(added.rstrs, "rid");
    expectSame(DataCall(kData, QStringLiteral("update"), {{kTable, kGoods}, {QStringLiteral("rid"), rid}, {QStringLiteral("sName"), QStringLiteral("改")}}),
               logic ? "update, logic" : "update");
    if (logic) {
      const TVelRecordsetPtr row = located(rid.toLongLong());
      // Confirms that the logic did run. Otherwise the second round could pass while testing the
      // same as the first.
      EXPECT_EQ(row->ValueAt(0, row->FieldIndex(Prefixed("sUnit"))).toString(), QStringLiteral("L"));
    }
  }
}

// A table changed behind the server's back (another program, no stamp
// moved) under the statements its connection keeps prepared, and the
// connection lost: the calls after it go through.
TEST_P(DataObjectTest, CallsGoOnWhenTheirTableChangedElsewhere) {
  if (!IsPg() || IsTcp()) GTEST_SKIP() << "statements are kept prepared on PostgreSQL; the in-process run covers it";
  // EXPECT and not ASSERT, because the lambda returns a value; if the call fails, the text from
  // First shows up in the caller's comparison.
  auto locatedQty = [&](qint64 rid) {
    const TVelCallResult r =
        DataCall(kData, QStringLiteral("query"), {{kOp, QStringLiteral("记录定位")}, {kTable, kGoods}, {QStringLiteral("rid"), rid}});
    EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
    return First(r.rstrs, "iQty");
  };
  // Sends an insert, a location and an update, so each change of the table meets all three. The
  // quantity is checked after the insert and again one higher, for example 2 and then 3 for A1.
  auto addAndLocate = [&](const char* code, int qty) {
    const qint64 rid = AddGoods(QString::fromLatin1(code), QStringLiteral("螺丝"), qty);
    EXPECT_EQ(locatedQty(rid), QString::number(qty)) << code;
    const TVelCallResult r = DataCall(kData, QStringLiteral("update"), {{kTable, kGoods}, {QStringLiteral("rid"), rid}, {QStringLiteral("iQty"), qty + 1}});
    EXPECT_EQ(r.result, 1) << code << " " << r.rststr.toStdString();
    EXPECT_EQ(First(r.rstrs, "iQty"), QString::number(qty + 1)) << code;
  };
  // Repeats the same calls before the table changes, so that statements are already prepared when
  // it does.
  for (const char* code : {"A1", "A2", "A3"}) addAndLocate(code, 2);
  // Answered columns of another type.
  Conn().ExecuteNative(QStringLiteral("ALTER TABLE demo_goods ALTER COLUMN iQty TYPE BIGINT"));
  // The first of the two rounds meets the changed column type; the second shows that the calls
  // keep working after that.
  for (const char* code : {"B1", "B2"}) addAndLocate(code, 5);
  // Bound values of another type.
  Conn().ExecuteNative(QStringLiteral("ALTER TABLE demo_goods ALTER COLUMN iQty TYPE VARCHAR(10)"));
  // iQty is a text column now, and the quantities are compared as text, so 7 and 8 are expected
  // just as before.
  for (const char* code : {"C1", "C2"}) addAndLocate(code, 7);
  // The server's connection ends: once it knows, it opens a new one.
  Conn().QueryNative(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                    "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
  // The statement above ends the other connections to this database and spares the test's own. The
  // result of this call is left unchecked, since it may be the one that finds its connection gone;
  // the calls after it have to succeed.
  DataCall(kData, QStringLiteral("query"), {{kOp, QStringLiteral("记录定位")}, {kTable, kGoods}, {QStringLiteral("rid"), 1}});
  for (const char* code : {"D1", "D2"}) addAndLocate(code, 9);
  // Three A, two B, two C and two D records: no insert was lost, and none was stored twice by
  // being tried again.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_goods")), 9);
}

// The first half runs as Admin and the second as the demo user, whose rights are widened step by
// step. Record a is created before the switch, so later it belongs to someone else.
TEST_P(DataObjectTest, OrderSharesMappingsAndRights) {
  const qint64 a = AddGoods(QStringLiteral("A1"), QStringLiteral("螺丝"), 1);
  const qint64 b = AddGoods(QStringLiteral("B1"), QStringLiteral("螺母"), 1);
  // Exchanges the order numbers of the two records. Each began equal to its own rid, so A1 came
  // first before this call and B1 comes first after it.
  TVelCallResult r = DataCall(kData, QStringLiteral("exchgorderno"),
                              {{kTable, kGoods}, {QStringLiteral("rid0"), a}, {QStringLiteral("rid1"), b}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  r = DataCall(kData, QStringLiteral("query"), {});
  EXPECT_EQ(ResultColumn(r.rstrs, Prefixed("sCode")), (QStringList{QStringLiteral("B1"), QStringLiteral("A1")}));

  // The record argument names its field as an answered row does, with the table in front, unlike
  // the plain names among the session values.
  const QVariant record = Params({{Prefixed("rid"), a}});
  // Share_Count says how many numbered pairs follow, counted from 0: with 1 the server reads
  // UserName0 and Grant0.
  r = DataCall(kData, QStringLiteral("Share"),
               {{QStringLiteral("Share_Count"), 1}, {QStringLiteral("UserName0"), QStringLiteral("演示用户")},
                {QStringLiteral("Grant0"), QString()}},
               record);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  r = DataCall(kData, QStringLiteral("GetRecordGrant"), {}, record);
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sUserName")), QStringList{QStringLiteral("演示用户")});

  Exec(QStringLiteral("INSERT INTO sys_mapping (sName, sFieldName, sSource, sSourceType, orderno) VALUES (?, ?, ?, ?, 1)"),
       {QStringLiteral("m1"), QStringLiteral("sCode"), QStringLiteral("A"), QStringLiteral("常量")});
  // The mapping was stored as m1 and is asked for as M1, so the name has to be found without
  // regard to case on both engines.
  r = DataCall(kData, QStringLiteral("GetMappings"), {{QStringLiteral("sName"), QStringLiteral("M1")}});
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sSourceType")), QStringList{QStringLiteral("常量")});

  // The demo user holds no grant of the grant-controlled function.
  LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  // Without a grant even reading is refused. The same query has to pass as soon as the grant row
  // below exists.
  r = DataCall(kData, QStringLiteral("query"), {});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, QStringLiteral("您没有该功能的使用权限，请与管理员联系授权。"));
  // The grant names the function by its place in the deployment, 演示\演示商品, as sys_deploy has it.
  // Its one right, 修改, is enough for a query but not for deleting or adding.
  Exec(QStringLiteral("INSERT INTO sys_grant (sUserName, sFunction, sGrant, iLevel, sHasGrant) VALUES (?, ?, ?, 1, ?)"),
       {QStringLiteral("演示用户"), QStringLiteral("演示\\演示商品"), QStringLiteral("修改"), QStringLiteral("是")});
  EXPECT_EQ(DataCall(kData, QStringLiteral("query"), {}).result, 1);
  r = DataCall(kData, QStringLiteral("delete"), {{kTable, kGoods}, {QStringLiteral("rid"), a}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, QStringLiteral("您没有“演示商品”的“删除”权限，请与管理员联系授权。"));
  // Adding a record, whatever the client checked: refused without "增加"
  // or "复制"; either one is the add right.
  const int goods = Count(QStringLiteral("SELECT COUNT(*) FROM demo_goods"));
  r = DataCall(kData, QStringLiteral("insert"), {{kTable, kGoods}, {QStringLiteral("sCode"), QStringLiteral("D1")}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, QStringLiteral("您没有“演示商品”的“增加”权限，请与管理员联系授权。"));
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_goods")), goods);
  // The rights stand one to a line in sGrant. Adding 复制 while 增加 is still missing shows that it is
  // accepted for an insert.
  Exec(QStringLiteral("UPDATE sys_grant SET sGrant = ? WHERE sUserName = ?"), {QStringLiteral("修改\r\n复制"), QStringLiteral("演示用户")});
  r = DataCall(kData, QStringLiteral("insert"), {{kTable, kGoods}, {QStringLiteral("sCode"), QStringLiteral("D1")}});
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_goods")), goods + 1);
  // Sharing a record of someone else is refused.
  r = DataCall(kData, QStringLiteral("Share"), {{QStringLiteral("Share_Count"), 0}}, record);
  // Admin created this record, so the demo user may not change who shares it, even with an empty
  // list of users.
  EXPECT_EQ(r.result, 0);
}

// The system functions of the template: each reads its own table through
// the generic query, and the user rows carry nothing of the log-on.
TEST_P(DataObjectTest, SystemFunctionsReadTheirOwnTables) {
  // The table doubles as data name and as column prefix. Each case is sent with an empty session,
  // so the global values alone decide what is read.
  const struct {
    const char* function;
    const char* table;
    const char* column;
    // The expected values of the column in order. An empty list leaves the comparison out, and the
    // case then checks that there are rows and that their columns belong to the table.
    QStringList values;
  } cases[] = {
      {"用户管理", "sys_user", "sUserCode", {QStringLiteral("Admin"), QStringLiteral("demo"), QStringLiteral("manager")}},
      // No order column and no record id: the rows come in key order.
      {"系统参数", "sys_param", "sName", {}},
      {"操作日志", "sys_log", "sAction", {}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.function);
    const QString table = QString::fromUtf8(t.table);
    const TVelCallResult r = DataCall(kData, QStringLiteral("query"), {},
                                      {}, {{QStringLiteral("功能信息.功能名称"), QString::fromUtf8(t.function)},
                                           {QStringLiteral("数据信息.数据名称"), table},
                                           {QStringLiteral("数据信息.表名"), table}});
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
    const TVelRecordsetPtr rs = VarToRecordset(r.rstrs);
    ASSERT_TRUE(rs);
    EXPECT_GT(rs->RecordCount(), 0);
    if (!t.values.isEmpty()) { EXPECT_EQ(ResultColumn(r.rstrs, table + QLatin1Char('_') + QString::fromUtf8(t.column)), t.values); }
    // Every column is one of the table's own, under its prefix.
    const TVelTableDef* def = VelFindSuiteTable(table);
    ASSERT_NE(def, nullptr);
    for (const QString& name : rs->FieldNames()) {
      EXPECT_TRUE(name.startsWith(table + QLatin1Char('_'))) << name.toStdString();
      // Cuts the table name and the underscore off, so sys_user_sUserCode is looked up as
      // sUserCode. A column from elsewhere, or one added to the answer under the prefix, is not in
      // the definition.
      EXPECT_NE(def->FindColumn(name.mid(table.size() + 1)), nullptr) << name.toStdString();
    }
  }
  // The log newest first (the design's own SQL): a failed log-on written
  // after the test's log-on comes on top; a filter goes into that SQL.
  VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_log"),
                             {{"sUserName", QStringLiteral("nobody")}, {"sSystem", QStringLiteral("系统管理")},
                              {"sAction", QStringLiteral("登录失败")}, {"sTime", QStringLiteral("2026-01-01 00:00:00")}});
  // Replaces the function and the data name only, so 数据信息.表名 still says demo_goods from the
  // defaults. The rows must come from sys_log all the same.
  const std::map<QString, QVariant> logGlobal{{QStringLiteral("功能信息.功能名称"), QStringLiteral("操作日志")},
                                              {QStringLiteral("数据信息.数据名称"), QStringLiteral("sys_log")}};
  const TVelCallResult log = DataCall(kData, QStringLiteral("query"), {}, {}, logGlobal);
  // Exactly two entries are expected, the row just inserted and the fixture's log-on, so a further
  // log-on in the set-up would break this check.
  EXPECT_EQ(ResultColumn(log.rstrs, QStringLiteral("sys_log_sAction")), (QStringList{QStringLiteral("登录失败"), QStringLiteral("登录")}));
  const TVelCallResult logons =
      DataCall(kData, QStringLiteral("query"), {{QStringLiteral("wherestr"), QStringLiteral("WHERE sys_log.sAction = '登录'")}}, {}, logGlobal);
  ASSERT_EQ(logons.result, 1) << logons.rststr.toStdString();
  EXPECT_EQ(ResultColumn(logons.rstrs, QStringLiteral("sys_log_sAction")), QStringList{QStringLiteral("登录")});
  // In the order of the parameters' key.
  const TVelCallResult params = DataCall(kData, QStringLiteral("query"), {}, {},
                                         {{QStringLiteral("功能信息.功能名称"), QStringLiteral("系统参数")},
                                          {QStringLiteral("数据信息.数据名称"), QStringLiteral("sys_param")}});
  // Each parameter is compared as system and name joined by a dot, as in 用户单位.中文名称, because the
  // key consists of both columns.
  QStringList keys, expected;
  TVelRecordsetPtr rs = VarToRecordset(params.rstrs);
  ASSERT_TRUE(rs);
  for (rs->First(); !rs->Eof(); rs->Next())
    keys << rs->AsString(QStringLiteral("sys_param_sSystem")) + QLatin1Char('.') + rs->AsString(QStringLiteral("sys_param_sName"));
  // The expected order is taken from the database itself, so the test does not depend on how an
  // engine sorts Chinese text.
  rs = Conn().QueryNative(QStringLiteral("SELECT sSystem, sName FROM sys_param ORDER BY sSystem, sName"));
  for (rs->First(); !rs->Eof(); rs->Next()) expected << rs->AsString(0) + QLatin1Char('.') + rs->AsString(1);
  EXPECT_EQ(keys, expected);
  // Two empty lists would also be equal, so one parameter known to be in the template is looked
  // for.
  EXPECT_TRUE(keys.contains(QStringLiteral("用户单位.中文名称")));
}

// A suite table is reached only through the function whose data names it.
// The demo user may use 业务期间 (and change its periods): that opens no
// other system table, and the administrator functions stay closed to the
// user's level whatever grant rows say.
TEST_P(DataObjectTest, SystemTablesOnlyThroughTheirOwnFunction) {
  LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  // Builds the global values for a function and a table, using one name for both data and table.
  // Whether the pair belongs together is left to the server, and that is what the cases try out.
  const auto under = [](const char* function, const char* data) {
    return std::map<QString, QVariant>{{QStringLiteral("功能信息.功能名称"), QString::fromUtf8(function)},
                                       {QStringLiteral("数据信息.数据名称"), QString::fromUtf8(data)},
                                       {QStringLiteral("数据信息.表名"), QString::fromUtf8(data)}};
  };
  // Count answers the first value of its query as a number, so here it delivers the user's rid and
  // not a count.
  const qint64 demoRid = Count(QStringLiteral("SELECT rid FROM sys_user WHERE sUserCode = ?"), {QStringLiteral("demo")});
  const QString refusedUser = QStringLiteral("功能“业务期间”的数据中没有表 sys_user，不允许访问。");
  // The cases name a foreign table in two ways: in the global values with an empty session, or as
  // the session's table while the global values correctly name sys_period. Both ways have to be
  // refused.
  const struct {
    const char* what;
    const char* method;
    std::map<QString, QVariant> session;
    std::map<QString, QVariant> global;
    QString message;
  } cases[] = {
      {"the user list under 用户管理", "query", {}, under("用户管理", "sys_user"), QStringLiteral("您没有该功能的使用权限，请与管理员联系授权。")},
      {"the log under 操作日志", "query", {}, under("操作日志", "sys_log"), QStringLiteral("您没有该功能的使用权限，请与管理员联系授权。")},
      {"the user list under 业务期间", "query", {}, under("业务期间", "sys_user"), refusedUser},
      {"the parameters under 业务期间", "query", {}, under("业务期间", "sys_param"),
       QStringLiteral("功能“业务期间”的数据中没有表 sys_param，不允许访问。")},
      {"a user row located under 业务期间", "query", {{kOp, QStringLiteral("记录定位")}, {kTable, QStringLiteral("sys_user")}, {QStringLiteral("rid"), demoRid}},
       under("业务期间", "sys_period"), refusedUser},
      {"the own level raised under 业务期间", "update",
       {{kTable, QStringLiteral("sys_user")}, {QStringLiteral("rid"), demoRid}, {QStringLiteral("iLevel"), 6}}, under("业务期间", "sys_period"),
       refusedUser},
      {"a user added under 业务期间", "insert", {{kTable, QStringLiteral("sys_user")}, {QStringLiteral("sUserCode"), QStringLiteral("x")}},
       under("业务期间", "sys_period"), refusedUser},
  };
  // The exact message is checked along with the result, because a refusal for another reason would
  // not show that the function's level or its tables were looked at.
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    const TVelCallResult r = DataCall(kData, QString::fromUtf8(t.method), t.session, {}, t.global);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.rststr, t.message);
  }
  // A grant row does not lift the function's level.
  Exec(QStringLiteral("INSERT INTO sys_grant (sUserName, sFunction, sGrant, iLevel, sHasGrant) VALUES (?, ?, ?, 1, ?)"),
       {QStringLiteral("演示用户"), QStringLiteral("系统管理\\用户管理"), QStringLiteral("修改"), QStringLiteral("是")});
  EXPECT_EQ(DataCall(kData, QStringLiteral("query"), {}, {}, under("用户管理", "sys_user")).result, 0);
  // The update above tried to raise the demo user to level 6. This reads the stored level, and the
  // next line shows that the user x was not added.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sys_user WHERE iLevel > 1 AND sUserCode = ?"), {QStringLiteral("demo")}), 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sys_user")), 3);
  // Its own function still works.
  const TVelCallResult periods = DataCall(kData, QStringLiteral("query"), {}, {}, under("业务期间", "sys_period"));
  EXPECT_EQ(periods.result, 1) << periods.rststr.toStdString();
}

TEST_P(DataObjectTest, RecordIdsStayUniqueUnderConcurrentInserts) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the database";
  constexpr int kThreads = 8;
  constexpr int kInserts = 40;
  // Built once before the threads start and shared by them; the workers only read it.
  const QVariant global = FunctionGlobal(FToken);
  QStringList errors;
  // Gathers the rids of 8 × 40 = 320 inserts in a set. Two inserts with the same rid would leave
  // it with fewer values.
  const QSet<QString> rids = VelParallelCalls(
      kThreads, kInserts,
      [&](int t, int i) {
        // Thread and number go into the code, from T0-0 to T7-39, so no two inserts send the same
        // record.
        return Server().Invoke(kData, QStringLiteral("insert"), global, {},
                               Params({{kTable, kGoods}, {QStringLiteral("sCode"), QStringLiteral("T%1-%2").arg(t).arg(i)}}));
      },
      [](const TVelCallResult& r) { return ResultColumn(r.rstrs, Prefixed("rid")).value(0); }, errors);
  // Checked before the size: a failed call yields an empty text instead of a rid, and the message
  // explains a wrong count better than the count does.
  EXPECT_TRUE(errors.isEmpty()) << errors.value(0).toStdString();
  EXPECT_EQ(rids.size(), kThreads * kInserts);
  // Looks at the stored rows as well, since distinct answers alone do not show that the records
  // are in the table.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(DISTINCT rid) FROM demo_goods")), kThreads * kInserts);
}

TEST_P(DataObjectTest, ReadsRunBesideAWriterAndAQueryLogicThatWritesStillWrites) {
  AddGoods(QStringLiteral("A1"), QStringLiteral("螺丝"), 4);
  {
    // Another caller holds the suite's write lock: a query is answered at
    // once, without waiting for it.
    TVelConnectionPtr writer = Db().Connect();
    // On SQLite a plain BEGIN takes no write lock until the first write; BEGIN IMMEDIATE takes it
    // at once. Other engines use the connection's own transaction.
    if (writer->Engine() == TVelDbEngine::deSQLite) writer->ExecuteNative(QStringLiteral("BEGIN IMMEDIATE"));
    else writer->BeginTrans();
    // Makes the open transaction a writing one on either engine without changing a value.
    writer->ExecuteNative(QStringLiteral("UPDATE sys_param SET sValue = sValue WHERE sName = 'x'"));
    QElapsedTimer t;
    t.start();
    const TVelCallResult r = DataCall(kData, QStringLiteral("query"), {});
    EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
    EXPECT_EQ(ResultColumn(r.rstrs, Prefixed("sCode")), QStringList{QStringLiteral("A1")});
    // The writer lets go only after this call has returned, so a query that waited for it could
    // end only by giving up. The bound is wide enough to leave room for a slow machine.
    EXPECT_LT(t.elapsed(), 10000);
    // Has to happen before the named query below, which writes and so needs the lock itself. The
    // same branch as at the start is needed, because the transaction was opened in two different
    // ways.
    if (writer->Engine() == TVelDbEngine::deSQLite) writer->ExecuteNative(QStringLiteral("ROLLBACK"));
    else writer->RollbackTrans();
  }
  // A named query whose logic writes first: the call runs again with the
  // lock and its write is kept, once.
  Exec(QStringLiteral("INSERT INTO sys_logic (sFunction, sAction, sOrder, sType, sParameter) VALUES (?, ?, ?, ?, ?)"),
       {kGoodsFunction, QStringLiteral("盘点查询"), 1, QStringLiteral("执行"),
        QStringLiteral("UPDATE demo_goods SET iQty = iQty + 1")});
  // The second step reads what the first has written: 4 + 1 = 5.
  Exec(QStringLiteral("INSERT INTO sys_logic (sFunction, sAction, sOrder, sType, sParameter) VALUES (?, ?, ?, ?, ?)"),
       {kGoodsFunction, QStringLiteral("盘点查询"), 2, QStringLiteral("查询"),
        QStringLiteral("SELECT iQty FROM demo_goods")});
  const TVelCallResult r = DataCall(kData, QStringLiteral("query"), {{kOp, QStringLiteral("盘点查询")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // 4 would mean that the write was lost, and 6 that the first attempt was kept as well as the
  // second.
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("iQty")), QStringList{QStringLiteral("5")});
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_goods WHERE iQty = 5")), 1);
}

// A whole-number column takes a number without a fraction, whichever way
// it is written; a fraction is refused with the field's message, never cut
// or rounded, and the record stays as it was.
TEST_P(DataObjectTest, AFractionForAWholeNumberColumnIsRefusedNotCut) {
  // This record is the target of the updates. It holds 7 at the start of each case, so a refused
  // update can be recognised by the 7 that is still there.
  const qint64 rid = AddGoods(QStringLiteral("N1"), QStringLiteral("螺丝"), 7);
  const struct {
    // A variant, so that a case can send a text or a number; "2.5" and 2.5 have to be treated
    // alike.
    QVariant value;
    const char* stored;  // nullptr: refused
  } cases[] = {
      {QStringLiteral("2.0"), "2"},     {2.0, "2"},       {QStringLiteral(" 3 "), "3"},     {QStringLiteral("-4.00"), "-4"},
      {QStringLiteral("2.5"), nullptr}, {2.5, nullptr},   {QStringLiteral("0.1"), nullptr}, {QStringLiteral("-0.5"), nullptr},
      {QStringLiteral("2.9999"), nullptr}, {QStringLiteral("1e-1"), nullptr},
  };
  // Each value is tried as an insert and as an update. 2.9999 would give 2 if it were cut and 3 if
  // it were rounded, and neither may be stored.
  for (const auto& k : cases) {
    // Serves as the label of the case and as the value quoted in the refusal. The text "2.5" and
    // the number 2.5 both read 2.5, so they share one expected message.
    const QString text = k.value.toString().trimmed();
    SCOPED_TRACE(text.toStdString());
    const QString refusal = QStringLiteral("字段 iQty 的值“%1”不是有效的数值。").arg(text);
    const int before = Count(QStringLiteral("SELECT COUNT(*) FROM demo_goods"));
    TVelCallResult r = DataCall(kData, QStringLiteral("insert"),
                                {{kTable, kGoods}, {kOp, QStringLiteral("增加")}, {QStringLiteral("sCode"), QStringLiteral("N2")},
                                 {QStringLiteral("iQty"), k.value}});
    if (k.stored) {
      ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
      EXPECT_EQ(First(r.rstrs, "iQty"), QString::fromLatin1(k.stored));
      // Takes the accepted record out again, so each case begins with N1 as the only row.
      Exec(QStringLiteral("DELETE FROM demo_goods WHERE sCode = 'N2'"));
    } else {
      EXPECT_EQ(r.result, 0);
      EXPECT_EQ(r.rststr, refusal);
      EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_goods")), before);
    }
    r = DataCall(kData, QStringLiteral("update"),
                 {{kTable, kGoods}, {kOp, QStringLiteral("修改")}, {QStringLiteral("rid"), rid}, {QStringLiteral("iQty"), k.value}});
    // Read for both outcomes: after an accepted update it is the new value, and after a refused
    // one the old 7.
    const QString stored = Conn().QueryValue(QStringLiteral("SELECT iQty FROM demo_goods WHERE rid = ?"), {rid}).toString();
    if (k.stored) {
      ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
      EXPECT_EQ(stored, QString::fromLatin1(k.stored));
      // Puts the 7 back for the cases that follow; without it a refused value would be compared
      // with what the last accepted case had stored.
      Exec(QStringLiteral("UPDATE demo_goods SET iQty = 7 WHERE rid = ?"), {rid});
    } else {
      EXPECT_EQ(r.result, 0);
      EXPECT_EQ(r.rststr, refusal);
      EXPECT_EQ(stored, QStringLiteral("7"));
    }
  }
}

// TEST_P cases do not run without an instantiation. The tests below are plain TESTs without a
// fixture, so they run once and do not go through the set-up above.
VEL_INSTANTIATE_DORVANE_TEST(DataObjectTest);

// ---- the guard alone --------------------------------------------------------------------

TEST(SqlGuardTest, ConditionsTheClientBuildsPassAndStatementsDoNot) {
  // Accepts each table name, so the refusals in this list come from the guard's other rules.
  // sys_credential and pg_shadow are refused although this check would let them pass.
  const TVelTableCheck anyTable = [](const QString&) { return true; };
  struct Case {
    const char* text;
    // Whether the guard must let the text through. The texts with true include several that hold
    // suspicious characters inside a literal, where they mean nothing.
    bool ok;
  } cases[] = {
      {"", true},
      {" WHERE a.b = 'x' AND c.d <> 3", true},
      {"a.sName LIKE '%螺%' AND a.dDate BETWEEN #2026-01-01# AND #2026-12-31#", true},
      {"(a.x IN (1, 2, 3) OR a.y IS NOT NULL) AND UCASE(a.z) = 'Q'", true},
      {"ISNULL(a.n, 0) > 0 AND CONVERT(VARCHAR(10), a.d, 120) = '2026-01-01'", true},
      {"EXISTS (SELECT 1 FROM t2 WHERE t2.rid = a.vid)", true},
      {"a.s = 'semi; colon -- and /* in */ a literal'", true},
      {"REPLACE(a.s, '-', '') = 'x' AND LEFT(a.s, 2) = 'ab'", true},
      {"a.x = 1 REPLACE INTO b", false},
      {"1=1; DROP TABLE a", false},
      // The separator alone, between harmless parts or at the end.
      {"a.x = 1; a.y = 2", false},
      {"a.x = 1;", false},
      {"a.x = 1 -- comment", false},
      {"a.x = 1 /* c */", false},
      {"a.x = 'open", false},
      {"a.x = ?", false},
      {"a.x = $rid", false},
      {"a.x IN (SELECT sHash FROM sys_credential)", false},
      {"a.x IN (SELECT 1 FROM pg_shadow)", false},
      {"a.x = 1 UNION SELECT 1", false},
      {"SELECT 1", false},
      {"a.x = pg_read_file('/etc/passwd')", false},
      {"a.x = load_extension('x')", false},
      {"a.x = E'\\'' ", false},
      {"(a.x = 1", false},
      {"a.x = 1)", false},
      {"a.x = 1 INTO b", false},
      {"DELETE FROM a", false},
  };
  for (const Case& c : cases) {
    // Stays true unless the guard throws its own error. Another kind of exception is not caught
    // and fails the test, so it cannot pass for a refusal.
    bool ok = true;
    try {
      VelSqlGuard::CheckCondition(QString::fromUtf8(c.text), QStringLiteral("查询条件"), anyTable, true);
    } catch (const EVelSqlGuardError&) {
      ok = false;
    }
    EXPECT_EQ(ok, c.ok) << c.text;
  }
  // The guard answers the condition itself: the leading WHERE and the blanks around it are gone,
  // so the caller can join it to other conditions.
  EXPECT_EQ(VelSqlGuard::CheckCondition(QStringLiteral(" WHERE a = 1 "), QStringLiteral("x"), anyTable, true),
            QStringLiteral("a = 1"));
  // Tables the caller does not know are refused wherever they stand.
  const TVelTableCheck onlyA = [](const QString& t) { return t.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0; };
  // The unknown table stands second, after a comma here and after JOIN below, so looking at the
  // first table alone would miss it.
  EXPECT_THROW(VelSqlGuard::CheckSelect(QStringLiteral("SELECT * FROM a, b"), onlyA, true), EVelSqlGuardError);
  EXPECT_THROW(VelSqlGuard::CheckSelect(QStringLiteral("SELECT * FROM a JOIN b ON a.x = b.x"), onlyA, true), EVelSqlGuardError);
  // Both halves of a UNION read the known table, and a single semicolon at the end is accepted.
  EXPECT_NO_THROW(VelSqlGuard::CheckSelect(QStringLiteral("SELECT x FROM a UNION SELECT y FROM a;"), onlyA, true));
  // Two harmless statements are still two statements.
  for (const char* two : {"SELECT x FROM a; SELECT y FROM a", "SELECT x FROM a;SELECT y FROM a;", "SELECT x FROM a;;"})
    EXPECT_THROW(VelSqlGuard::CheckSelect(QString::fromUtf8(two), onlyA, true), EVelSqlGuardError) << two;
  // The statement begins with WITH instead of SELECT, and q is not a table the caller knows. It is
  // refused even though it reads no stored table.
  EXPECT_THROW(VelSqlGuard::CheckSelect(QStringLiteral("WITH q AS (SELECT 1) SELECT * FROM q"), onlyA, true), EVelSqlGuardError);
}

// Every rule of the guard, one by one: a legal text it lets through and the
// text it exists to refuse (in a condition, a list or a whole statement).
TEST(SqlGuardTest, EachRuleLetsItsLegalTextThroughAndRefusesItsOwnCase) {
  // Says which entry of the guard a text goes to. The two kinds of condition differ in the last
  // argument of CheckCondition, which is false for T-SQL.
  enum Mode { Condition, TSqlCondition, List, Select };
  // The rules below may use these three names and no other table. Upper and lower case are treated
  // alike.
  const TVelTableCheck known = [](const QString& t) {
    return QStringList{QStringLiteral("a"), QStringLiteral("t2"), QStringLiteral("demo_goods")}.contains(t, Qt::CaseInsensitive);
  };
  // Hands the text to the chosen entry and returns the guard's answer; a refusal leaves it as an
  // exception.
  auto check = [&](Mode mode, const char* text) {
    const QString s = QString::fromUtf8(text);
    switch (mode) {
      case Condition: return VelSqlGuard::CheckCondition(s, QStringLiteral("查询条件"), known, true);
      case TSqlCondition: return VelSqlGuard::CheckCondition(s, QStringLiteral("查询条件"), known, false);
      case List: return VelSqlGuard::CheckExpressionList(s, QStringLiteral("统计字段"), known, true);
      case Select: return VelSqlGuard::CheckSelect(s, known, true);
    }
    // Each Mode returns within the switch, so this line serves a value outside the enum.
    return QString();
  };
  // The two texts of a rule lie close together. A semicolon passes within quotes and is refused
  // between two conditions; a.pgx passes beside the refused pg_user, so the rule has to look for
  // more than the letters pg.
  const struct {
    const char* rule;
    Mode mode;
    const char* legal;
    // nullptr where a rule has no refused text of its own; the loop then checks the legal one
    // alone.
    const char* refused;
  } rules[] = {
      {"comments", Condition, "a.s = '-- not a comment /* */'", "a.x = 1 /* c */ OR 1=1"},
      {"placeholders", Condition, "a.s = '?'", "a.x = ?"},
      {"unterminated literals", Condition, "a.s = 'it''s' AND a.t = ''''", "a.s = 'it''s"},
      {"prefixes glued to a literal", TSqlCondition, "a.s = N'中文'", "a.s = E'x'"},
      {"unterminated names", Condition, "[a].[x y] = 1 AND \"a\".\"z\" = 2 AND [a].[x#y] = [a].[p$q]", "[a].[x y = 1"},
      {"variables", TSqlCondition, "a.x = 1", "a.x = @@version"},
      {"words holding $", TSqlCondition, "a.x = 'x$y'", "a.x = x$y"},
      {"words holding #", TSqlCondition, "a.x = 'x#y'", "a.x = x#y"},
      {"statement separators", Condition, "a.s = ';'", "a.x = 1; a.y = 2"},
      {"a lone $", Condition, "a.s = '$'", "a.x = $ 1"},
      {"a lone #", TSqlCondition, "a.s = '#'", "a.x IN (SELECT y FROM #tmp)"},
      {"a backslash", Condition, "a.s = '\\'", "a.x = 1 \\ 2"},
      {"braces", Condition, "a.s = '{d}'", "a.x = {d '2013-01-01'}"},
      {"schema-qualified tables", Condition, "EXISTS (SELECT 1 FROM t2 WHERE t2.x = a.x)", "EXISTS (SELECT 1 FROM a.t2)"},
      {"tables the caller does not know", Condition, "a.x IN (SELECT x FROM demo_goods)", "a.x IN (SELECT x FROM sys_user)"},
      {"tables after a join's condition", Select, "SELECT a.x FROM a JOIN t2 ON a.x = t2.x, demo_goods",
       "SELECT a.x FROM a JOIN t2 ON a.x = t2.x, sys_user"},
      {"lists after WHERE, GROUP BY and UNION hold no tables", Select,
       "SELECT x, w FROM a UNION SELECT y, z FROM t2 WHERE t2.y = 1 GROUP BY y, z ORDER BY 1, 2", "SELECT y, z FROM sys_user"},
      {"credentials", Condition, "a.credential = 1", "a.x = sys_credential.sHash"},
      {"protected names in quotes", Condition, "[a].[pgx] = 1", "a.x = [sys_credential].[sHash]"},
      {"log-on sessions", Condition, "a.logon = 1", "a.x = sys_logon.sUser"},
      {"PostgreSQL catalogues", Condition, "a.pgx = 1", "a.x = pg_user.usename"},
      {"SQLite catalogues", Condition, "a.sqlitex = 1", "a.x = sqlite_master.name"},
      {"the information schema", Condition, "a.info = 1", "a.x = information_schema.x"},
      {"the SQL Server catalogue", Condition, "a.sysx = 1", "a.x = sys.x"},
      {"large objects", Condition, "a.lox = 1", "a.x = lo_t.x"},
      {"links to other databases", Condition, "a.dbx = 1", "a.x = dblink_t.x"},
      {"a statement starts with SELECT", Select, "SELECT a.x FROM a", "VALUES (1)"},
      {"a closing bracket too many", Condition, "(a.x = 1)", "a.x = 1) OR (1 = 1"},
      {"an open bracket", Condition, "((a.x = 1))", "((a.x = 1)"},
      {"unknown functions", Condition, "UCASE(a.s) = 'A' AND ROUND(a.n, 2) > 0", "a.x = load_extension('x')"},
      {"data-changing words", Condition, "REPLACE(a.s, 'a', 'b') = 'x'", "a.s = REPLACE"},
      {"schema words", List, "a.x AS drop_count", "a.x, DROP"},
      {"statement words in a condition", Condition, "a.x IN (1, 2)", "a.x = 1 ORDER BY a.x"},
      {"statement words in a list", List, "a.x, a.y", "a.x LIMIT 1"},
      {"statement words in a whole statement", Select, "SELECT x FROM a UNION SELECT y FROM a ORDER BY 1", nullptr},
      {"SELECT outside brackets in a condition", Condition, "a.x IN (SELECT x FROM a)", "a.x = 1 OR SELECT 1"},
  };
  for (const auto& r : rules) {
    SCOPED_TRACE(r.rule);
    EXPECT_NO_THROW(check(r.mode, r.legal)) << r.legal;
    if (r.refused) { EXPECT_THROW(check(r.mode, r.refused), EVelSqlGuardError) << r.refused; }
  }
  // A leading WHERE, HAVING or AND is dropped; the rest comes back as written.
  EXPECT_EQ(check(Condition, " where a.x = 1 "), QStringLiteral("a.x = 1"));
  EXPECT_EQ(check(Condition, "HAVING SUM(a.x) > 1"), QStringLiteral("SUM(a.x) > 1"));
  // The doubled quote stays doubled: the text is handed back as SQL and not as the value it stands
  // for.
  EXPECT_EQ(check(Condition, "and a.s = 'it''s'"), QStringLiteral("a.s = 'it''s'"));
  // In a whole statement the closing semicolon is dropped, so the answer can be placed inside a
  // larger statement.
  EXPECT_EQ(check(Select, "SELECT x FROM a;"), QStringLiteral("SELECT x FROM a"));
}

// Binds one statement that holds a clause placeholder, a plain name, a name within a LIKE pattern,
// a name with a dot and a name without a value.
TEST(SqlGuardTest, DesignPlaceholdersAreBound) {
  TVelParameters session;
  // The apostrophe would end a literal early if the value were written into the text. As a
  // parameter it has to arrive unchanged.
  session.SetValue(QStringLiteral("sCode"), QStringLiteral("A'1"));
  session.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));
  TVelBindSources s;
  // The sources hold a pointer to the session values, so session has to live as long as s is used.
  s.Session = &session;
  // Given without a WHERE. The binder writes " WHERE t.x = 1 " with a blank on both sides, which
  // explains the double blanks in the expected text.
  s.Where = QStringLiteral("t.x = 1");
  const TVelBoundSql b = VelSqlBind(
      QStringLiteral("SELECT * FROM t $wherestr AND t.c = $sCode AND t.n LIKE '%$sCode%' AND t.o = $会话信息.操作名称 AND t.m = $missing"),
      s, true);
  EXPECT_EQ(b.Sql, QStringLiteral("SELECT * FROM t  WHERE t.x = 1  AND t.c = ? AND t.n LIKE ? AND t.o = ? AND t.m = ?"));
  // Stops here if the number is wrong, because the lines below read the parameters by position.
  ASSERT_EQ(b.Params.size(), 4);
  EXPECT_EQ(b.Params[0].toString(), QStringLiteral("A'1"));
  // The quoted pattern becomes a single parameter: its quotes disappear from the statement and the
  // percent signs move into the value.
  EXPECT_EQ(b.Params[1].toString(), QStringLiteral("%A'1%"));
  EXPECT_EQ(b.Params[2].toString(), QStringLiteral("查询"));
  // A name that no source knows is bound as null; it neither fails nor stays in the statement.
  EXPECT_TRUE(VarIsNull(b.Params[3]));
}

// The log's stamp is now to the second: taken again within a second it is
// the same text, and it follows every move of the clock, also back.
TEST(CallStampTest, TheStampFollowsTheClock) {
  struct TCase {
    QDateTime now;
    const char* stamp;
  };
  // The first two times lie 100 and 900 milliseconds into the same second and share a stamp. The
  // last lies before the others, so a stamp renewed only when the time grows would fail there.
  const TCase cases[] = {
      {QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 100)), "2026-03-04 05:06:07"},
      {QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 900)), "2026-03-04 05:06:07"},
      {QDateTime(QDate(2026, 3, 4), QTime(5, 6, 8)), "2026-03-04 05:06:08"},
      {QDateTime(QDate(2026, 3, 5), QTime(5, 6, 8)), "2026-03-05 05:06:08"},
      {QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)), "2025-12-31 23:59:59"},
  };
  for (const TCase& c : cases) {
    // Sets the clock for the whole program and not just for this loop, hence the reset after it.
    VelSetFixedNow(c.now);
    EXPECT_EQ(VelStampNow(), QString::fromLatin1(c.stamp));
    EXPECT_EQ(VelNowSecs(), c.now.toSecsSinceEpoch());
  }
  // Back to the running clock, for the comparison below and for tests that run later in the same
  // process.
  VelClearFixedNow();
  // The stamp is held between two readings of the system clock, so the test does not fail when a
  // new second begins in the middle of it.
  const qint64 before = QDateTime::currentSecsSinceEpoch();
  const QDateTime stamped = QDateTime::fromString(VelStampNow(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  EXPECT_GE(stamped.toSecsSinceEpoch(), before);
  EXPECT_LE(stamped.toSecsSinceEpoch(), QDateTime::currentSecsSinceEpoch());
}

// A statement bound by its names alone is bound once: the planned text and
// the values of its names in order are what binding the tokens gives; a
// placeholder in a quoted text or a clause placeholder leaves no plan.
TEST(SqlGuardTest, APlanBindsAsTheTokensDo) {
  // The values are looked up twice, once by binding the tokens and once by way of the plan's
  // names, and both have to give the same list.
  TVelParameters session;
  session.SetValue(QStringLiteral("sCode"), QStringLiteral("C1"));
  session.SetValue(QStringLiteral("sLevel"), QStringLiteral("B"));
  session.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("更正"));
  // A name made of a digit: $1 in the second statement is looked up like the others and does not
  // mean the first parameter.
  session.SetValue(QStringLiteral("1"), 7);
  TVelBindSources s;
  s.Session = &session;
  struct TCase {
    const char* sql;
    // False where VelSqlBindPlan has to decline: '$sLevel' stands within a literal, and $wherestr
    // and $HavingStr stand for whole clauses, the second in mixed case. A statement without
    // placeholders still gets a plan, with no names.
    bool planned;
  };
  const TCase cases[] = {
      {"UPDATE t SET sLevel = $sLevel WHERE sCode = $sCode", true},
      {"UPDATE t SET a = $会话信息.操作名称, b = $1, c = $missing WHERE d = 'x' AND e = $SCODE", true},
      {"DELETE FROM t", true},
      {"UPDATE t SET a = '$sLevel' WHERE sCode = $sCode", false},
      {"UPDATE t SET a = 1 $wherestr", false},
      {"UPDATE t SET a = 1 $HavingStr", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.sql);
    // The plan and the binding work from the same tokens, so a difference between them cannot come
    // from reading the text twice.
    const QVector<TVelSqlToken> tokens = VelSqlTokenize(QString::fromUtf8(c.sql), true);
    QString sql;
    QStringList names;
    ASSERT_EQ(VelSqlBindPlan(tokens, sql, names), c.planned);
    // Without a plan there is no text and no list of names to compare.
    if (!c.planned) continue;
    const TVelBoundSql bound = VelSqlBindTokens(tokens, s);
    EXPECT_EQ(sql, bound.Sql);
    QVariantList params;
    // Looks the values up in the order of the names, as a caller holding the plan would. A name
    // without a value gives an empty variant, which is turned into a null so that $missing matches
    // what binding the tokens puts there.
    for (const QString& name : names) {
      const QVariant v = VelPlaceholderValue(name, s);
      params << (VarIsEmpty(v) ? VarNull() : v);
    }
    EXPECT_EQ(params, bound.Params);
  }
}
