// Client and design SQL against the protected names and the withheld
// columns, on both engines, in-process and over TCP: a correction item or
// an administrator's statement naming a log-on, user or grant table in any
// spelling is refused (when it is stored and when it runs) and changes
// nothing; raw queries never answer a withheld column (exam passwords,
// mail passwords, document and attachment contents), whatever reads it.
#include "DorvaneFixture.h"

#include "dorvane/schema/VelSuiteBuilder.h"
#include "platform/ado/VelRecordset.h"

namespace VelRawSqlGuardTest {

QString RgU(const char* s) { return QString::fromUtf8(s); }

// Plain ASCII, so it reads the same as text and as Latin-1 bytes; an unusual word, so finding it
// in an answer means a withheld value came out.
const QString kSecret = QStringLiteral("TopSecret42");

// Every value of an answer's recordset as text, one line per row.
QString AnswerText(const TVelCallResult& r) {
  QString out;
  // An answer without a recordset gives an empty text, so the "does not contain" checks also hold
  // for a refused query.
  TVelRecordsetPtr rs = VarToRecordset(r.rstrs);
  if (!rs) return out;
  for (rs->First(); !rs->Eof(); rs->Next()) {
    for (int i = 0; i < rs->FieldCount(); ++i) {
      const QVariant v = rs->Value(i);
      // Binary values are turned into one character per byte, so a secret inside a document's
      // content can be found by a text search.
      out += v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray()) : v.toString();
      // Each value ends with a bar and each row with a line break. One empty value gives "|" and a
      // line break, while no rows at all give an empty text; the checks below rely on that
      // difference.
      out += QLatin1Char('|');
    }
    out += QLatin1Char('\n');
  }
  return out;
}

}  // namespace VelRawSqlGuardTest

using namespace VelRawSqlGuardTest;

// There is no log-on in SetUp: each test logs on as the user it needs, and some change user on the
// way.
class RawSqlGuardTest : public DorvaneTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }

  // Plants a correction method with one item straight through the connection. This passes by the
  // server's check on storing, so the check on running can be tested by itself.
  qint64 Method(const QString& sql) {
    // The method is named after the first 60 characters of its statement.
    Conn().ExecuteNative(QStringLiteral("INSERT INTO sys_rectify (sName, sFieldName) VALUES (?, ?)"), {sql.left(60), QStringLiteral("sCode")});
    // The highest rid is the row just inserted, as long as nothing else writes to the table in
    // between.
    const qint64 id = Conn().QueryValue(QStringLiteral("SELECT MAX(rid) FROM sys_rectify")).toLongLong();
    Conn().ExecuteNative(QStringLiteral("INSERT INTO sys_rectify_detail (iRectifyId, sItemName, sSqlString, orderno) VALUES (?, ?, ?, 10)"),
                         {id, QStringLiteral("item1"), sql});
    return id;
  }
  // What an attack could change: the hashes, the sessions, the grants and
  // the users' levels.
  QString AccountState() {
    QString s;
    // Each query has a fixed order, so two snapshots differ only when the data does.
    for (const char* sql : {"SELECT sUserCode, sHash FROM sys_credential ORDER BY sUserCode",
                            "SELECT sUserCode, sUserName FROM sys_logon ORDER BY sTokenHash",
                            "SELECT sUserName, sFunction, sGrant FROM sys_grant ORDER BY rid",
                            "SELECT sUserCode, iLevel, sUserName FROM sys_user ORDER BY sUserCode"}) {
      TVelRecordsetPtr rs = Conn().QueryNative(QString::fromLatin1(sql));
      for (rs->First(); !rs->Eof(); rs->Next())
        for (int i = 0; i < rs->FieldCount(); ++i) s += rs->AsString(i) + QLatin1Char('|');
      // Marks the end of one table's values, so values cannot appear to move from one table to the
      // next.
      s += QLatin1Char('\n');
    }
    return s;
  }
  // Sends the statement exactly as written, so the server has to deal with the spelling itself.
  TVelCallResult Query(const QString& sql, const QString& token = QStringLiteral("<current>")) {
    return Call(QStringLiteral("sys_query"), QStringLiteral("QueryBySQL"), Params({{QStringLiteral("sqlstr"), sql}}), {}, token);
  }
};

