// The Access and T-SQL translations, token by token, and the same
// expressions evaluated on their engines.
#include "VelTestDb.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "platform/ado/VelSqlTranslator.h"

#include <gtest/gtest.h>

#include <QDate>

// Checks the translators at two levels: the translated text is compared character by character,
// and then expressions are run through a connection and their values compared. The tokenizer comes
// first because both the rewriting and the check of literals build on its tokens.
// EngineFunctionTest holds an Access and a T-SQL spelling for the same expression and lets IsPg()
// choose, so one expected value serves both engines. Tests that need tables create them under the
// names T and Q. Since the text comparisons are exact, even a changed blank in the output fails
// them.
TEST(SqlTokenizerTest, JoiningTheTokensGivesTheTextBack) {
  // Holds the shapes that are easily split wrongly: a bracketed name with a blank, a doubled
  // apostrophe, dashes inside a literal, a real comment of both kinds, a two-character operator
  // and a number with an exponent.
  const QString sql = "SELECT [a b], \"c\", 'it''s -- no', #2013-02-27#, x.y -- note\n/* c */ FROM t WHERE a<>1.5e3 AND ?";
  QString joined;
  // Works only if blanks, line ends and comments are tokens too; a dropped one would make the
  // joined text shorter than the original.
  for (const auto& t : VelSqlTokenize(sql, true)) joined += t.text;
  EXPECT_EQ(joined, sql);
}

