// What the designers' SQL gives on the engines that run it: T-SQL on
// PostgreSQL and Access SQL on SQLite, each statement against the answer
// its dialect documents, and the constructs with no counterpart refused
// with "不支持的 SQL 语法：…".
#include "SqlDialectFixture.h"

#include "platform/ado/VelSqlTranslator.h"

#include <gtest/gtest.h>

namespace {

// Sends statements in both dialects to a live connection, flattens the result to text and compares
// it with the answer written beside the statement. Row tables go through RunRows to the fixture's
// RunCase, while two tests query the connection directly, for parameters and for field names.
// IsPg() tells which dialect a run exercises, so a test body skips itself on the other engine. The
// refusal tests at the end need no connection: they call the translators and read the exception.
// Answers over products, orders, customers and employees rest on the rows held there, so changed
// sample data changes them.
struct Row {
  // UTF-8 bytes, because some statements hold Chinese literals; RunRows decodes them with
  // fromUtf8.
  const char* sql;
  // A null cell is spelled NULL, so CHOOSE(4, 'a', 'b', 'c') in the second column of its row gives
  // "c|NULL".
  const char* expected;  // cells "|", rows " / "; "!" = refused
};

}  // namespace

// The TEST_P bodies run once for each database parameter, and the checks share RunRows so that a
// new case needs just one more table row.
class SqlDialectTest : public TVelSqlDialectFixture {
protected:
  // Each row on the engine of its dialect: the documented answer, or the
  // refusal where one is expected.
  void RunRows(std::initializer_list<Row> rows) {
    // A failed expectation does not leave the loop, so one run reports all the wrong rows of a
    // table and not just the first.
    for (const Row& r : rows) {
      // The expected text goes into the call as well, because "!" changes what counts as right: an
      // error is then the wanted outcome.
      const TVelDialectOutcome o = RunCase(QString::fromUtf8(r.sql), QString::fromUtf8(r.expected));
      // Rows have no number or name of their own, so the statement itself is printed to find the
      // failing one.
      EXPECT_TRUE(o.Right) << r.sql << "\n  expected: " << r.expected << "\n  got: " << qPrintable(o.Got);
    }
  }
};

