#pragma once
// The SQL the system writes (Access SQL for file suites, T-SQL for server
// suites) turned into SQL of the engine that runs it. Both translators work
// on tokens, never on raw text, so string literals, quoted names and
// comments pass through untouched.
//
// Access SQL -> SQLite:
//   #2013-02-27# and #02/27/2013#  -> '2013-02-27'
//   a MOD b -> a % b;  a & b -> a || b;  "text" -> 'text'
//   SELECT TOP n ...               -> SELECT ... LIMIT n
//   LIKE 'a*b?'                    -> LIKE 'a%b_'
//   LEFT( / RIGHT(                 -> vel_left( / vel_right( (keywords in SQLite)
//   column types in CREATE TABLE / ALTER TABLE ... ADD: MEMO and TEXT(n) with
//   text affinity and COLLATE NOCASE, IMAGE/OLEOBJECT as BLOB, so nothing
//   is converted on the way in ('00123' stays '00123').
//   The functions (INT, CSTR, DATEPART, ...) are registered on the connection.
//
// T-SQL -> PostgreSQL:
//   [Name] and "Name" -> "name" (names ignore capitals, as in SQL Server)
//   N'text' -> 'text';  SELECT TOP n ... -> SELECT ... LIMIT n
//   DATEPART(m, x), DATEADD(d, n, x), DATEDIFF(d, a, b): the unquoted part
//   becomes a literal ('m') for the functions of the suite's schema
//   CONVERT(type, x) -> CAST(x AS type); CONVERT(type, x, style) ->
//   CAST(vel_style(x, style) AS type); ISNULL( -> COALESCE(
//   LIKE p -> LIKE p ESCAPE '' (a backslash is an ordinary character, as in
//   SQL Server)
//   column and cast types: NVARCHAR(n)/VARCHAR(n)/NCHAR(n) -> citext with a
//   length check, TEXT/NTEXT/MEMO -> citext, IMAGE -> bytea, MONEY ->
//   numeric(19,4), BIT -> smallint, DATETIME -> timestamp(3), TINYINT ->
//   smallint, FLOAT -> double precision, UNIQUEIDENTIFIER -> uuid
//   `+` between texts is an operator of the suite's schema.
#include <QString>
#include <QVector>

struct TVelSqlToken {
  enum Kind { Space, Comment, Word, QuotedName, String, Number, Date, Param, Symbol };
  Kind kind = Space;
  QString text;
  bool Is(const char* word) const { return kind == Word && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; }
  bool IsSymbol(const char* s) const { return kind == Symbol && text == QLatin1String(s); }
};

// Splits a text into tokens; joining the texts gives the input back.
// accessDates: #...# is a date literal (Access), otherwise '#' is a symbol.
QVector<TVelSqlToken> VelSqlTokenize(const QString& sql, bool accessDates);

// Both raise EVelDatabaseError "不支持的 SQL 语法：…" naming a construct
// that has no counterpart on the engine (see docs/sql-dialects.md).
QString VelTranslateAccessSql(const QString& sql);
QString VelTranslateTSql(const QString& sql);

// Raises EVelDatabaseError "不支持的 SQL 语法：<what>".
[[noreturn]] void VelRefuseSql(const QString& what, const QString& sql);

// The statements of a text: the parts between semicolons that hold more
// than blanks and comments.
int VelSqlStatementCount(const QString& sql, bool accessDates);
