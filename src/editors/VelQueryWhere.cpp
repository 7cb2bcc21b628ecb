/*
 * Builds a where condition from the filled query edits. VelQueryWhereString asks VelQueryTermText
 * for each term and joins the non-empty answers, so a term that is refused simply drops out and
 * leaves no stray "and".
 */
#include "editors/VelQueryWhere.h"

#include <QRegularExpression>

namespace {

// Doubles inner quotes, so O'Brien becomes 'O''Brien' and the literal does not end early.
QString Quoted(QString s) { return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\''); }

}  // namespace

bool VelIsPlainSqlName(const QString& Name) {
  static const QRegularExpression re(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_]*$"));
  return re.match(Name).hasMatch();
}

bool VelIsFixedNumber(const QString& Text) {
  static const QRegularExpression re(QStringLiteral("^[-+]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
  return re.match(Text).hasMatch();
}

QString VelQueryTermText(const TVelQueryTerm& Term) {
  // Names go into the SQL unquoted, so one with a space, dot or bracket drops the term.
  if (Term.Text.isEmpty() || !VelIsPlainSqlName(Term.FieldName)) return QString();
  if (!Term.TableName.isEmpty() && !VelIsPlainSqlName(Term.TableName)) return QString();
  const QString column = Term.TableName.isEmpty() ? Term.FieldName : Term.TableName + QLatin1Char('.') + Term.FieldName;
  const bool numeric = IsNumericDataType(Term.DataType);
  // A numeric value is also written without quotes and must therefore look like a number; "5a"
  // drops the term.
  if (numeric && !VelIsFixedNumber(Term.Text)) return QString();
  const QString value = numeric ? Term.Text : Quoted(Term.Text);
  switch (Term.MatchType) {
    case mtContains:
      // For the text ab on column name this gives name LIKE '%ab%'; the percent signs are added
      // before quoting, so they fall inside the literal.
      return numeric ? QString() : column + QStringLiteral(" LIKE ") + Quoted(QLatin1Char('%') + Term.Text + QLatin1Char('%'));
    case mtStartsWith: return numeric ? QString() : column + QStringLiteral(" LIKE ") + Quoted(Term.Text + QLatin1Char('%'));
    case mtEndsWith: return numeric ? QString() : column + QStringLiteral(" LIKE ") + Quoted(QLatin1Char('%') + Term.Text);
    case mtGreatThen: return column + QStringLiteral(" >  ") + value;
    case mtGreatThenOrEqual: return column + QStringLiteral(" >= ") + value;
    case mtLessThen: return column + QStringLiteral(" <  ") + value;
    case mtLessThenOrEqual: return column + QStringLiteral(" <= ") + value;
    case mtEqual: return column + QStringLiteral(" =  ") + value;
    case mtUnequal: return column + QStringLiteral(" <> ") + value;
    case mtNone:
    case mtRange: break;
  }
  return QString();
}

QString VelQueryWhereString(const std::vector<TVelQueryTerm>& Terms) {
  QStringList parts;
  for (const TVelQueryTerm& t : Terms) {
    const QString term = VelQueryTermText(t);
    if (!term.isEmpty()) parts << term;
  }
  return parts.join(QStringLiteral(" and "));
}