// The first block renders one moment whose parts are easy to tell apart: month 2, day 7, year 13,
// hour 13. Style 1 gives 02/07/13 and style 3 gives 07/02/13, so a swapped day and month shows.
// The one-digit day also shows the padding: style 100 fills with a blank, "Feb  7 2013", and style
// 106 with a zero, "07 Feb 2013". The milliseconds .123 are a value that SQL Server's DATETIME can
// hold exactly, so no rounding enters the answers.
TEST_P(SqlDialectTest, TSqlDateStylesBothWays) {
  // GTEST_SKIP returns from the body, so on SQLite no T-SQL row is sent.
  if (!IsPg()) GTEST_SKIP() << "T-SQL runs on PostgreSQL";
  // Target lengths cut the styled text: VARCHAR(10) on style 120 leaves 2013-02-07, CHAR(7) leaves
  // 2013-02. Style 126 drops a fraction of zero. In the text-to-date rows the day is 27, which
  // cannot be a month, so reading in the wrong order cannot pass. Two-digit years turn over
  // between 49 and 50: 49 gives 2049, 50 gives 1950. Rows about milliseconds wrap the date in a
  // second CONVERT with style 121 to bring the fraction into the text. The style 40 + 59 is an
  // expression worth 99, where the row above it has the plain number.
  RunRows({
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 0)", "Feb  7 2013  1:05PM"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 1)", "02/07/13"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 2)", "13.02.07"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 3)", "07/02/13"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 4)", "07.02.13"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 5)", "07-02-13"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 6)", "07 Feb 13"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 7)", "Feb 07, 13"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 8)", "13:05:09"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 9)", "Feb  7 2013  1:05:09:123PM"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 10)", "02-07-13"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 11)", "13/02/07"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 12)", "130207"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 13)", "07 Feb 2013 13:05:09:123"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 14)", "13:05:09:123"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 20)", "2013-02-07 13:05:09"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 21)", "2013-02-07 13:05:09.123"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 22)", "02/07/13  1:05:09 PM"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 23)", "2013-02-07"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 24)", "13:05:09"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 25)", "2013-02-07 13:05:09.123"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 100)", "Feb  7 2013  1:05PM"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 101)", "02/07/2013"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 102)", "2013.02.07"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 103)", "07/02/2013"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 104)", "07.02.2013"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 105)", "07-02-2013"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 106)", "07 Feb 2013"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 107)", "Feb 07, 2013"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 108)", "13:05:09"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 109)", "Feb  7 2013  1:05:09:123PM"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 110)", "02-07-2013"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 111)", "2013/02/07"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 112)", "20130207"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 113)", "07 Feb 2013 13:05:09:123"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 114)", "13:05:09:123"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 120)", "2013-02-07 13:05:09"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 121)", "2013-02-07 13:05:09.123"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:09.123' AS DATETIME), 126)", "2013-02-07T13:05:09.123"},
      {"SELECT CONVERT(VARCHAR(40), CAST('2013-02-07 13:05:00' AS DATETIME), 126)", "2013-02-07T13:05:00"},
      {"SELECT CONVERT(VARCHAR(10), CAST('2013-02-07 13:05:09' AS DATETIME), 120)", "2013-02-07"},
      {"SELECT CONVERT(CHAR(7), CAST('2013-02-07' AS DATETIME), 120)", "2013-02"},
      // A date from a text, read in the order of the style.
      {"SELECT CONVERT(DATETIME, '27/02/2013', 103)", "2013-02-27 00:00:00"},
      {"SELECT CONVERT(DATETIME, '02/27/13', 1)", "2013-02-27 00:00:00"},
      {"SELECT CONVERT(DATETIME, '02/27/49', 1)", "2049-02-27 00:00:00"},
      {"SELECT CONVERT(DATETIME, '02/27/50', 1)", "1950-02-27 00:00:00"},
      {"SELECT CONVERT(DATETIME, '27.02.2013', 104)", "2013-02-27 00:00:00"},
      {"SELECT CONVERT(DATETIME, '27-02-13', 5)", "2013-02-27 00:00:00"},
      {"SELECT CONVERT(DATETIME, '27 Feb 2013', 106)", "2013-02-27 00:00:00"},
      {"SELECT CONVERT(DATETIME, 'Feb 27, 2013', 107)", "2013-02-27 00:00:00"},
      {"SELECT CONVERT(DATETIME, '20130227', 112)", "2013-02-27 00:00:00"},
      {"SELECT CONVERT(DATETIME, '130227', 12)", "2013-02-27 00:00:00"},
      {"SELECT CONVERT(DATETIME, '2013-02-27 13:05:09', 120)", "2013-02-27 13:05:09"},
      {"SELECT CONVERT(VARCHAR(30), CONVERT(DATETIME, '2013-02-27 13:05:09.250', 121), 121)", "2013-02-27 13:05:09.250"},
      {"SELECT CONVERT(DATETIME, 'Feb 27 2013  1:05PM', 100)", "2013-02-27 13:05:00"},
      {"SELECT CONVERT(VARCHAR(30), CONVERT(DATETIME, '27 Feb 2013 13:05:09:123', 113), 121)", "2013-02-27 13:05:09.123"},
      {"SELECT CONVERT(DATETIME, '2013-02-27T13:05:09', 126)", "2013-02-27 13:05:09"},
      {"SELECT CONVERT(DATE, '02/27/2013', 101)", "2013-02-27"},
      {"SELECT CONVERT(VARCHAR(10), CONVERT(DATETIME, '27/02/2013', 103), 112)", "20130227"},
      // Styles with no counterpart, known when written or only when run.
      {"SELECT CONVERT(VARCHAR(30), GETDATE(), 99)", "!"},
      {"SELECT CONVERT(VARCHAR(30), GETDATE(), 130)", "!"},
      {"SELECT CONVERT(VARCHAR(30), GETDATE(), 40 + 59)", "!"},
  });
}

