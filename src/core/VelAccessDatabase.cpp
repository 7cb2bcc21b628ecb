/*
 * Builds Access SQL text from operands that are already SQL text, and the column clauses for
 * creating fields. Nothing is evaluated here: rounding up, zero padding and null replacement
 * become IIF calls that the database decides. Ceiling, DatePart, IsNull and Switch all go through
 * IIF, so a change to its form reaches them too.
 */
#include "core/VelAccessDatabase.h"

#include "core/VelDataTypes.h"
#include "base/VelError.h"
#include "core/VelTableSchema.h"

QString TVelAccessDatabaseFunction::Ceiling(const QString& AValue) const {
  // INT rounds down, so a whole value equals its INT and is kept, and another gets INT plus one:
  // 2.3 gives 3, -2.3 gives -3 + 1 = -2.
  const QString condition = QStringLiteral("%1 = %2").arg(Floor(AValue), AValue);
  return IIF(condition, AValue, Floor(AValue) + QStringLiteral(" + 1"));
}

QString TVelAccessDatabaseFunction::Floor(const QString& AValue) const { return QStringLiteral("INT(%1)").arg(AValue); }

QString TVelAccessDatabaseFunction::CalcMod(const QString& AValue1, const QString& AValue2) const {
  return QStringLiteral("((%1) MOD (%2))").arg(AValue1, AValue2);
}

QString TVelAccessDatabaseFunction::DatePart(const QString& FormatString, const QString& ADate) const {
  CheckDatePartFormat(FormatString);
  if (FormatString.compare(QLatin1String("YYYY"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("CSTR(DATEPART('YYYY', %1))").arg(ADate);
  const QString part = FormatString.compare(QLatin1String("MM"), Qt::CaseInsensitive) == 0 ? QStringLiteral("m")
                                                                                            : QStringLiteral("d");
  // Month and day arrive as numbers, so one below 10 gets a zero in front: 3 gives '03', 11 stays
  // '11'.
  const QString condition = QStringLiteral("DATEPART('%1', %2) < 10").arg(part, ADate);
  const QString text = QStringLiteral("CSTR(DATEPART('%1', %2))").arg(part, ADate);
  return IIF(condition, QStringLiteral("'0' + ") + text, text);
}

QString TVelAccessDatabaseFunction::DateToStr(const QString& ADate) const { return QStringLiteral("CSTR(%1)").arg(ADate); }
QString TVelAccessDatabaseFunction::IntToStr(const QString& AValue) const { return QStringLiteral("CStr(%1)").arg(AValue); }
QString TVelAccessDatabaseFunction::FloatToStr(const QString& AValue) const { return QStringLiteral("CStr(%1)").arg(AValue); }
QString TVelAccessDatabaseFunction::StrToInt(const QString& AValue) const { return QStringLiteral("CInt(%1)").arg(AValue); }
QString TVelAccessDatabaseFunction::StrToFloat(const QString& AValue) const { return QStringLiteral("CDbl(%1)").arg(AValue); }

QString TVelAccessDatabaseFunction::DaysBetween(const QString& Date1, const QString& Date2) const {
  return QStringLiteral("DATEDIFF('d', %1, %2)").arg(Date1, Date2);
}

QString TVelAccessDatabaseFunction::IIF(const QString& ACondition, const QString& ATrue, const QString& AFalse) const {
  // One arg call inserts all three texts, so a %1 inside an operand stays as written; chained
  // calls would replace it.
  return QStringLiteral("IIF(%1, %2, %3)").arg(ACondition, ATrue, AFalse);
}

QString TVelAccessDatabaseFunction::IncDay(const QString& ADate, const QString& Days) const {
  // DATEADD wants the count before the date, the reverse of this method's parameters. LEFT keeps
  // ten characters, the length of yyyy-MM-dd.
  return QStringLiteral("LEFT(DATEADD('d', %1, %2), %3)").arg(Days, ADate).arg(10);
}

QString TVelAccessDatabaseFunction::IncMonth(const QString& ADate, const QString& Months) const {
  return QStringLiteral("LEFT(DATEADD('m', %1, %2), %3)").arg(Months, ADate).arg(10);
}

QString TVelAccessDatabaseFunction::IsNull(const QString& AExpression, const QString& AReplacementValue) const {
  return IIF(AExpression + QStringLiteral(" IS NULL"), AReplacementValue, AExpression);
}

QString TVelAccessDatabaseFunction::Switch(const QString& AExpression, const QStringList& Items) const {
  // The base result is dropped. The recursion stops at exactly three items, so Items must be pairs
  // closed by one default: {1, a, 2, b, c} gives IIF(x = 1, a, IIF(x = 2, b, c)).
  TVelDatabaseFunction::Switch(AExpression, Items);
  // One IIF per pair, the rest of the list in the false branch.
  const QString rest = Items.size() == 3 ? Items[2] : Switch(AExpression, Items.mid(2));
  return IIF(AExpression + QStringLiteral(" = ") + Items[0], Items[1], rest);
}

TVelAccessDatabaseContext::TVelAccessDatabaseContext() {
  FKind = dbkAccess;
  FFunctions = std::make_unique<TVelAccessDatabaseFunction>();
}

QString TVelAccessDatabaseContext::GetCreateFieldSql(const TVelFieldInfo& FieldInfo) const {
  const int type = int(FieldInfo.DataType());
  QString clause;
  // Relies on the order of the enumerators: the types from dtString to dtFax become TEXT with
  // their size, 255 being the largest accepted.
  if (type >= dtString && type <= dtFax) {
    if (FieldInfo.Size() > 255)
      throw EVelError(QStringLiteral("字段 ") + FieldInfo.FieldName() + QStringLiteral(" 在当前数据类型下，其长度不允许超过255"));
    clause = QStringLiteral(" TEXT(%1) NOT NULL").arg(FieldInfo.Size());
  } else {
    static const TTypeClauses clauses = {" MEMO ", " INTEGER NOT NULL ", " DECIMAL(28, 12) NOT NULL ", " MONEY NOT NULL ", " TEXT(10) NOT NULL ", " TEXT(8) NOT NULL ", " TEXT(19) NOT NULL ", " IMAGE ", " BIT NOT NULL "};
    clause = TypeClause(type, clauses);
  }
  // The leading blank is part of the match, so the clauses must spell it that way; MEMO and IMAGE
  // have no NOT NULL and stay unchanged.
  if (FieldInfo.Nullable()) clause.replace(QStringLiteral(" NOT NULL"), QString());
  return QuotedName(FieldInfo.FieldName()) + clause;
}
