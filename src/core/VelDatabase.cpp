/*
 * Provides what the database dialects have in common: the names of the kinds, the building and
 * cutting of Access connection strings, and the base classes for contexts and SQL functions. The
 * expression writers here return empty text, so a dialect has to override each one it wants to
 * support. The parts with real work in the base classes are name quoting, the argument checks of
 * Switch, the date format check and the choice of a type clause, which derived classes can call.
 */
#include "core/VelDatabase.h"

#include "core/VelDataTypes.h"
#include "base/VelError.h"
#include "core/utl_public.h"

namespace VelDatabaseImpl {
// The position of a name is the numeric value of its TVelDatabaseKind, and both conversions below
// rely on that. A new kind needs its name at the same position and a higher loop bound in
// DatabaseKindFromName.
const char* const KindNames[] = {"Access", "SqlServer", "MySQL", "Oracle"};
}

TVelDatabaseKind DatabaseKindFromName(const QString& Name) {
  for (int k = 0; k < 4; ++k)
    if (Name.compare(QLatin1String(VelDatabaseImpl::KindNames[k]), Qt::CaseInsensitive) == 0)
      return TVelDatabaseKind(k);
  return dbkAccess;
}

QString DatabaseKindToName(TVelDatabaseKind Kind) {
  // An enum variable can hold a value cast from any stored number, and without this check such a
  // value would index outside KindNames.
  if (Kind < dbkAccess || Kind > dbkOracle) throw EVelConvertError(QStringLiteral("不可识别的数据库类型：%1").arg(int(Kind)));
  return QLatin1String(VelDatabaseImpl::KindNames[Kind]);
}

QString BuildAccessConnectionString(const QString& Path, bool WithPassword) {
  QString s = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + Path + QStringLiteral(";") +
              QStringLiteral("Persist Security Info=False");
  // The password goes after ";Persist Security Info", so ExtractDataSource still finds its end
  // mark right behind the path.
  if (WithPassword) s += QStringLiteral(";Jet OLEDB:Database Password=") + GetLocalDatabasePassword();
  return s;
}

QString ExtractDataSource(const QString& ConnectionString) {
  // Positions counted from 1, as the stored strings were always cut.
  const qsizetype p = ConnectionString.indexOf(QLatin1String(" Source=")) + 1;  // 0 when missing
  // " Source=" has eight characters, so this is the position after it. In "Data
  // Source=a.mdb;Persist Security Info=False" p is 5, start is 13 and e is 18, and mid(12, 5)
  // returns "a.mdb".
  const qsizetype start = p + 8;
  const qsizetype e = ConnectionString.indexOf(QLatin1String(";Persist ")) + 1;
  if (e == 0 || e <= start) return QString();
  return ConnectionString.mid(start - 1, e - start);
}

// ---- base function object -------------------------------------------------

QString TVelDatabaseFunction::Ceiling(const QString&) const { return QString(); }
QString TVelDatabaseFunction::Floor(const QString&) const { return QString(); }
QString TVelDatabaseFunction::CalcMod(const QString&, const QString&) const { return QString(); }
QString TVelDatabaseFunction::DatePart(const QString&, const QString&) const { return QString(); }
QString TVelDatabaseFunction::DateToStr(const QString&) const { return QString(); }
QString TVelDatabaseFunction::IntToStr(const QString&) const { return QString(); }
QString TVelDatabaseFunction::FloatToStr(const QString&) const { return QString(); }
QString TVelDatabaseFunction::StrToInt(const QString&) const { return QString(); }
QString TVelDatabaseFunction::StrToFloat(const QString&) const { return QString(); }
QString TVelDatabaseFunction::DaysBetween(const QString&, const QString&) const { return QString(); }
QString TVelDatabaseFunction::IIF(const QString&, const QString&, const QString&) const { return QString(); }
QString TVelDatabaseFunction::IncDay(const QString&, const QString&) const { return QString(); }
QString TVelDatabaseFunction::IncMonth(const QString&, const QString&) const { return QString(); }
QString TVelDatabaseFunction::IsNull(const QString&, const QString&) const { return QString(); }

QString TVelDatabaseFunction::Switch(const QString&, const QStringList& Items) const {
  // The tested expression is not part of Items. Three items are one pair and the default; four
  // would leave the default or a result missing and fail the parity check below. Two items already
  // fail here, with the message about the minimum.
  if (Items.size() < 3) throw EVelError(QStringLiteral("至少需要3个参数。"));
  if (Items.size() % 2 == 0) throw EVelError(QStringLiteral("必须传递奇数个参数。"));
  return QString();
}

// The whole text must equal one of the three parts, so a combined format such as "YYYY-MM" raises.
void TVelDatabaseFunction::CheckDatePartFormat(const QString& FormatString) {
  for (const char* f : {"YYYY", "MM", "DD"})
    if (FormatString.compare(QLatin1String(f), Qt::CaseInsensitive) == 0) return;
  throw EVelError(QStringLiteral("不可识别的字符串格式：") + FormatString);
}

// ---- base context -----------------------------------------------------------

QString TVelDatabaseContext::GetCreateFieldSql(const TVelFieldInfo&) const { return QString(); }

QString TVelDatabaseContext::QuotedName(const QString& AName) const {
  return QStringLiteral("[") + AName + QStringLiteral("]");
}

// Short text types, dtString to dtFax, have no entry in TTypeClauses and end in the default case,
// so a dialect must deal with them before calling this.
QString TVelDatabaseContext::TypeClause(int DataType, const TTypeClauses& Clauses) {
  const char* clause = nullptr;
  switch (DataType) {
    case dtText: clause = Clauses.Text; break;
    case dtInteger: clause = Clauses.Integer; break;
    case dtFloat:
    case dtPercentage:
    case dtPrice:
    case dtQuantity: clause = Clauses.Float; break;
    case dtCurrency: clause = Clauses.Currency; break;
    case dtDate: clause = Clauses.Date; break;
    case dtTime: clause = Clauses.Time; break;
    case dtDateTime: clause = Clauses.DateTime; break;
    case dtBlob:
    case dtPicture:
    case dtRichText: clause = Clauses.Blob; break;
    case dtBoolean: clause = Clauses.Boolean; break;
    default: throw EVelError(QStringLiteral("不可识别的数据类型：%1").arg(DataType));
  }
  // A clause pointer left null gives an empty string here, not an error.
  return QString::fromLatin1(clause);
}