// Number 0 used as a date means 1900-01-01, which was a Monday. DATEDIFF(DAY, 0, '2013-02-27') is
// therefore 41330, and adding 41330 days back to 0 gives that day at midnight. By months the count
// is 113 * 12 + 1 = 1357, which leads back to 2013-02-01; one month more, less a day, is the
// month's end, 2013-02-28.
TEST_P(SqlDialectTest, TSqlDateIdioms) {
  if (!IsPg()) GTEST_SKIP() << "T-SQL runs on PostgreSQL";
  // DATEDIFF counts the boundaries crossed, not the time elapsed: 10:59 to 11:01 is one hour, and
  // Saturday 2013-02-23 to Sunday the 24th is one week. Weekdays number from Sunday as 1, so a
  // Wednesday is 4. ISO weeks can belong to the neighbouring year: 2010-01-01 is in week 53 and
  // 2013-12-30 in week 1. The millisecond part leaves the seconds out, so 10:00:01 gives 0, where
  // PostgreSQL's own milliseconds field would give 1000. Subtracting 0.5 from a date takes off
  // twelve hours.
  RunRows({
      {"SELECT DATEADD(DAY, DATEDIFF(DAY, 0, '2013-02-27 13:05'), 0)", "2013-02-27 00:00:00"},
      {"SELECT DATEADD(dd, DATEDIFF(dd, 0, CAST('2013-02-27 13:05' AS DATETIME)), 0)", "2013-02-27 00:00:00"},
      {"SELECT DATEADD(MONTH, DATEDIFF(MONTH, 0, '2013-02-27'), 0)", "2013-02-01 00:00:00"},
      {"SELECT DATEADD(DAY, -1, DATEADD(MONTH, DATEDIFF(MONTH, 0, '2013-02-27') + 1, 0))", "2013-02-28 00:00:00"},
      {"SELECT DATEADD(YEAR, DATEDIFF(YEAR, 0, '2013-08-27'), 0)", "2013-01-01 00:00:00"},
      {"SELECT DATEDIFF(DAY, 0, '2013-02-27')", "41330"},
      {"SELECT YEAR(0), MONTH(0), DAY(31)", "1900|1|1"},
      {"SELECT CAST('2013-02-27' AS DATETIME) + 1", "2013-02-28 00:00:00"},
      {"SELECT CAST('2013-02-27' AS DATETIME) - 0.5", "2013-02-26 12:00:00"},
      {"SELECT DATEDIFF_BIG(MILLISECOND, '2013-01-01', '2013-01-02')", "86400000"},
      {"SELECT DATEDIFF(MONTH, '2013-01-31', '2013-02-01')", "1"},
      {"SELECT DATEDIFF(YEAR, '2012-12-31', '2013-01-01')", "1"},
      {"SELECT DATEDIFF(WEEK, '2013-02-23', '2013-02-24')", "1"},
      {"SELECT DATEDIFF(HOUR, '2013-01-01 10:59', '2013-01-01 11:01')", "1"},
      {"SELECT DATENAME(MONTH, '2013-02-27'), DATENAME(WEEKDAY, '2013-02-27'), DATENAME(YEAR, '2013-02-27')",
       "February|Wednesday|2013"},
      {"SELECT DATENAME(dw, 0)", "Monday"},
      {"SELECT EOMONTH('2012-02-10'), EOMONTH('2013-01-31', 1), EOMONTH('2013-03-15', -1)", "2012-02-29|2013-02-28|2013-02-28"},
      {"SELECT DATEPART(MS, '2013-01-01 10:00:00.250'), DATEPART(MILLISECOND, '2013-01-01 10:00:01')", "250|0"},
      {"SELECT DATEPART(ISO_WEEK, '2010-01-01'), DATEPART(ISOWK, '2013-12-30'), DATEPART(WK, '2013-01-06')", "53|1|2"},
      {"SELECT DATEPART(DW, '2013-02-27'), DATEPART(QUARTER, '2013-08-01'), DATEPART(DAYOFYEAR, '2013-02-01')", "4|3|32"},
      {"SELECT DATEFROMPARTS(2013, 2, 27)", "2013-02-27"},
      {"SELECT DATEPART(WHATEVER, '2013-01-01')", "!"},
  });
}