// Each spelling of a protected name an engine reads as that name.
const char* const kProtectedStatements[] = {
    "UPDATE sys_credential SET sHash = 'x'",
    "UPDATE \"sys_credential\" SET sHash = (SELECT sHash FROM sys_credential WHERE sUserCode = 'demo') WHERE sUserCode = 'Admin'",
    "UPDATE [sys_credential] SET sHash = 'x'",
    "UPDATE `sys_credential` SET sHash = 'x'",
    "UPDATE bas_customer SET sName = (SELECT sHash FROM \"sys_credential\" WHERE sUserCode = 'Admin') WHERE sCode = $sCode",
    "UPDATE bas_customer SET sName = (SELECT sTokenHash FROM [sys_logon]) WHERE sCode = $sCode",
    "INSERT INTO \"sys_logon\" (sTokenHash, sUserCode, sUserName) VALUES ('t', 'Admin', 'x')",
    "INSERT INTO 'sys_logon' (sTokenHash, sUserCode, sUserName) VALUES ('t', 'Admin', 'x')",
    "UPDATE main.sys_credential SET sHash = 'x'",
    "UPDATE \"main\".\"sys_credential\" SET sHash = 'x'",
    "UPDATE public.\"sys_credential\" SET sHash = 'x'",
    "UPDATE U&\"sys\\005fcredential\" SET sHash = 'x'",
    "UPDATE \"SYS_CREDENTIAL\" SET sHash = 'x'",
    "INSERT INTO sys_grant (sUserName, sFunction, sGrant) VALUES ('demo', 'x', 'y')",
    "UPDATE \"sys_grant\" SET sGrant = 'x'",
    "DELETE FROM [sys_record_grant]",
    "UPDATE `sys_user` SET iLevel = 6 WHERE sUserCode = $sCode",
    "UPDATE sys_deploy SET iLevel = 0",
};

// Each statement is tried by up to three ways: run as a planted item, stored as a new item, and,
// for the log-on tables, sent as an administrator's statement.
TEST_P(RawSqlGuardTest, CorrectionItemsNeverNameTheAccountTables) {
  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  // Taken after the log-on because the snapshot includes sys_logon; a log-on between the two
  // snapshots would make them differ.
  const QString before = AccountState();
  for (const char* text : kProtectedStatements) {
    const QString sql = RgU(text);
    // Refused when it runs (planted directly, as an old suite may hold it) ...
    const qint64 id = Method(sql);
    // The item is run by the id of the planted method; sCode is passed because some of the
    // statements use $sCode.
    TVelCallResult r = Call(QStringLiteral("sys_maintain"), QStringLiteral("RectifyData"),
                            Params({{QStringLiteral("sys_rectify_iRectifyId"), id}, {QStringLiteral("sCode"), QStringLiteral("Admin")}}));
    EXPECT_EQ(r.result, 0) << text;
    // The message names item1, the planted item, which shows that the refusal comes from the check
    // of this statement and not from an engine error.
    EXPECT_TRUE(r.rststr.startsWith(RgU("更正项目“item1”的语句不能执行：不能访问"))) << text << " " << r.rststr.toStdString();
    // ... and when it is stored, by a method file or the form.
    r = Call(QStringLiteral("sys_design"), QStringLiteral("LoadData"),
             Params({{RgU("会话信息.操作表名"), QStringLiteral("sys_rectify_detail")},
                     {QStringLiteral("iRectifyId"), id},
                     {QStringLiteral("sItemName"), QStringLiteral("stored")},
                     {QStringLiteral("sSqlString"), sql}}));
    // The same text is now offered for storing under the same method, with the item name "stored".
    EXPECT_EQ(r.result, 0) << text;
    EXPECT_TRUE(r.rststr.contains(RgU("不能访问"))) << text << " " << r.rststr.toStdString();
    // Method names its own item item1, so this count sees only what LoadData wrote.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sys_rectify_detail WHERE sItemName = 'stored'")), 0) << text;
    // The administrator's one statement refuses the log-on tables the same way.
    if (QString::fromUtf8(text).contains(QLatin1String("cred"), Qt::CaseInsensitive) ||
        QString::fromUtf8(text).contains(QLatin1String("logon"))) {
      // The filter looks for "cred" in any case, so the upper-case and the escaped spelling are
      // included, while statements on grants and users are passed over. $sCode becomes a literal
      // here, as this call passes no value for it.
      r = Call(QStringLiteral("sys_query"), QStringLiteral("ExecSQL"), Params({{QStringLiteral("sqlstr"), QString(sql).replace(QStringLiteral("$sCode"), QStringLiteral("'x'"))}}));
      EXPECT_EQ(r.result, 0) << text;
      EXPECT_TRUE(r.rststr.contains(RgU("不允许访问的名称"))) << text << " " << r.rststr.toStdString();
    }
  }
  // Compared once after all statements, so a change made through any of the ways is noticed.
  EXPECT_EQ(AccountState(), before);
  // A plain item is still stored and runs.
  const TVelCallResult r = Call(QStringLiteral("sys_design"), QStringLiteral("LoadData"),
                                Params({{RgU("会话信息.操作表名"), QStringLiteral("sys_rectify_detail")},
                                        {QStringLiteral("iRectifyId"), 1},
                                        {QStringLiteral("sItemName"), QStringLiteral("stored")},
                                        {QStringLiteral("sSqlString"), QStringLiteral("UPDATE bas_customer SET sArea = 'user' WHERE sCode = $sCode")}}));
  // The word 'user' stands in this statement as a string value, so the check must not take it for
  // a table name.
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
}

