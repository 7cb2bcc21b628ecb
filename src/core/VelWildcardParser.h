#pragma once
// Fills the names in SQL-like texts (SQL strings, filters, report queries,
// footer formulas) from the parameter sets of the moment:
//   $name               the session, record or global set, first that holds it
//   [name]              the global set (left as written when it lacks it)
//   [会话参数.name]      the session set
//   [$N]                today plus N days, "yyyy-MM-dd"
//   $wherestr, $havingstr, @appendwherestr   the session's condition texts
//
// Values of "$" names are made safe to stand inside an SQL string literal:
// their single quotes are always doubled. The condition texts are inserted
// as conditions (they are conditions, not values).
#include <QString>
#include <QStringList>
#include <functional>

class TVelParameters;

// Trims the characters up to the blank (codes 0 to 32) at both ends, as the
// system's texts are trimmed (ideographic blanks stay).
QString VelTrimBlanks(const QString& S);

class TVelWildcardParser {
public:
  TVelWildcardParser() = default;
  TVelWildcardParser(const TVelWildcardParser&) = delete;
  TVelWildcardParser& operator=(const TVelWildcardParser&) = delete;

  // The three sets are borrowed, never freed; any of them may be absent.
  const TVelParameters* GlobalParam() const { return FGlobalParam; }
  void SetGlobalParam(const TVelParameters* Value) { FGlobalParam = Value; }
  const TVelParameters* RecordParam() const { return FRecordParam; }
  void SetRecordParam(const TVelParameters* Value) { FRecordParam = Value; }
  const TVelParameters* SessionParam() const { return FSessionParam; }
  void SetSessionParam(const TVelParameters* Value) { FSessionParam = Value; }

  // The text with every name filled in, line by line, trimmed at both ends.
  QString Parse(const QString& S);

private:
  QString SubstituteLine(const QString& L, int Depth) const;
  QString ResolveToken(const QString& T) const;
  QString SessionText(const QString& Name) const;

  QStringList FInputs;
  QStringList FOutputs;
  const TVelParameters* FGlobalParam = nullptr;
  const TVelParameters* FRecordParam = nullptr;
  const TVelParameters* FSessionParam = nullptr;
};

// Parses Text with a fresh parser on the three sets (any may be null).
QString ParseWildcards(const TVelParameters* GlobalParam, const TVelParameters* RecordParam,
                       const TVelParameters* SessionParam, const QString& Text);

// Fills the "$name" variables of an SQL condition with values from Value
// (names read as ExtractVariableNames reads them). Inside a '...' literal a
// value's single quotes are doubled; outside one only a number in the fixed
// format ("15", "-2.50") is taken. Returns false, with the refused name in
// RefusedName (when given) and Result untouched, when a value outside a
// literal is no such number: the condition must then not run.
bool VelSubstituteSqlValues(const QString& Sql, const std::function<QString(const QString& Name)>& Value,
                            QString& Result, QString* RefusedName = nullptr);

// One value token of an SQL text found at a position: its length (0 when
// none starts there), its name for a refusal and its value. A Raw value is
// an SQL fragment of its own and goes in as it is.
struct TVelSqlValueToken {
  int Length = 0;
  QString Name;
  QString Value;
  bool Raw = false;
};
using TVelSqlTokenFinder = std::function<TVelSqlValueToken(const QString& Sql, int Pos)>;

// The rule of VelSubstituteSqlValues for any kind of token: inside a '...'
// literal a value's quotes are doubled; outside one only a fixed-format
// number, or with AllowDates a date "yyyy-MM-dd" (as between Access's #),
// is taken. False with the refused token's name, Result untouched.
bool VelSubstituteSqlTokens(const QString& Sql, const TVelSqlTokenFinder& Find, bool AllowDates, QString& Result,
                            QString* RefusedName = nullptr);