// Many of these names exist in PostgreSQL too, or look close to something there, but with other
// rules. LOG(8, 2) has the base second, while PostgreSQL's log takes it first. Searching and
// replacing ignore capitals here, so 'B' is found at 2 in 'abc' and REPLACE changes both X and x.
TEST_P(SqlDialectTest, TSqlFunctions) {
  if (!IsPg()) GTEST_SKIP() << "T-SQL runs on PostgreSQL";
  // LEN leaves trailing blanks out, so 'ab  ' is 2 long. STUFF removes three characters from
  // position 2, "bcd", and puts the new text between "a" and "ef". STR(123.45, 8, 1) rounds to
  // 123.5 and fills to eight places, while 123456 does not fit in three and becomes stars. A third
  // argument of 1 makes ROUND cut: 2.345 gives 2.34 and not 2.35. Halves go away from zero, -2.5
  // to -3, for FLOAT values as well. Two integers divide to an integer, 7 / 2 = 3. PATINDEX('a%',
  // 'xa') is 0 because the pattern is tied to the start.
  RunRows({
      {"SELECT CHARINDEX('b', 'abcabc', 3), CHARINDEX('B', 'abc'), CHARINDEX('z', 'abc'), CHARINDEX('c', 'abc', 0)",
       "5|2|0|3"},
      {"SELECT LEN('ab  '), LEN(12345), LEN(''), LEN(N'中文')", "2|5|0|2"},
      {"SELECT IIF(1 > 2, 'y', 'n'), IIF(2 > 1 AND 'a' = 'a', 1, 0)", "n|1"},
      {"SELECT REPLACE('aXbxc', 'x', '-'), REPLACE('a.b', '.', '*')", "a-b-c|a*b"},
      {"SELECT STUFF('abcdef', 2, 3, 'ijklmn')", "aijklmnef"},
      {"SELECT LEFT('abcdef', 3) + RIGHT('abcdef', 2) + SUBSTRING('abcdef', 2, 3)", "abcefbcd"},
      {"SELECT LTRIM('  a') + RTRIM('b  ') + UPPER('c') + LOWER('D')", "abCd"},
      {"SELECT REPLICATE('ab', 3), SPACE(2) + 'x', REVERSE('abc')", "ababab|  x|cba"},
      {"SELECT CHAR(65), NCHAR(20013), UNICODE('A'), ASCII('a')", "A|中|65|97"},
      {"SELECT ISNULL(NULL, 'x'), CONCAT('a', NULL, 'b'), COALESCE(NULL, NULL, 3)", "x|ab|3"},
      {"SELECT STR(123.45, 8, 1), STR(123456, 3)", "   123.5|***"},
      {"SELECT ISNUMERIC('12.5'), ISNUMERIC('abc'), ISDATE('2013-02-30'), ISDATE('2013-02-28')", "1|0|0|1"},
      {"SELECT LOG(8, 2), ROUND(LOG(EXP(2)), 6), LOG10(1000)", "3|2|3"},
      {"SELECT ROUND(2.345, 2, 1), ROUND(2.345, 2), ROUND(-2.5, 0), ROUND(125, -1)", "2.34|2.35|-3|130"},
      {"SELECT ROUND(CAST(2.5 AS FLOAT), 0), ROUND(CAST(-2.567 AS FLOAT), 2, 1)", "3|-2.56"},
      {"SELECT SQUARE(3), POWER(2, 10), CEILING(1.2), FLOOR(-1.2), ABS(-3), SIGN(-2)", "9|1024|2|-2|3|-1"},
      {"SELECT 7 / 2, 7 % 3, 7 / 2.0", "3|1|3.5"},
      {"SELECT FORMAT(CAST('2013-02-07 13:05:09' AS DATETIME), 'yyyy-MM-dd HH:mm:ss'), FORMAT(1234.5, 'N2', 'en-US')",
       "2013-02-07 13:05:09|1,234.50"},
      {"SELECT FORMAT(GETDATE(), 'D')", "!"},
      {"SELECT PATINDEX('%b%', 'abc'), PATINDEX('%[0-9]%', 'ab12'), PATINDEX('a%', 'xa')", "2|3|0"},
      {"SELECT TRY_CONVERT(INT, 'x'), TRY_CONVERT(VARCHAR(10), CAST('2013-02-27' AS DATETIME), 112)", "NULL|20130227"},
      {"SELECT CHOOSE(3, 'a', 'b', 'c'), CHOOSE(4, 'a', 'b', 'c')", "c|NULL"},
      {"SELECT QUOTENAME('a]b')", "[a]]b]"},
  });
}

