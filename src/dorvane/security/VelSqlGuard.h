#pragma once
// The one check in front of every piece of SQL a client sends: condition
// texts ("wherestr", "havingstr", "appendwherestr", filters), select and
// group lists of the statistics, and the raw statements of QueryBySQL.
//
// The check works on the tokens of the text (the same tokenizer the
// dialect translation uses), never on raw text. It allows an expression:
// names, literals, operators, LIKE / IN / BETWEEN / IS NULL, CASE, brackets,
// sub-queries and the functions of the two dialects. It refuses statement
// separators, comments, unterminated quotes, placeholders ("?", "$name"),
// data-changing and schema keywords, functions outside the known list, the
// log-on tables (credentials, sessions) and the engines' own catalogues,
// and every table the caller's check does not know.
//
// Values the server puts into SQL are never spliced: VelSqlBind turns the
// "$name" placeholders of design SQL into bound parameters.
#include "base/VelError.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <functional>

class TVelParameters;
struct TVelSqlToken;

// A refused text; the message names what was refused.
class EVelSqlGuardError : public EVelError {
public:
  using EVelError::EVelError;
};

// Answers whether a table may be read (or changed) through client SQL.
using TVelTableCheck = std::function<bool(const QString& tableName)>;

namespace VelSqlGuard {

// A condition of a WHERE or HAVING clause. A leading "WHERE", "HAVING" or
// "AND" is dropped; the bare condition comes back (empty for a blank text).
// accessDates: the text is Access SQL (#date# literals).
QString CheckCondition(const QString& text, const QString& what, const TVelTableCheck& tables, bool accessDates);
// A list of expressions with aliases (select list, GROUP BY list).
QString CheckExpressionList(const QString& text, const QString& what, const TVelTableCheck& tables, bool accessDates);
// One SELECT statement, nothing after it (a closing ";" is dropped).
QString CheckSelect(const QString& sql, const TVelTableCheck& tables, bool accessDates);

// The statement with each table it reads (the name after FROM, JOIN or a
// comma of a FROM list) replaced by what replace(name, aliased) gives,
// where that is not empty; aliased says an alias follows the name.
QString ReplaceTables(const QString& sql, bool accessDates, const std::function<QString(const QString&, bool)>& replace);

// The log-on tables, the column of document password hashes and the
// engines' catalogues: never readable by client SQL.
bool IsProtectedName(const QString& name);
// The user, log-on and grant tables: a statement that changes data (a
// correction item, an upgrade item) never names them.
bool IsAccountTable(const QString& name);
// The name a token stands for as the engines read it: a quoted name
// ("x", [x], `x`) without its quotes (a doubled closing quote read as
// one); any other token's text as written.
QString TokenName(const TVelSqlToken& token);
// Every check of a statement's names against the protected names goes
// through here, whatever the caller (raw queries, correction and upgrade
// items, formulas, table copies): the first token that names a protected
// name (IsProtectedName; with accountTables also IsAccountTable) however
// it is written — bare, in any of the three quotes, as one part of a
// schema-qualified name, as a text where SQLite reads a text as a table
// name — or that spells a name with escapes (PostgreSQL's U&"…", whose
// plain form is not read here). Answers it as written; empty when none.
QString FindProtectedName(const QVector<TVelSqlToken>& tokens, bool accountTables = false);

}  // namespace VelSqlGuard

// Design SQL with its placeholders bound:
//   $wherestr / $havingstr     the checked conditions (" WHERE ..." /
//                              " HAVING ..." or nothing)
//   $name                      a bound parameter with the value of name
//                              (session, record, global: the first set that
//                              holds it; Null when none does; "用户信息."
//                              names from the global set only); a name may
//                              be a number ("$1", a formula's argument)
//   '...$name...'              a literal holding placeholders becomes one
//                              bound parameter with the filled text
struct TVelBoundSql {
  QString Sql;
  QVariantList Params;
};

struct TVelBindSources {
  const TVelParameters* Session = nullptr;
  const TVelParameters* Record = nullptr;
  const TVelParameters* Global = nullptr;
  QString Where;   // checked condition, without "WHERE"
  // Values of the "?" marks of Where (only the server's own conditions
  // hold them: client text never passes the guard with one).
  QVariantList WhereParams;
  QString Having;  // checked condition, without "HAVING"
};

struct TVelSqlToken;

TVelBoundSql VelSqlBind(const QString& sql, const TVelBindSources& sources, bool accessDates);
// The same for a statement already split into tokens (VelSqlTokenize with
// the same accessDates): a statement run many times is split once.
TVelBoundSql VelSqlBindTokens(const QVector<TVelSqlToken>& tokens, const TVelBindSources& sources);
// For a statement whose binding needs the values alone (no placeholder in a
// quoted text, no $wherestr or $havingstr): the text VelSqlBindTokens makes
// of it and its placeholder names in order, whose values (by
// VelPlaceholderValue, Null for none) are the parameters. False otherwise.
bool VelSqlBindPlan(const QVector<TVelSqlToken>& tokens, QString& sql, QStringList& names);
// The value of a placeholder name by the rule above (Empty when no set has it).
QVariant VelPlaceholderValue(const QString& name, const TVelBindSources& sources);
