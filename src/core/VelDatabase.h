#pragma once
// Database kinds and dialects: a context per kind writes column
// definitions and quotes names; its function object writes SQL expressions
// in the kind's own SQL (Access SQL or T-SQL; the connection layer runs them
// on SQLite or PostgreSQL).
#include <QString>
#include <QStringList>
#include <memory>

class TVelFieldInfo;

enum TVelDatabaseKind { dbkAccess, dbkSqlServer, dbkMySQL, dbkOracle };

// Compares Name with "Access", "SqlServer", "MySQL", "Oracle" ignoring
// capitals; any other text gives dbkAccess.
TVelDatabaseKind DatabaseKindFromName(const QString& Name);
QString DatabaseKindToName(TVelDatabaseKind Kind);

// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Path + ";Persist Security
// Info=False", with WithPassword followed by ";Jet OLEDB:Database Password="
// and the local database password setting (GetLocalDatabasePassword). Such
// a string is for opening at once: the SQLite layer needs no password, and
// no stored connection string carries one.
QString BuildAccessConnectionString(const QString& Path, bool WithPassword);
// The text between " Source=" and ";Persist " (empty when ";Persist " is
// missing or does not come after the start).
QString ExtractDataSource(const QString& ConnectionString);

// Writes SQL expressions; every argument is an SQL expression text put in
// verbatim. The base class returns empty texts.
class TVelDatabaseFunction {
public:
  virtual ~TVelDatabaseFunction() = default;
  virtual QString Ceiling(const QString& AValue) const;
  virtual QString Floor(const QString& AValue) const;
  virtual QString CalcMod(const QString& AValue1, const QString& AValue2) const;
  // FormatString "YYYY", "MM" or "DD" (capitals ignored); the month and day
  // always with two digits. Any other format raises.
  virtual QString DatePart(const QString& FormatString, const QString& ADate) const;
  virtual QString DateToStr(const QString& ADate) const;
  virtual QString IntToStr(const QString& AValue) const;
  virtual QString FloatToStr(const QString& AValue) const;
  virtual QString StrToInt(const QString& AValue) const;
  virtual QString StrToFloat(const QString& AValue) const;
  virtual QString DaysBetween(const QString& Date1, const QString& Date2) const;
  virtual QString IIF(const QString& ACondition, const QString& ATrue, const QString& AFalse) const;
  virtual QString IncDay(const QString& ADate, const QString& Days) const;
  virtual QString IncMonth(const QString& ADate, const QString& Months) const;
  virtual QString IsNull(const QString& AExpression, const QString& AReplacementValue) const;
  // Items: P1, R1, ..., Pk, Rk, Default. Fewer than three items or an even
  // number of them raises.
  virtual QString Switch(const QString& AExpression, const QStringList& Items) const;

protected:
  static void CheckDatePartFormat(const QString& FormatString);
};

class TVelDatabaseContext {
public:
  TVelDatabaseContext() = default;
  virtual ~TVelDatabaseContext() = default;
  TVelDatabaseContext(const TVelDatabaseContext&) = delete;
  TVelDatabaseContext& operator=(const TVelDatabaseContext&) = delete;

  TVelDatabaseFunction* Functions() const { return FFunctions.get(); }
  TVelDatabaseKind Kind() const { return FKind; }
  // QuotedName(FieldName) followed by the kind's type clause.
  virtual QString GetCreateFieldSql(const TVelFieldInfo& FieldInfo) const;
  // "[" + AName + "]" for every kind.
  QString QuotedName(const QString& AName) const;

protected:
  // The clause texts of the types that are not short texts, per dialect.
  struct TTypeClauses {
    const char* Text;
    const char* Integer;
    const char* Float;  // float, percentage, price, quantity
    const char* Currency;
    const char* Date;
    const char* Time;
    const char* DateTime;
    const char* Blob;  // blob, picture, rich text
    const char* Boolean;
  };
  // The clause of such a type; "不可识别的数据类型：" + the number otherwise.
  static QString TypeClause(int DataType, const TTypeClauses& Clauses);

  std::unique_ptr<TVelDatabaseFunction> FFunctions;
  TVelDatabaseKind FKind = dbkAccess;
};