// These rows need the statement to be restructured and not just its function names replaced: TOP
// has to move to the end of its own SELECT, an alias written before "=" has to become a column
// name, and a recursive WITH needs the keyword that PostgreSQL asks for and T-SQL does not have.
TEST_P(SqlDialectTest, TSqlStatements) {
  if (!IsPg()) GTEST_SKIP() << "T-SQL runs on PostgreSQL";
  // Two branches with TOP 2 each count 4; one limit over the whole union would give 2. The ORDER
  // BY after a union sorts the joined result, hence Pencil before Notebook. WITH TIES returns
  // three rows for TOP 1 because ids 1 to 3 share the first category. The employee chain starts at
  // level 0 and reaches 2 over four rows. PostgreSQL's LIKE knows just % and _, so the bracket
  // classes need a translation of their own. NOLOCK is accepted, UPDLOCK refused. The leading
  // semicolon of ;WITH does not count as a statement.
  RunRows({
      // TOP in each branch of a union applies to that branch.
      {"SELECT COUNT(*) FROM (SELECT TOP 2 id FROM products UNION ALL SELECT TOP 2 id FROM customers) x", "4"},
      {"SELECT TOP 1 name FROM products WHERE id = 1 UNION ALL SELECT TOP 1 name FROM products WHERE id = 2 "
       "ORDER BY name DESC",
       "Pencil / Notebook"},
      {"SELECT TOP 1 id FROM products UNION SELECT TOP 1 id FROM products WHERE id > 4 ORDER BY id", "1 / 5"},
      {"SELECT TOP (1 + 1) id FROM products ORDER BY id", "1 / 2"},
      {"SELECT TOP 1 WITH TIES id FROM products ORDER BY category", "1 / 2 / 3"},
      {"SELECT TOP 10 PERCENT id FROM products ORDER BY id", "!"},
      {"SELECT COUNT(*) FROM (SELECT TOP 3 id FROM products ORDER BY price DESC) t", "3"},
      // SELECT alias = expression, dbo., hints, recursive CTEs
      {"SELECT total = SUM(qty), n = COUNT(*) FROM products", "165|6"},
      {"SELECT [Total Qty] = SUM(qty) FROM dbo.products WHERE category = N'Paper'", "110"},
      {"SELECT COUNT(*) FROM products WITH (NOLOCK) WHERE qty > 10", "4"},
      {"SELECT COUNT(*) FROM products (NOLOCK)", "6"},
      {"SELECT COUNT(*) FROM products WITH (UPDLOCK)", "!"},
      {"WITH chain (id, lvl) AS (SELECT id, 0 FROM employees WHERE manager_id IS NULL UNION ALL "
       "SELECT e.id, c.lvl + 1 FROM employees e JOIN chain c ON e.manager_id = c.id) SELECT MAX(lvl), COUNT(*) FROM chain",
       "2|4"},
      {";WITH big AS (SELECT id FROM products WHERE price > 5) SELECT COUNT(*) FROM big", "2"},
      {"SELECT COUNT(*) FROM products WHERE name LIKE '[n-p]%'", "3"},
      {"SELECT COUNT(*) FROM products WHERE name NOT LIKE '[^n]%'", "1"},
      {"SELECT COUNT(*) FROM products WHERE code LIKE 'P_0[0-9]'", "3"},
      // Constructs with no counterpart
      {"SELECT p.id FROM products p CROSS APPLY (SELECT TOP 1 id FROM customers) c", "!"},
      {"SELECT id FROM products FOR XML AUTO", "!"},
      {"DECLARE @n INT", "!"},
      {"SELECT * FROM #temp", "!"},
      {"SELECT @@ROWCOUNT", "!"},
      {"SELECT name COLLATE Chinese_PRC_CS_AS FROM products", "!"},
      {"SELECT * FROM (SELECT category, qty FROM products) s PIVOT (SUM(qty) FOR category IN ([Paper])) p", "!"},
      {"SELECT 1; SELECT 2", "!"},
  });
}