// In SQLite joining anything to NULL with || gives NULL, while Access's & treats a null as empty
// text, so the operands of & are wrapped in ifnull. A + becomes || just where a text literal
// stands beside it: b+'x' changes, a + 1 does not. Operators inside literals stay as they are.
TEST(SqlTranslatorTest, Access) {
  // TOP with ORDER BY must include ties, so its limit is computed. With ranks 1, 2, 3, 4, 5, 5, 7
  // the running count at rank 5 is 6, because equal rows are counted together, and the LIMIT
  // becomes 6; coalesce makes it 0 when there are no rows. Without ORDER BY a plain LIMIT is
  // enough. SQLite does not enforce the length in TEXT(60), so a CHECK is added, and TEXT without
  // a length gets 255.
  const std::pair<const char*, const char*> cases[] = {
      {"SELECT ((a) MOD (b)) FROM t", "SELECT ((a) % (b)) FROM t"},
      {"SELECT a & 'x' & b FROM t", "SELECT(ifnull(( a ), '') || ifnull(( 'x' ), '') || ifnull(( b), '')) FROM t"},
      {"WHERE c = a & b AND d", "WHERE c =(ifnull(( a ), '') || ifnull(( b), '')) AND d"},
      {"SELECT '0' + CSTR(a), a + 1, b+'x' FROM t", "SELECT '0' || CSTR(a), a + 1, b||'x' FROM t"},
      {"SELECT 'a & b MOD c' FROM t", "SELECT 'a & b MOD c' FROM t"},
      {"SELECT TOP 1 f(a & b, c) FROM t", "SELECT f((ifnull((a ), '') || ifnull(( b), '')), c) FROM t LIMIT 1"},
      {"WHERE d = #2013-02-27# OR d = #02/27/2013 10:05:00#", "WHERE d = '2013-02-27' OR d = '2013-02-27 10:05:00'"},
      {"SELECT TOP 5 a FROM t ORDER BY a",
       "SELECT a FROM t ORDER BY a LIMIT (SELECT coalesce(max(vel_n), 0) FROM (SELECT rank() OVER (ORDER BY (a)) AS vel_r, "
       "count(*) OVER (ORDER BY (a)) AS vel_n FROM t) WHERE vel_r <= 5)"},
      {"SELECT DISTINCT TOP 1 a FROM t WHERE b IN (SELECT TOP 2 b FROM u)",
       "SELECT DISTINCT a FROM t WHERE b IN (SELECT b FROM u LIMIT 2) LIMIT 1"},
      {"SELECT a FROM t; SELECT TOP 3 b FROM u;", "SELECT a FROM t; SELECT b FROM u LIMIT 3;"},
      {"WHERE s LIKE 'a*b?' AND n = '*?'", "WHERE s LIKE 'a%b_' AND n = '*?'"},
      {"WHERE s = \"x\"", "WHERE s = 'x'"},
      {"SELECT LEFT(s, 2), RIGHT(s, 1) FROM t LEFT JOIN u ON 1=1", "SELECT vel_left(s, 2), vel_right(s, 1) FROM t LEFT JOIN u ON 1=1"},
      {"CREATE TABLE T\r(    \r     [rid] INTEGER NOT NULL \r   , [sName] TEXT(60) NOT NULL\r   , [m] MEMO \r   , [p] IMAGE \r"
       "   , CONSTRAINT pki_T PRIMARY KEY(rid)\r)",
       "CREATE TABLE T\r(    \r     [rid] INTEGER NOT NULL \r   , [sName] TEXT(60) COLLATE NOCASE CHECK (length([sName]) <= 60) NOT NULL\r   , [m] TEXT COLLATE NOCASE \r"
       "   , [p] BLOB \r   , CONSTRAINT pki_T PRIMARY KEY(rid)\r)"},
      {"ALTER TABLE T ADD COLUMN x MEMO", "ALTER TABLE T ADD COLUMN x TEXT COLLATE NOCASE"},
      {"ALTER TABLE T ADD y TEXT", "ALTER TABLE T ADD y TEXT(255) COLLATE NOCASE CHECK (length(y) <= 255)"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(VelTranslateAccessSql(in), QString(out)) << in << " -> " << qPrintable(VelTranslateAccessSql(in));
}

// Quoted names are case-sensitive in PostgreSQL while bare ones are folded to lower case, so
// bracketed names are written in lower case to let [T] and T mean the same table.
TEST(SqlTranslatorTest, TSql) {
  // Only the first argument of the date functions becomes a text: in DATEADD(d, 3, d) the last d
  // stays a column. PostgreSQL's LIKE takes a backslash as escape by default, hence the added
  // ESCAPE '' unless the statement has its own. The constraints are named after the column,
  // len_sname and bit_b, so that a later ALTER COLUMN can drop the old check before it adds one
  // with the new length.
  const std::pair<const char*, const char*> cases[] = {
      {"SELECT [sName], \"Code\" FROM [T]", "SELECT \"sname\", \"code\" FROM \"t\""},
      {"SELECT N'中文', 'N''x' FROM t", "SELECT '中文', 'N''x' FROM t"},
      {"SELECT TOP 10 * FROM t", "SELECT * FROM t LIMIT 10"},
      {"SELECT DATEPART(m, d), DATEADD(d, 3, d), DATEDIFF(d, a, b) FROM t",
       "SELECT datepart('m', d), dateadd('d', 3, d), datediff('d', a, b) FROM t"},
      {"SELECT CONVERT(VARCHAR(10), DATEADD(d, n, d), 120) FROM t",
       "SELECT CAST(vel_style(dateadd('d', n, d), 120) AS varchar(10)) FROM t"},
      {"SELECT CONVERT(NVARCHAR, x) FROM t", "SELECT CAST(x AS varchar) FROM t"},
      {"SELECT CAST(DATEPART(YYYY, d) AS NVARCHAR) FROM t", "SELECT CAST(datepart('yyyy', d) AS varchar) FROM t"},
      {"SELECT ISNULL(a, 0) FROM t", "SELECT COALESCE(a, 0) FROM t"},
      {"WHERE l LIKE '01\\%' OR l LIKE ? OR m LIKE 'a%' ESCAPE '!'",
       "WHERE l LIKE '01\\%' ESCAPE '' OR l LIKE ? ESCAPE '' OR m LIKE 'a%' ESCAPE '!'"},
      {"WHERE 'DATEPART(m, d)' = [x]", "WHERE 'DATEPART(m, d)' = \"x\""},
      {"CREATE TABLE T\r(    \r     [rid] INTEGER NOT NULL \r   , [sName] NVARCHAR(60) NOT NULL\r   , [m] TEXT \r   , [p] IMAGE \r"
       "   , [c] MONEY NOT NULL \r   , [b] BIT NOT NULL \r)",
       "CREATE TABLE T\r(    \r     \"rid\" INTEGER NOT NULL \r   , \"sname\" citext CONSTRAINT \"len_sname\" CHECK (char_length(\"sname\") <= 60) NOT NULL\r"
       "   , \"m\" citext \r   , \"p\" bytea \r   , \"c\" numeric(19,4) NOT NULL \r   , \"b\" smallint CONSTRAINT \"bit_b\" CHECK (\"b\" IN (0, 1)) NOT NULL \r)"},
      {"ALTER TABLE T ALTER COLUMN [sName] NVARCHAR(80) NOT NULL",
       "ALTER TABLE T ALTER COLUMN \"sname\" TYPE citext USING \"sname\"::citext, DROP CONSTRAINT IF EXISTS \"len_sname\", DROP CONSTRAINT IF EXISTS \"bit_sname\", "
       "ADD CONSTRAINT \"len_sname\" CHECK (char_length(\"sname\") <= 80), ALTER COLUMN \"sname\" SET NOT NULL"},
      {"ALTER TABLE T ALTER COLUMN n INTEGER", "ALTER TABLE T ALTER COLUMN \"n\" TYPE INTEGER USING \"n\"::INTEGER, DROP CONSTRAINT IF EXISTS \"len_n\", DROP CONSTRAINT IF EXISTS \"bit_n\""},
      {"ALTER TABLE T ADD [x] NVARCHAR(5)", "ALTER TABLE T ADD \"x\" citext CONSTRAINT \"len_x\" CHECK (char_length(\"x\") <= 5)"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(VelTranslateTSql(in), QString(out)) << in;
}

// The same expression in the dialect of each engine, and what it gives.
class EngineFunctionTest : public TVelDbTest {
protected:
  // A test limited to one engine may pass an empty text for the other dialect, as the out-of-range
  // test does.
  QVariant Eval(const QString& access, const QString& tsql) {
    return Conn().QueryValue("SELECT " + (IsPg() ? tsql : access) + " AS v");
  }
};

// Both spellings of a case must give the same text, so a difference between the engines shows up
// as a failure on one of them.
TEST_P(EngineFunctionTest, DateAndTextFunctions) {
  struct Case {
    const char* access;
    const char* tsql;
    const char* expected;
  };
  // A month added to January 31 stops at February 28. INT rounds down and does not cut, so -2.1
  // gives -3. In 1 & 2 + 3 the addition binds tighter than &, which joins "1" and "5" to 15.
  const Case cases[] = {
      {"LEFT(DATEADD('d', 3, '2013-02-27'), 10)", "CONVERT(VARCHAR(10), DATEADD(d, 3, '2013-02-27'), 120)", "2013-03-02"},
      {"LEFT(DATEADD('m', 1, '2013-01-31'), 10)", "CONVERT(VARCHAR(10), DATEADD(m, 1, '2013-01-31'), 120)", "2013-02-28"},
      {"CSTR(DATEPART('m', '2013-03-05'))", "CAST(DATEPART(m, '2013-03-05') AS NVARCHAR)", "3"},
      {"CSTR(DATEPART('yyyy', '2013-03-05 10:00:00'))", "CAST(DATEPART(YYYY, '2013-03-05 10:00:00') AS NVARCHAR)", "2013"},
      {"DATEDIFF('d', '2013-02-27', '2013-03-02')", "DATEDIFF(d, '2013-02-27', '2013-03-02')", "3"},
      {"DATEDIFF('m', '2012-12-31', '2013-01-01')", "DATEDIFF(m, '2012-12-31', '2013-01-01')", "1"},
      {"((7) MOD (3))", "((7) % (3))", "1"},
      {"INT(2.7)", "FLOOR(2.7)", "2"},
      {"INT(-2.1)", "FLOOR(-2.1)", "-3"},
      {"'0' & CSTR(5)", "'0' + CAST(5 AS NVARCHAR)", "05"},
      {"'x' & NULL & 'y'", "'x' + ISNULL(NULL, '') + 'y'", "xy"},
      {"1 & 2 + 3", "'1' + CAST(2 + 3 AS NVARCHAR)", "15"},
      {"UCASE('abc') & LEN('abcd')", "UPPER('abc') + CAST(LEN('abcd') AS NVARCHAR)", "ABC4"},
      {"MID('abcdef', 2, 3)", "SUBSTRING('abcdef', 2, 3)", "bcd"},
      {"LEFT('中文字', 2)", "LEFT('中文字', 2)", "中文"},
      {"IIF(NULL IS NULL, 'y', 'n')", "ISNULL(NULL, 'y')", "y"},
      {"CINT('12')", "CAST('12' AS INT)", "12"},
      {"CDBL('2.5') * 2", "CAST('2.5' AS NUMERIC) * 2", "5"},
  };
  for (const Case& c : cases) {
    const QVariant v = Eval(c.access, c.tsql);
    QString text = v.toString();
    // The engines return different numeric types for the same value; fifteen digits in 'g' form
    // print a double of 5.0 as "5", so that one expected text fits both.
    if (v.metaType().id() == QMetaType::Double) text = QString::number(v.toDouble(), 'g', 15);
    EXPECT_EQ(text, QString::fromUtf8(c.expected)) << (IsPg() ? c.tsql : c.access);
  }
}

// Counts far beyond any date or text: a clear error or the capped result,
// never a wrapped number.
TEST_P(EngineFunctionTest, AccessFunctionsRefuseCountsOutOfRange) {
  if (IsPg()) GTEST_SKIP() << "the Access functions are registered on SQLite";
  // The large counts are chosen to pass the limits of integers: 1e16 hours, 4e17 minutes or 2e18
  // weeks, taken as seconds, exceed the 9.2e18 of a 64-bit integer, and 3e9 quarters are too many
  // months for 32 bits. Day number -657435 is one day before 0100-01-01, so it is refused although
  // a day is added. DATESERIAL(9999, 13, 1) would carry into the year 10000. MID refuses 0 because
  // positions start at 1.
  for (const char* e : {"DATEADD('h', 1e16, '2013-01-01')", "DATEADD('n', 4e17, '2013-01-01')",
                        "DATEADD('ww', 2e18, '2013-01-01')", "DATEADD('q', 3e9, '2013-01-01')",
                        "DATEADD('yyyy', 1e300, '2013-01-01')", "DATEADD('d', 1, 1e300)", "CINT(1e300)",
                        "DATESERIAL(1e300, 1, 1)", "DATESERIAL(2000, 1, 1e300)", "MID('abc', 0, 1)",
                        // The same counts below zero, and dates far in the past.
                        "DATEADD('h', -1e16, '2013-01-01')", "DATEADD('n', -4e17, '2013-01-01')",
                        "DATEADD('ww', -2e18, '2013-01-01')", "DATEADD('q', -3e9, '2013-01-01')",
                        "DATEADD('yyyy', -1e300, '2013-01-01')", "DATEADD('d', 1, -1e300)", "DATEADD('d', 1, -657435)",
                        "CINT(-1e300)", "DATESERIAL(-1e300, 1, 1)", "DATESERIAL(2000, -1e300, 1)",
                        // Counts within bounds whose result leaves the years 100 to 9999.
                        "DATEADD('yyyy', -3000, '2013-01-01')", "DATEADD('d', -1, '0100-01-01')",
                        "DATEADD('yyyy', 8000, '2013-01-01')", "DATESERIAL(-5000, 1, 1)", "DATESERIAL(9999, 13, 1)"})
    EXPECT_THROW(Eval(e, ""), EVelError) << e;
  // A length beyond the text returns what there is, and a start beyond it returns an empty text.
  // Two-digit years split between 29, which is 2029, and 30, which is 1930; 100 is already taken
  // as a full year.
  const std::pair<const char*, const char*> capped[] = {
      {"LEFT('abc', 1e300)", "abc"}, {"RIGHT('abc', 1e300)", "abc"}, {"MID('abc', 1e300, 2)", ""},
      {"MID('abc', 2, 1e300)", "bc"}, {"LEFT(DATEADD('yyyy', -100, '2013-01-01'), 10)", "1913-01-01"},
      // The edges of the date range, and two-digit years.
      {"DATEADD('d', 1, '9999-12-30')", "9999-12-31"}, {"DATEADD('d', -1, '0100-01-02')", "0100-01-01"},
      {"DATESERIAL(100, 1, 1)", "0100-01-01"}, {"DATESERIAL(29, 12, 31)", "2029-12-31"}, {"DATESERIAL(30, 1, 1)", "1930-01-01"}};
  for (const auto& [e, expected] : capped) EXPECT_EQ(Eval(e, "").toString(), QString(expected)) << e;
}

// Text that looks like a number has to stay text. SQLite gives a column declared MEMO numeric
// affinity, which would turn '00123' into 123, so the translated column type matters here.
TEST_P(EngineFunctionTest, TextColumnsKeepTheirTextAndCompareIgnoringCapitals) {
  TVelConnection& c = Conn();
  c.Execute(IsPg() ? "CREATE TABLE [T] ([rid] INTEGER NOT NULL, [sCode] NVARCHAR(10) NOT NULL, [sMemo] TEXT)"
                   : "CREATE TABLE [T] ([rid] INTEGER NOT NULL, [sCode] TEXT(10) NOT NULL, [sMemo] MEMO)");
  c.Execute("INSERT INTO [T] ([rid], [sCode], [sMemo]) VALUES (1, '00123', '00123')");
  // The second row comes in through parameters; its memo holds a single backslash, Level\01, since
  // the doubled one is C++ notation.
  c.Execute("INSERT INTO [T] ([rid], [sCode], [sMemo]) VALUES (?, ?, ?)", {2, "AbC", "Level\\01"});
  const TVelRecordsetPtr rs = c.Query("SELECT [sCode], [sMemo] FROM [T] WHERE [rid] = 1");
  rs->First();
  EXPECT_EQ(rs->AsString(0), "00123");
  EXPECT_EQ(rs->AsString(1), "00123");
  // The stored value is AbC, so the match depends on the column type ignoring capitals, not on a
  // function in the statement.
  EXPECT_EQ(c.QueryValue("SELECT [rid] FROM [T] WHERE [sCode] = 'abc'").toInt(), 2);
  EXPECT_EQ(c.QueryValue("SELECT [rid] FROM [T] WHERE [sCode] LIKE 'aB%'").toInt(), 2);
  // The backslash in the pattern must match itself. Taken as an escape it would make % a literal
  // percent sign, and Level\01 would not be found.
  EXPECT_EQ(c.QueryValue("SELECT [rid] FROM [T] WHERE [sMemo] LIKE 'level\\%'").toInt(), 2);
  // 00123 has no backslash, so no row fits and the value is null; a pattern that lost its
  // backslash would become 00% and wrongly find row 1.
  EXPECT_TRUE(VarIsNull(c.QueryValue("SELECT [rid] FROM [T] WHERE [sMemo] LIKE '00\\%'")));
  // A text over its size is refused.
  EXPECT_THROW(c.Execute("INSERT INTO [T] ([rid], [sCode]) VALUES (3, '12345678901')"), EVelDatabaseError);
}

// gtest expands the parameters when the program starts, so the TEST_P bodies below this line
// belong to the instantiated suite as well.
VEL_INSTANTIATE_DB_TEST(EngineFunctionTest);

TEST_P(EngineFunctionTest, FieldsKeepTheSpellingOfTheQuery) {
  TVelConnection& c = Conn();
  c.Execute("CREATE TABLE [T] ([sName] " + QString(IsPg() ? "NVARCHAR(10)" : "TEXT(10)") + ", [hCDate] " +
            QString(IsPg() ? "VARCHAR(10)" : "TEXT(10)") + ")");
  c.Execute("INSERT INTO T (sName, hCDate) VALUES ('a', '2013-02-27')");
  // Mixes the three ways a field gets its name: from a bracketed column, from an alias on a
  // qualified column and from an alias on an aggregate.
  const TVelRecordsetPtr rs = c.Query("SELECT [sName], T.hCDate AS dMade, COUNT(*) AS nCount FROM T GROUP BY [sName], T.hCDate");
  EXPECT_EQ(rs->FieldNames(), QStringList({"sName", "dMade", "nCount"}));
  // Limited to PostgreSQL because SQLite has no ALTER COLUMN.
  if (IsPg()) {
    // Widening a text column replaces its length check.
    c.Execute("ALTER TABLE T ALTER COLUMN [sName] NVARCHAR(20) NOT NULL");
    // Fifteen characters fit the new size of 20 but not the old 10, so this fails if the first
    // check is still in place.
    c.Execute("INSERT INTO T (sName, hCDate) VALUES ('123456789012345', '2013-02-28')");
    // Twenty-one characters show that the new check was really added and the old one not merely
    // dropped.
    EXPECT_THROW(c.Execute("INSERT INTO T (sName, hCDate) VALUES ('123456789012345678901', '2013-02-28')"),
                 EVelDatabaseError);
    // sName is left out and would be null, which the NOT NULL of the ALTER forbids.
    EXPECT_THROW(c.Execute("INSERT INTO T (hCDate) VALUES ('2013-02-28')"), EVelDatabaseError);
  }
}

// Statements whose literals hold apostrophes, beside date literals and
// rewritten functions: each translates into a statement whose literals all
// end where they were written, runs, and finds the row holding that text.
TEST_P(EngineFunctionTest, ApostrophesInLiteralsSurviveTheTranslation) {
  TVelConnection& c = Conn();
  c.Execute(IsPg() ? "CREATE TABLE [Q] ([rid] INTEGER NOT NULL, [s] NVARCHAR(40), [d] DATETIME)"
                   : "CREATE TABLE [Q] ([rid] INTEGER NOT NULL, [s] TEXT(40), [d] DATETIME)");
  // The rows differ by their apostrophes alone: none in 3, one in 1, two in 4. A translation that
  // loses or doubles a quote therefore finds a wrong row and not just no row. Rows 6 and 7 hold
  // text that looks like a date literal and a function call.
  const std::pair<int, QVariant> rows[] = {
      {1, QStringLiteral("O'Brien")},       {2, QStringLiteral("it's")},
      {3, QStringLiteral("OBrien")},        {4, QStringLiteral("O''Brien")},
      {5, VarNull()},                       {6, QStringLiteral("on #2013-02-27# it's")},
      {7, QStringLiteral("DATEPART(m, d) it's")}, {8, QStringLiteral("'")},
  };
  // Values are bound as parameters, so the stored texts do not depend on the quoting that is being
  // tested.
  for (const auto& [rid, s] : rows)
    c.Execute("INSERT INTO [Q] ([rid], [s], [d]) VALUES (?, ?, ?)", {rid, s, QDate(2013, 2, 27)});
  struct Case {
    const char* access;
    const char* tsql;
    QList<int> rids;
  };
  // Doubling is undone once: 'O''''Brien' stands for O''Brien and finds row 4. NZ and ISNULL
  // replace the null of row 5 with it's, so rows 2 and 5 both fit. The NOT LIKE case leaves just
  // row 3, the one text without an apostrophe.
  const Case cases[] = {
      {"s = 'O''Brien'", "s = 'O''Brien'", {1}},
      {"s = \"O'Brien\"", "s = N'O''Brien'", {1}},
      {"s = 'O''''Brien'", "s = N'O''''Brien'", {4}},
      {"s = ''''", "s = ''''", {8}},
      {"s LIKE 'O''B*'", "s LIKE 'O''B%'", {1}},
      {"s LIKE \"O'B*\"", "s LIKE N'O''B%'", {1}},
      {"s LIKE 'O''[B]rien'", "s LIKE '[O]''Brien'", {1}},
      {"s NOT LIKE '*''*' AND s IS NOT NULL", "s NOT LIKE '%''%' AND s IS NOT NULL", {3}},
      {"s & '' = 'it''s'", "s + '' = 'it''s'", {2}},
      {"'<' & s & '>' = '<it''s>'", "'<' + s + '>' = '<it''s>'", {2}},
      {"CSTR(rid) & s = '1O''Brien'", "CAST(rid AS NVARCHAR) + s = '1O''Brien'", {1}},
      {"UCASE(s) = UCASE('o''brien')", "UPPER(s) = UPPER('o''brien')", {1}},
      {"LEFT(s, 2) = 'O'''", "LEFT(s, 2) = 'O'''", {1, 4}},
      {"MID(s, 2, 3) = 't''s'", "SUBSTRING(s, 2, 3) = 't''s'", {2}},
      {"NZ(s, 'it''s') = 'it''s'", "ISNULL(s, 'it''s') = 'it''s'", {2, 5}},
      {"d = #2013-02-27# AND s = 'O''Brien'", "d = '2013-02-27' AND s = 'O''Brien'", {1}},
      {"d < #02/28/2013# AND s = \"it's\"", "d < '2013-02-28' AND s = N'it''s'", {2}},
      {"DATEPART('yyyy', d) = 2013 AND s = 'it''s'", "DATEPART(yyyy, d) = 2013 AND s = 'it''s'", {2}},
      {"DATEADD('d', 1, d) > d AND s = 'O''Brien'", "DATEADD(d, 1, d) > d AND s = 'O''Brien'", {1}},
      {"s = 'on #2013-02-27# it''s'", "s = 'on #2013-02-27# it''s'", {6}},
      {"s = \"on #2013-02-27# it's\"", "s = N'on #2013-02-27# it''s'", {6}},
      {"s = 'DATEPART(m, d) it''s'", "s = 'DATEPART(m, d) it''s'", {7}},
      {"CSTR(s) = 'it''s'", "CONVERT(NVARCHAR(20), s) = 'it''s'", {2}},
  };
  for (const Case& k : cases) {
    const QString where = QString::fromUtf8(IsPg() ? k.tsql : k.access);
    SCOPED_TRACE(where.toStdString());
    const QString sql = QStringLiteral("SELECT [rid] FROM [Q] WHERE ") + where + QStringLiteral(" ORDER BY [rid]");
    // Translated here just for inspection and for the failure text; Query is given the original
    // statement.
    const QString translated = IsPg() ? VelTranslateTSql(sql) : VelTranslateAccessSql(sql);
    for (const TVelSqlToken& t : VelSqlTokenize(translated, false)) {
      if (t.kind != TVelSqlToken::String) continue;
      // A literal that ended early leaves a lone quote inside, or none at its end.
      QString body = t.text.mid(1, t.text.size() - 2);
      // Inside the outer quotes apostrophes must come in pairs. The body O''Brien leaves OBrien
      // once the pairs are removed; a quote still there means that the literal ended in the wrong
      // place.
      EXPECT_TRUE(t.text.size() >= 2 && t.text.endsWith(QLatin1Char('\'')) && !body.replace(QStringLiteral("''"), QString()).contains(QLatin1Char('\'')))
          << t.text.toStdString() << " in " << translated.toStdString();
    }
    QList<int> found;
    // An engine error is turned into a failure that shows the translated statement, and the
    // remaining cases still run.
    try {
      const TVelRecordsetPtr rs = c.Query(sql);
      for (rs->First(); !rs->Eof(); rs->Next()) found << int(rs->AsInteger(0));
    } catch (const EVelError& e) {
      ADD_FAILURE() << e.Message().toStdString() << " in " << translated.toStdString();
      // Without a result there is nothing to compare, and an empty list would only add a second,
      // misleading failure.
      continue;
    }
    // The comparison includes the order, which ORDER BY [rid] fixes, so the expected ids are
    // written in ascending order.
    EXPECT_EQ(found, k.rids) << translated.toStdString();
  }
}
