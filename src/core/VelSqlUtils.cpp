/*
 * Builds SQL literals and WHERE clauses from values and conditions. TVelWhereString collects
 * conditions through its Add methods and joins them only in Text; MakeInWhereString does both for
 * a single IN list.
 */
#include "core/VelSqlUtils.h"

#include "base/VelError.h"

#include <QRegularExpression>

// Doubles inner quotes, so it's becomes 'it''s'; an empty value gives ''.
QString VelSqlLiteral(const QString& Value) {
  QString q = Value;
  q.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Accepts "1.", ".5" and "-2e3", but not "" or "1,5"; blanks around the number are ignored.
bool VelIsPlainNumber(const QString& Value) {
  static const QRegularExpression number(QStringLiteral("^[-+]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][-+]?\\d+)?$"));
  return number.match(Value.trimmed()).hasMatch();
}

void TVelWhereString::Add(const QString& Expression, const QStringList& InValues, bool IsNumeric) {
  // No values means no condition at all, as IN () is not valid SQL; MakeInWhereString then returns
  // an empty string.
  if (InValues.isEmpty()) return;
  QStringList values;
  for (const QString& v : InValues) {
    if (IsNumeric) {
      // A numeric list goes into the SQL unquoted: only numbers may.
      if (!VelIsPlainNumber(v))
        throw EVelConvertError(QStringLiteral("“%1”不是有效的数值，不能用于 %2 的条件。").arg(v, Expression));
      values << v;
    } else {
      values << VelSqlLiteral(v);
    }
  }
  FList << Expression + QStringLiteral(" IN (") + values.join(QStringLiteral(", ")) + QStringLiteral(")");
}

// Text adds no brackets, so a condition containing OR must bring its own.
void TVelWhereString::Add(const QString& WhereStr) { FList << WhereStr; }

QString TVelWhereString::Text() const {
  QString out;
  for (int i = 0; i < FList.size(); ++i) {
    QString c = FList[i].trimmed();
    // Drops a leading WHERE so that the keyword appears once: "WHERE a = 1" and "b = 2" are joined
    // by AND under a single WHERE.
    if (c.left(5).compare(QLatin1String("WHERE"), Qt::CaseInsensitive) == 0) c = c.mid(5);
    out += (i == 0 ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + c;
  }
  return out;
}

QString MakeInWhereString(const QString& Expression, const QStringList& InValues, bool IsNumeric) {
  TVelWhereString w;
  w.Add(Expression, InValues, IsNumeric);
  return w.Text();
}
