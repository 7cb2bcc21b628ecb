/*
 * Declares how operand texts become SQL expressions and how a field description becomes a column
 * definition. The function methods return text and run nothing, so one result can serve as an
 * operand of the next call. The context creates the function object in its constructor.
 */
#pragma once
// The Access dialect: expressions in Access SQL (run on SQLite through the
// connection layer's translation and registered functions).
#include "core/VelDatabase.h"

class TVelAccessDatabaseFunction : public TVelDatabaseFunction {
public:
  QString Ceiling(const QString& AValue) const override;
  QString Floor(const QString& AValue) const override;
  QString CalcMod(const QString& AValue1, const QString& AValue2) const override;
  QString DatePart(const QString& FormatString, const QString& ADate) const override;
  QString DateToStr(const QString& ADate) const override;
  QString IntToStr(const QString& AValue) const override;
  QString FloatToStr(const QString& AValue) const override;
  QString StrToInt(const QString& AValue) const override;
  QString StrToFloat(const QString& AValue) const override;
  QString DaysBetween(const QString& Date1, const QString& Date2) const override;
  QString IIF(const QString& ACondition, const QString& ATrue, const QString& AFalse) const override;
  QString IncDay(const QString& ADate, const QString& Days) const override;
  QString IncMonth(const QString& ADate, const QString& Months) const override;
  QString IsNull(const QString& AExpression, const QString& AReplacementValue) const override;
  // Items holds a match and its result in turn, then a default: {1, a, b} gives IIF(x = 1, a, b).
  QString Switch(const QString& AExpression, const QStringList& Items) const override;
};

class TVelAccessDatabaseContext : public TVelDatabaseContext {
public:
  TVelAccessDatabaseContext();
  // Raises EVelError for a text field longer than 255.
  QString GetCreateFieldSql(const TVelFieldInfo& FieldInfo) const override;
};
