/*
 * Builds T-SQL fragments as text and the column definitions for new tables. The function methods
 * combine SQL strings and build on each other: DatePart uses IntToStr and IIF, and Switch falls
 * back on IIF for its shortest form. The context installs these functions and chooses a column's
 * type clause from its data type, size and nullability.
 */
#include "core/VelSqlServerDatabase.h"

#include "core/VelDataTypes.h"
#include "base/VelError.h"
#include "core/VelTableSchema.h"

QString TVelSqlServerDatabaseFunction::Ceiling(const QString& AValue) const {
  return QStringLiteral("CEILING(%1)").arg(AValue);
}

QString TVelSqlServerDatabaseFunction::Floor(const QString& AValue) const { return QStringLiteral("FLOOR(%1)").arg(AValue); }

// Each operand gets its own brackets, as % binds tighter than +: "a + b" and "2" give ((a + b) %
// (2)).
QString TVelSqlServerDatabaseFunction::CalcMod(const QString& AValue1, const QString& AValue2) const {
  return QStringLiteral("((") + AValue1 + QStringLiteral(") % (") + AValue2 + QStringLiteral("))");
}

// Gives text, not a number: the year as it is, month and day padded to two digits, so March gives
// '03' and November '11'. After the format check, whatever is neither YYYY nor MM is taken as the
// day.
QString TVelSqlServerDatabaseFunction::DatePart(const QString& FormatString, const QString& ADate) const {
  CheckDatePartFormat(FormatString);
  if (FormatString.compare(QLatin1String("YYYY"), Qt::CaseInsensitive) == 0)
    return IntToStr(QStringLiteral("DATEPART(YYYY, %1)").arg(ADate));
  const QString part = FormatString.compare(QLatin1String("MM"), Qt::CaseInsensitive) == 0 ? QStringLiteral("m")
                                                                                            : QStringLiteral("d");
  const QString condition = QStringLiteral("DATEPART(%1, %2) < 10").arg(part, ADate);
  // The cast has to come before the '0' is put in front; with an integer operand, + would add
  // instead of join.
  const QString text = IntToStr(QStringLiteral("DATEPART(%1, %2)").arg(part, ADate));
  return IIF(condition, QStringLiteral("'0' + ") + text, text);
}

// Style 120 is "yyyy-mm-dd hh:mi:ss" on a 24-hour clock.
QString TVelSqlServerDatabaseFunction::DateToStr(const QString& ADate) const {
  return QStringLiteral("CONVERT(NVARCHAR, %1, 120)").arg(ADate);
}
QString TVelSqlServerDatabaseFunction::IntToStr(const QString& AValue) const {
  return QStringLiteral("CAST(%1 AS NVARCHAR)").arg(AValue);
}
QString TVelSqlServerDatabaseFunction::FloatToStr(const QString& AValue) const {
  return QStringLiteral("CAST(%1 AS NVARCHAR)").arg(AValue);
}
QString TVelSqlServerDatabaseFunction::StrToInt(const QString& AValue) const {
  return QStringLiteral("CAST(%1 AS INT)").arg(AValue);
}
QString TVelSqlServerDatabaseFunction::StrToFloat(const QString& AValue) const {
  return QStringLiteral("CAST(%1 AS NUMERIC)").arg(AValue);
}

// DATEDIFF counts the midnights crossed from Date1 to Date2, so 23:59 to 00:01 the next day is 1;
// an earlier Date2 gives a negative number.
QString TVelSqlServerDatabaseFunction::DaysBetween(const QString& Date1, const QString& Date2) const {
  return QStringLiteral("DATEDIFF(d, %1, %2)").arg(Date1, Date2);
}

QString TVelSqlServerDatabaseFunction::IIF(const QString& ACondition, const QString& ATrue, const QString& AFalse) const {
  return QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3 END").arg(ACondition, ATrue, AFalse);
}

// Returns text, not a date: VARCHAR(10) cuts style 120 down to "yyyy-mm-dd", so the time of day is
// lost.
QString TVelSqlServerDatabaseFunction::IncDay(const QString& ADate, const QString& Days) const {
  return QStringLiteral("CONVERT(VARCHAR(%1), DATEADD(d, %2, %3), 120)").arg(QString::number(10), Days, ADate);
}

QString TVelSqlServerDatabaseFunction::IncMonth(const QString& ADate, const QString& Months) const {
  return QStringLiteral("CONVERT(VARCHAR(%1), DATEADD(m, %2, %3), 120)").arg(QString::number(10), Months, ADate);
}

QString TVelSqlServerDatabaseFunction::IsNull(const QString& AExpression, const QString& AReplacementValue) const {
  return QStringLiteral("ISNULL(%1, %2)").arg(AExpression, AReplacementValue);
}

// Items holds value and result pairs, then the default. For 1, 'a', 2, 'b', 'c' the loop writes
// two WHEN branches (i = 0 and 2) and 'c' becomes the ELSE; this needs an odd count.
QString TVelSqlServerDatabaseFunction::Switch(const QString& AExpression, const QStringList& Items) const {
  TVelDatabaseFunction::Switch(AExpression, Items);
  if (Items.size() == 3) return IIF(AExpression + QStringLiteral(" = ") + Items[0], Items[1], Items[2]);
  const QChar cr(13);
  QString s = QStringLiteral("CASE ") + AExpression + cr;
  for (int i = 0; i + 1 < Items.size(); i += 2)
    s += QStringLiteral("  WHEN %1 THEN %2 ").arg(Items[i], Items[i + 1]) + cr;
  s += QStringLiteral("  ELSE ") + Items.last() + cr;
  s += QStringLiteral("END");
  return s;
}

// Both members belong to the base class, so they are assigned in the body; an initializer list
// cannot name them.
TVelSqlServerDatabaseContext::TVelSqlServerDatabaseContext() {
  FKind = dbkSqlServer;
  FFunctions = std::make_unique<TVelSqlServerDatabaseFunction>();
}

QString TVelSqlServerDatabaseContext::GetCreateFieldSql(const TVelFieldInfo& FieldInfo) const {
  const int type = int(FieldInfo.DataType());
  QString clause;
  // The range test relies on the enumeration order: the values from dtString to dtFax must stay
  // together as the sized text types. Size 255 still gives NVARCHAR(255), 256 gives TEXT.
  if (type >= dtString && type <= dtFax) {
    clause = FieldInfo.Size() <= 255 ? QStringLiteral(" NVARCHAR(%1) NOT NULL").arg(FieldInfo.Size())
                                     : QStringLiteral(" TEXT ");
  } else {
    // Filled by position, so the order must match the members of TTypeClauses.
    static const TTypeClauses clauses = {" TEXT ", " INTEGER NOT NULL ", " DECIMAL(28, 12) NOT NULL ", " MONEY NOT NULL ", " VARCHAR(10) NOT NULL ", " VARCHAR(8) NOT NULL ", " VARCHAR(19) NOT NULL ", " IMAGE ", " BIT NOT NULL "};
    clause = TypeClause(type, clauses);
  }
  // Clauses are written as NOT NULL and relaxed here: " NVARCHAR(50) NOT NULL" becomes "
  // NVARCHAR(50)". TEXT and IMAGE carry no such part and stay as they are.
  if (FieldInfo.Nullable()) clause.replace(QStringLiteral(" NOT NULL"), QString());
  return QuotedName(FieldInfo.FieldName()) + clause;
}