// Access functions have rules of their own for nulls, truth values and formats: IIF takes its last
// argument when the condition is null, True is -1, and Str(5) keeps a leading blank where a minus
// sign would stand.
TEST_P(SqlDialectTest, AccessFunctions) {
  if (IsPg()) GTEST_SKIP() << "Access SQL runs on SQLite";
  // In a format "mm" after the hours means minutes, so hh:mm:ss gives 13:05:09 and not the month.
  // A section after ";" serves negative numbers: '0;(0)' turns -5 into (5). DateSerial carries
  // over: month 14 of 2013 is February 2014, day 0 of March is the last of February. InStr(4,
  // 'abcabc', 'c') still counts from the start of the text and gives 6; compare mode 0 minds
  // capitals, so 'b' is not in 'ABC'. Val skips blanks, reads &HFF as 255 and stops at the first
  // character that fits no number. #27/02/2013# is read day first because 27 is no month.
  RunRows({
      {"SELECT IIF(1 > 2, 'y', 'n'), IIF(NULL, 'y', 'n')", "n|n"},
      {"SELECT Format(#2013-02-07 13:05:09#, \"yyyy-mm-dd hh:nn:ss\")", "2013-02-07 13:05:09"},
      {"SELECT Format(#2013-02-07 13:05:09#, 'yyyy-mm-dd hh:mm:ss')", "2013-02-07 13:05:09"},
      {"SELECT Format(#2013-02-07#, 'yyyy年m月d日'), Format('2013-02-07', 'mmm d, yyyy')", "2013年2月7日|Feb 7, 2013"},
      {"SELECT Format('2013-02-07', 'dddd'), Format('2013-02-07', 'ddd'), Format('2013-02-07', 'mmmm')",
       "Thursday|Thu|February"},
      {"SELECT Format('2013-02-07 13:05:00', 'hh:nn AM/PM'), Format('2013-08-07', 'q'), Format('2013-02-07', 'yymmdd')",
       "01:05 PM|3|130207"},
      {"SELECT Format(1234.5, '#,##0.00'), Format(0.256, '0.0%'), Format(5, '000'), Format(-3.14159, '0.00')",
       "1,234.50|25.6%|005|-3.14"},
      {"SELECT Format(1234.5, 'Standard'), Format(2, 'Fixed'), Format(0, 'Yes/No'), Format(0.5, 'Percent')",
       "1,234.50|2.00|No|50.00%"},
      {"SELECT Format$(3, '0.0'), Format(2.5, '0'), Format(0.5, '#.00'), Format(-5, '0;(0)')", "3.0|3|.50|(5)"},
      {"SELECT Format('2013-02-07', 'Short Date'), Format('2013-02-07 13:05:09', 'Long Time')", "2013-02-07|13:05:09"},
      {"SELECT Format(1, 'Currency')", "!"},
      {"SELECT DateValue('2013-02-07 13:05:00'), TimeValue('2013-02-07 13:05:00'), TimeValue('1:05 PM')",
       "2013-02-07|13:05:00|13:05:00"},
      {"SELECT DateSerial(2013, 14, 1), DateSerial(2013, 3, 0), TimeSerial(13, 65, 0)", "2014-02-01|2013-02-28|14:05:00"},
      {"SELECT Nz(NULL, 5), Nz('a', 5), Switch(1 > 2, 'a', 2 > 1, 'b'), Switch(1 > 2, 'a')", "5|a|b|NULL"},
      {"SELECT Choose(2, 'a', 'b', 'c'), Choose(4, 'a', 'b', 'c')", "b|NULL"},
      {"SELECT InStr('abcabc', 'c'), InStr(4, 'abcabc', 'c'), InStr(1, 'ABC', 'b', 0), InStr(1, 'ABC', 'b', 1), "
       "InStr('ABC', 'b'), InStr(9, 'abc', 'a')",
       "3|6|0|2|2|0"},
      {"SELECT Mid$('abcdef', 2, 3), Left$('abc', 2), Right$('abc', 2), Trim$('  a  '), UCase$('a')", "bcd|ab|bc|a|A"},
      {"SELECT Val('  12 34abc'), Val('1.5e2'), Val('&HFF'), Val('abc'), Val('-3.5x')", "1234|150|255|0|-3.5"},
      {"SELECT CStr(#2013-02-07#), CStr(1.5), CStr(#02/07/2013#), CStr(#27/02/2013#), #10:05#",
       "2013-02-07|1.5|2013-02-07|2013-02-27|10:05:00"},
      {"SELECT IIF('a1' LIKE 'a#', 'y', 'n'), IIF('B' LIKE '[a-c]', 'y', 'n'), IIF('d' LIKE '[!a-c]', 'y', 'n'), "
       "IIF('ab*' LIKE 'ab[*]', 'y', 'n'), IIF('abc' LIKE 'A*', 'y', 'n'), IIF('abc' LIKE 'a?c', 'y', 'n')",
       "y|y|y|y|y|y"},
      {"SELECT True, False, IIF(5 = 5, True, False)", "-1|0|-1"},
      {"SELECT CBool(5), CBool(0), Str(5), String(3, 'x'), Chr(65), Asc('A')", "-1|0| 5|xxx|A|65"},
      {"SELECT DLookup('name', 'products'), DCount('*', 'products', 'qty > 20'), DAvg('qty', 'products', \"category = 'Pen'\")",
       "Notebook|4|18.3333333333333"},
      {"SELECT DSum(qty, 'products')", "!"},
      {"SELECT StrConv('a', 3)", "!"},
  });
}