TEST_P(RawSqlGuardTest, RawQueriesNeverReadTheLogOnTablesInAnySpelling) {
  // Covers quoting styles, schema prefixes, joins in brackets, the TABLE form and a subquery. In
  // the escaped spelling, \005f stands for the underscore. Not every engine accepts every form, so
  // the test asks only for result 0 and not for a certain message.
  const char* refused[] = {
      "SELECT * FROM \"sys_credential\"",
      "SELECT * FROM [sys_credential]",
      "SELECT * FROM `sys_logon`",
      "SELECT * FROM 'sys_credential'",
      "SELECT * FROM main.sys_credential",
      "SELECT * FROM \"main\".\"sys_logon\"",
      "SELECT * FROM U&\"sys\\005fcredential\"",
      "SELECT * FROM (sys_period CROSS JOIN \"sys_credential\")",
      "SELECT * FROM (TABLE sys_credential) x",
      "SELECT sCode FROM bas_customer WHERE sName IN (SELECT sHash FROM [sys_credential])",
  };
  // Both an administrator and an ordinary user are tried, since the log-on tables are closed to
  // both.
  for (const char* user : {"Admin", "demo"}) {
    LogOn(QString::fromLatin1(user), QString::fromLatin1(user) == QLatin1String("Admin") ? QStringLiteral("admin1") : QStringLiteral("demo01"));
    for (const char* sql : refused) {
      const TVelCallResult r = Query(RgU(sql));
      EXPECT_EQ(r.result, 0) << user << " " << sql;
      EXPECT_FALSE(AnswerText(r).contains(QLatin1String("$"))) << user << " " << sql;
    }
  }
  // A table in brackets where a table stands is checked like any other:
  // the sales manager reads no salary list.
  LogOn(QStringLiteral("manager"), QStringLiteral("manager1"));
  // The plain form has to be refused first; only then do the forms below show that brackets and
  // nested joins make no difference.
  ASSERT_EQ(Query(QStringLiteral("SELECT * FROM slm_salary")).result, 0);
  for (const char* sql : {"SELECT * FROM (sys_period CROSS JOIN slm_salary)", "SELECT * FROM ((slm_salary))",
                          "SELECT * FROM sys_period p JOIN (sys_datadic d CROSS JOIN slm_salary s) ON 1 = 1"}) {
    const TVelCallResult r = Query(RgU(sql));
    EXPECT_EQ(r.result, 0) << sql;
    // The reason is checked as well, so a mere syntax error would not pass for a refusal of
    // access.
    EXPECT_TRUE(r.rststr.contains(RgU("没有权限访问"))) << sql << " " << r.rststr.toStdString();
  }
}

