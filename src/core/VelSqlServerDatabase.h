/*
 * Declares the expression builders of one dialect and the context that installs them. Arguments
 * and results are pieces of SQL text: a call runs nothing on a server, and one result can serve as
 * an argument of the next.
 */
#pragma once
// The SQL Server dialect: expressions in T-SQL (run on PostgreSQL through
// the connection layer's translation and the suite schema's functions).
#include "core/VelDatabase.h"

// Arguments go into the expression as they stand, so a text literal must arrive already quoted.
class TVelSqlServerDatabaseFunction : public TVelDatabaseFunction {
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
  // With three items A, X, Y the expression yields X when it equals A, otherwise Y; more pairs may
  // come before the default.
  QString Switch(const QString& AExpression, const QStringList& Items) const override;
};

class TVelSqlServerDatabaseContext : public TVelDatabaseContext {
public:
  TVelSqlServerDatabaseContext();
  // Gives the quoted name and type clause of one column, without a separator.
  QString GetCreateFieldSql(const TVelFieldInfo& FieldInfo) const override;
};