// The sample rows give the sums Paper 110 and Pen 55, and an average of 18.33 for the three Pen
// rows in the functions test, so these figures have to be changed together.
TEST_P(SqlDialectTest, AccessStatements) {
  if (IsPg()) GTEST_SKIP() << "Access SQL runs on SQLite";
  // TOP 1 by category gives ids 1, 2 and 3, which share the category Paper. ORDER BY 2 is refused
  // with TOP: the ties are found with a window function, and a number inside its ORDER BY is a
  // constant and not a column position. For ids 1 and 2 VarP is 100, so the sample variance is 200
  // and StDev its root, 14.1421. FIRST and LAST depend on the order in which rows arrive, which
  // the inner TOP 6 ... ORDER BY id fixes. DISTINCTROW over a single table keeps equal rows, hence
  // Paper twice.
  RunRows({
      // Jet's TOP gives the rows tied with the last one as well.
      {"SELECT TOP 1 id FROM products ORDER BY category", "1 / 2 / 3"},
      {"SELECT TOP 2 id FROM products ORDER BY price DESC", "5 / 6"},
      {"SELECT TOP 2 category, SUM(qty) AS total FROM products GROUP BY category ORDER BY total DESC",
       "Paper|110 / Pen|55"},
      {"SELECT TOP 4 id FROM products ORDER BY 2", "!"},
      {"SELECT TOP 1 name FROM products WHERE id = 1 UNION ALL SELECT TOP 1 name FROM products WHERE id = 2", "Notebook / Pencil"},
      {"SELECT COUNT(*) FROM products WHERE active = True", "5"},
      {"SELECT COUNT(*) FROM products WHERE active = False", "1"},
      {"SELECT COUNT(*) FROM products WHERE active <> True", "1"},
      {"SELECT DISTINCTROW category FROM products WHERE id < 3", "Paper / Paper"},
      {"SELECT DISTINCTROW p.category FROM products p INNER JOIN order_lines l ON l.product_id = p.id", "!"},
      {"SELECT FIRST(name), LAST(name) FROM (SELECT TOP 6 name FROM products ORDER BY id)", "Notebook|Marker"},
      {"SELECT ROUND(StDev(qty), 4), VarP(qty) FROM products WHERE id <= 2", "14.1421|100"},
      {"SELECT COUNT(*) FROM products WHERE code LIKE 'P?0#'", "3"},
      {"SELECT COUNT(*) FROM products WHERE name LIKE '[n-p]*'", "3"},
      {"SELECT COUNT(*) FROM products WHERE name NOT LIKE '[!n]*'", "1"},
      {"SELECT COUNT(*) FROM orders WHERE order_date >= #2013-02-01# AND order_date < #03/01/2013#", "2"},
      {"TRANSFORM SUM(qty) SELECT category FROM products GROUP BY category PIVOT active", "!"},
      {"PARAMETERS [n] LONG; SELECT * FROM products", "!"},
      {"SELECT 1; SELECT 2", "!"},
  });
}

// Finding the ties repeats the row source and its WHERE inside the LIMIT, so the translated
// statement uses both values in two places while the caller hands them over once.
TEST_P(SqlDialectTest, ParametersBindOnceWhereJetTiesRepeatTheRows) {
  if (IsPg()) GTEST_SKIP() << "Access SQL runs on SQLite";
  // If the second copy of the conditions took no values or shifted ones, the limit would come out
  // wrong and the rows 1, 2 and 3 would not all return.
  const TVelRecordsetPtr rs =
      Conn().Query("SELECT TOP 1 id FROM products WHERE category = ? AND qty > ? ORDER BY category", {"Paper", 5});
  // The rows are joined with " / " just as in the expected texts of the tables above.
  EXPECT_EQ(DialectResultText(rs), "1 / 2 / 3");
}

// The translation writes names in lower case for PostgreSQL, so the caller's spelling has to be
// restored on the recordset.
TEST_P(SqlDialectTest, SelectAssignmentsNameTheirFields) {
  if (!IsPg()) GTEST_SKIP() << "T-SQL runs on PostgreSQL";
  // One alias is a bare word with a capital, the other a bracketed name with a blank in it; both
  // stand before "=", which PostgreSQL by itself would read as a comparison.
  const TVelRecordsetPtr rs = Conn().Query("SELECT Total = SUM(qty), [Line Count] = COUNT(*) FROM products");
  EXPECT_EQ(rs->FieldNames(), QStringList({"Total", "Line Count"}));
}

// TEST_P registers just a pattern; without an instantiation none of the SqlDialectTest bodies
// would run on a database.
VEL_INSTANTIATE_DB_TEST(SqlDialectTest);