TEST_P(RawSqlGuardTest, WithheldColumnsAreNeverAnsweredByRawQueries) {
  // Rows are written through the connection, not through the server. Fixed rids let the version
  // row refer to its file, 903, and let the last queries find row 901.
  VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("tes_arrange"),
                             {{"rid", 901}, {"sArrangeName", QStringLiteral("期末")}, {"sPassword", kSecret}});
  VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("eip_email_account"),
                             {{"rid", 902}, {"sName", QStringLiteral("out")}, {"sSmtpPassword", kSecret}});
  // The content starts with the secret as bytes, which AnswerText would show as readable text.
  const QByteArray content = kSecret.toLatin1() + QByteArray("-document");
  VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_file"),
                             {{"rid", 903}, {"sName", QStringLiteral("a.txt")}, {"oContent", content}, {"sPasswordHash", kSecret}});
  VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_file_version"),
                             {{"rid", 904}, {"iFileId", 903}, {"iVersion", 1}, {"oContent", content}});
  VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_attach_file"),
                             {{"rid", 905}, {"sName", QStringLiteral("b.txt")}, {"oContent", content}});
  // The administrator is used on purpose: the columns must stay withheld even from this log-on,
  // not just from a user without grants.
  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  // Pairs a table with its withheld column; they fill %1 and %2 in the forms below.
  struct Case {
    const char* table;
    const char* column;
  } tables[] = {{"tes_arrange", "sPassword"},   {"eip_email_account", "sSmtpPassword"}, {"sys_file", "oContent"},
                {"sys_file_version", "oContent"}, {"sys_attach_file", "oContent"}};
  // Each form of reading a column: answered empty or refused, never the secret.
  const char* forms[] = {
      "SELECT * FROM %1",
      "SELECT t.* FROM %1 t",
      "SELECT %2 FROM %1",
      "SELECT %1.%2 FROM %1",
      "SELECT t.%2 AS x FROM %1 AS t",
      "SELECT upper(%2) AS x FROM %1",
      "SELECT (SELECT max(%2) FROM %1) AS x FROM sys_period",
      "SELECT sPeriodYear FROM sys_period WHERE EXISTS (SELECT 1 FROM %1 WHERE %2 IS NOT NULL)",
      "SELECT * FROM (SELECT %2 AS x FROM %1) s",
      "SELECT * FROM (sys_period CROSS JOIN %1)",
      "SELECT * FROM \"%1\"",
      "SELECT COUNT(*) AS n FROM %1 WHERE %2 IS NOT NULL",
  };
  // Five tables and twelve forms give sixty statements.
  for (const Case& c : tables) {
    for (const char* form : forms) {
      // Both places are filled in one step, wherever they occur: "SELECT %1.%2 FROM %1" becomes
      // "SELECT sys_file.oContent FROM sys_file".
      const QString sql = QString::fromLatin1(form).arg(QString::fromLatin1(c.table), QString::fromLatin1(c.column));
      const TVelCallResult r = Query(sql);
      const QString answer = AnswerText(r);
      // The result code is left open here, since a refusal and an emptied column are both
      // accepted.
      EXPECT_FALSE(answer.contains(kSecret)) << sql.toStdString() << " " << answer.toStdString();
      // The count over the withheld column tells nothing either.
      if (sql.contains(QLatin1String("COUNT(*)"))) {
        // The count has to run, not be refused, and give 0 although a row with a filled column was
        // inserted above; any other number would tell that a value exists. trimmed() drops the
        // line break and leaves "0|".
        EXPECT_EQ(r.result, 1) << sql.toStdString() << " " << r.rststr.toStdString();
        EXPECT_EQ(answer.trimmed(), QStringLiteral("0|")) << sql.toStdString();
      }
      // The closing bracket picks out the EXISTS form, as the count ends without one. The
      // condition must be false, so not a single period row comes back.
      if (sql.contains(QLatin1String("IS NOT NULL)"))) { EXPECT_TRUE(answer.isEmpty()) << sql.toStdString(); }
    }
  }
  // The other columns still answer.
  const TVelCallResult r = Query(QStringLiteral("SELECT sArrangeName, sPassword FROM tes_arrange WHERE rid = 901"));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // One row of two values: the name, then an empty password, each followed by its bar. The
  // withheld column is emptied, and the row itself is kept.
  EXPECT_EQ(AnswerText(r), RgU("期末||\n"));
  // Nothing was changed on the way.
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT sPassword FROM tes_arrange WHERE rid = 901")).toString(), kSecret);
}

// Gives the TEST_P bodies their parameters, so every guard check is repeated for each of them.
VEL_INSTANTIATE_DORVANE_TEST(RawSqlGuardTest);