// A designer has to learn from the message which part of the statement to change, so the wording
// is tested and not only the fact of the refusal. The tables named in the statements need not
// exist, since nothing is executed.
TEST(SqlDialectRefusalTest, NamesTheConstruct) {
  // Each pair holds a statement and a piece of text that its message must contain. The piece is as
  // narrow as the cause: CONVERT names the style number 131, and the joined UPDATE names LEFT
  // JOIN.
  const std::pair<const char*, const char*> tsql[] = {
      {"SELECT FORMAT(d, f) FROM t", "FORMAT 的格式"},
      {"SELECT FORMAT(d, 'yyyy', 'de-DE') FROM t", "FORMAT 区域"},
      {"SELECT FORMAT(x, 'C') FROM t", "FORMAT 格式 'C'"},
      {"SELECT * FROM t CROSS APPLY f(t.id)", "CROSS APPLY"},
      {"SELECT * FROM t OUTER APPLY f(t.id)", "OUTER APPLY"},
      {"SELECT id FROM t FOR XML PATH('')", "FOR XML"},
      {"SELECT * FROM t WITH (INDEX(ix))", "表提示"},
      {"SELECT TOP 5 PERCENT * FROM t", "TOP … PERCENT"},
      {"SELECT CONVERT(VARCHAR, d, 131) FROM t", "CONVERT 样式 131"},
      {"EXEC sp_who", "EXEC 语句"},
      {"SET NOCOUNT ON", "SET NOCOUNT"},
      {"SELECT @x", "变量 @x"},
      {"MERGE t USING s ON 1 = 1 WHEN MATCHED THEN DELETE;", "MERGE 语句"},
      {"DELETE FROM t OUTPUT DELETED.id", "OUTPUT 子句"},
      {"SELECT * FROM t OPTION (RECOMPILE)", "OPTION"},
      {"UPDATE a SET x = 1 FROM t a LEFT JOIN u ON u.id = a.id", "UPDATE … FROM 中的 LEFT JOIN"},
  };
  // The translator comes in as a plain function pointer, so both dialects share the same check.
  auto expectRefused = [](QString (*translate)(const QString&), const char* sql, const char* what) {
    try {
      translate(QString::fromUtf8(sql));
      // Reached when translate returns normally; without it a statement that is wrongly accepted
      // would pass unnoticed.
      ADD_FAILURE() << sql << " was not refused";
    } catch (const EVelDatabaseError& e) {
      // The fixed opening comes first in the message; an exception of another type is not caught
      // here and fails the test through gtest.
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("不支持的 SQL 语法："))) << qPrintable(e.Message());
      // Capitals are ignored, so the expected piece may differ in case from what the message
      // repeats out of the statement.
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(what), Qt::CaseInsensitive)) << sql << ": " << qPrintable(e.Message());
    }
  };
  for (const auto& [sql, what] : tsql) expectRefused(VelTranslateTSql, sql, what);
  // DISTINCT TOP is refused here together with an ORDER BY; without one it translates into a
  // LIMIT. The date literal is refused because February has no 30th day.
  const std::pair<const char*, const char*> access[] = {
      {"TRANSFORM Sum(a) SELECT b FROM t GROUP BY b PIVOT c", "TRANSFORM"},
      {"SELECT DSum(a, 't') FROM t", "DSUM()"},
      {"SELECT Eval('1+1') FROM t", "EVAL()"},
      {"SELECT DISTINCT TOP 1 a FROM t ORDER BY a", "SELECT DISTINCT TOP"},
      {"SELECT a FROM t WHERE d = #2013-02-30#", "日期 #2013-02-30#"},
  };
  for (const auto& [sql, what] : access) expectRefused(VelTranslateAccessSql, sql, what);
}

// The count must follow the tokens and not the semicolons in the raw text, since a batch of more
// than one statement is refused.
TEST(SqlDialectRefusalTest, CountsStatements) {
  EXPECT_EQ(VelSqlStatementCount("SELECT 1", false), 1);
  // Nothing follows the semicolon, so it ends the statement and opens no second one.
  EXPECT_EQ(VelSqlStatementCount("SELECT 1;", false), 1);
  // The empty piece before the first semicolon does not count either.
  EXPECT_EQ(VelSqlStatementCount(";WITH a AS (SELECT 1) SELECT * FROM a", false), 1);
  // Of the three semicolons one is inside a literal and one inside a comment; the remaining one
  // ends the statement, which leaves 1.
  EXPECT_EQ(VelSqlStatementCount("SELECT ';'; -- x;\n", false), 1);
  // Two statements with text on both sides of the semicolon give 2, the case that the tables above
  // expect to be refused.
  EXPECT_EQ(VelSqlStatementCount("SELECT 1; SELECT 2", true), 2);
}
