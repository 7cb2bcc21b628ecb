// HBAnalyse and TBAnalyse: one grouped query over the data object's
// derived table that puts each row into its period (by bound ranges
// [first day, first day of the next period), so a date column holding a
// date or "YYYY-MM-DD" text works on both engines) and aggregates the
// result column per period. DataMining: the designer's formula of each
// key figure, run read-only with the call's values bound.
#include "dorvane/objects/VelAnalysisQueries.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "dorvane/objects/VelDataObjectQuery.h"
#include "dorvane/objects/VelDataTables.h"
#include "platform/ado/VelSqlTranslator.h"

#include <QDate>
#include <QDateTime>

namespace VelAnalysisQueriesImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Years whose dates keep four digits in every period the answers reach.
constexpr int MinYear = 1005;
// TBAnalyse goes back four years, so 1005 reaches 1001; the last period of 9998 ends before
// 9999-01-01. Dates compared as text sort rightly only while the year has four digits.
constexpr int MaxYear = 9998;

// One period of an answer: rows with a date in [From, To) count.
struct TPeriod {
  QDate From, To;
  QString Label;
};

// Blank text does not convert, so a missing value is refused like a wrong one. Both limits are
// allowed values.
int RequireInt(TVelCallContext& c, const char* name, int low, int high, const QString& what) {
  const QString text = c.SessionText(S(name)).trimmed();
  bool ok = false;
  const int v = text.toInt(&ok);
  if (!ok || v < low || v > high) throw EVelError(S("%1“%2”不正确。").arg(what, text));
  return v;
}

// The aggregate the client names; nothing else becomes SQL.
QString SumType(TVelCallContext& c, bool rows) {
  // Answers the word from the fixed list, never the client's text, because the result is put into
  // the SQL as it stands. The rows argument only decides the default for a blank word.
  const QString sent = c.SessionText(S("HBSumType")).trimmed();
  if (sent.isEmpty()) return rows ? S("COUNT") : S("SUM");
  for (const char* word : {"SUM", "AVG", "MAX", "MIN", "COUNT"})
    if (sent.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) return QString::fromLatin1(word);
  throw EVelError(S("汇总方式“%1”不可识别，只能是 SUM、AVG、MAX、MIN 或 COUNT。").arg(sent));
}

// Rows "label", "cnt": one per period in order, 0 where no row falls.
void AnswerPeriods(TVelCallContext& c, const QVector<TPeriod>& periods) {
  TVelParameters record;
  if (TVelParameters::IsParamstr(c.RecordRaw)) record.AddParamstr(c.RecordRaw);
  const TVelDataObjectQuery q(c, record);
  const QString date = TVelDataObjectQuery::Ref(q.Resolve(c.SessionText(S("DateFieldName")).trimmed(), S("日期字段")));
  const QString resultName = c.SessionText(S("HBResultFieldName")).trimmed();
  // For "*" the constant 1 is counted, so each row counts. COUNT over a named field leaves out the
  // rows where that field is null.
  const bool rows = resultName == S("*");
  const QString value = rows ? S("1") : TVelDataObjectQuery::Ref(q.Resolve(resultName, S("结果字段")));
  // "*" counts rows whatever the sum type says.
  const QString aggregate = rows ? S("COUNT") : SumType(c, false);
  if (rows) SumType(c, true);  // still one of the fixed words

  QStringList cases;
  QVariantList caseParams;
  for (int i = 0; i < periods.size(); ++i) {
    // The period's index serves as its key in the result. For the year 2024, index 2 becomes "date
    // >= 2024-03-01 AND date < 2024-04-01 THEN 2", with both dates bound in that order.
    cases << S("WHEN %1 >= ? AND %1 < ? THEN %2").arg(date).arg(i);
    caseParams << periods[i].From.toString(Qt::ISODate) << periods[i].To.toString(Qt::ISODate);
  }
  // The span over all periods limits the rows read; periods must not be empty. In TBAnalyse the
  // periods leave gaps: for March of 2020 to 2024 the span runs from 2020-03-01 to 2024-04-01, so
  // a row of July 2021 passes it, matches no WHEN and gets a null period.
  QDate first = periods.first().From, last = periods.first().To;
  for (const TPeriod& p : periods) {
    first = std::min(first, p.From);
    last = std::max(last, p.To);
  }
  QString tail = S("WHERE %1 >= ? AND %1 < ?").arg(date);
  QVariantList tailParams{first.toString(Qt::ISODate), last.toString(Qt::ISODate)};
  // The followed value: bound, a Null matches the rows without one. Without
  // a dimension every row of the data object counts.
  const QString dimension = c.SessionText(S("HBFullName")).trimmed();
  if (!dimension.isEmpty()) {
    const QString column = TVelDataObjectQuery::Ref(q.Resolve(dimension, S("分析字段")));
    const QVariant followed = c.Session.GetValue(S("HBValue"));
    // An equals sign never matches null in SQL, so a missing value needs its own condition and
    // binds nothing.
    if (VarIsEmptyOrNull(followed)) {
      tail += S(" AND %1 IS NULL").arg(column);
    } else {
      tail += S(" AND %1 = ?").arg(column);
      tailParams << followed;
    }
  }
  // The parameters follow the order of the placeholders in the text: those of the CASE in the
  // select list first, then those of the WHERE part.
  const TVelBoundSql inner = q.Bound(S("CASE %1 END AS vel_period, %2 AS vel_value").arg(cases.join(QLatin1Char(' ')), value),
                                     caseParams, tail, tailParams);
  // The outer query can group by the alias vel_period, and its IS NOT NULL drops the rows that
  // fell between the periods.
  const QString sql = S("SELECT vel_period, %1(vel_value) FROM (%2) vel_periods WHERE vel_period IS NOT NULL GROUP BY vel_period")
                          .arg(aggregate, inner.Sql);
  TVelRecordsetPtr got = c.AnswerQuery(c.Db().Translate(sql), inner.Params);

  // Filled by index because the grouped rows come in no set order and periods without rows are
  // missing from them. A null aggregate, such as the average of nothing but nulls, also stays 0.
  QVector<double> figures(periods.size(), 0.0);
  for (got->First(); !got->Eof(); got->Next()) {
    const int at = got->Value(0).toInt();
    if (at >= 0 && at < periods.size() && !VarIsNull(got->Value(1))) figures[at] = got->Value(1).toDouble();
  }
  TVelRecordsetPtr out = TVelRecordset::Create();
  out->AddField(S("label"), TVelFieldType::ftWideString, 20);
  out->AddField(S("cnt"), TVelFieldType::ftFloat);
  for (int i = 0; i < periods.size(); ++i) out->AppendRecord({periods[i].Label, figures[i]});
  out->First();
  c.Answer(out);
}

// Months 1 to 12 of "Year".
void HBAnalyse(TVelCallContext& c) {
  VelDataTables::RequireRights(c, QString());
  const int year = RequireInt(c, "Year", MinYear, MaxYear, S("年份"));
  QVector<TPeriod> periods;
  for (int m = 1; m <= 12; ++m) {
    // addMonths carries over the year's end: December 2024 runs from 2024-12-01 to before
    // 2025-01-01.
    const QDate from(year, m, 1);
    periods << TPeriod{from, from.addMonths(1), S("%1月").arg(m)};
  }
  AnswerPeriods(c, periods);
}

// The chosen month, quarter or half-year of the five years ending with
// "TBYear" ("Year" when it is not sent), oldest first.
void TBAnalyse(TVelCallContext& c) {
  VelDataTables::RequireRights(c, QString());
  // Only a blank "TBYear" falls back to "Year"; one that is sent but wrong is an error.
  const int year = c.SessionText(S("TBYear")).trimmed().isEmpty() ? RequireInt(c, "Year", MinYear, MaxYear, S("年份"))
                                                                  : RequireInt(c, "TBYear", MinYear, MaxYear, S("同比年份"));
  const QString means = c.SessionText(S("TBMeans")).trimmed();
  int firstMonth = 0, months = 0;
  if (means == S("月")) {
    firstMonth = RequireInt(c, "TBMonth", 1, 12, S("同比月份"));
    months = 1;
  } else if (means == S("季度")) {
    // Quarter 3 starts in month (3 - 1) * 3 + 1 = 7.
    firstMonth = (RequireInt(c, "TBSeason", 1, 4, S("同比季度")) - 1) * 3 + 1;
    months = 3;
  } else if (means == S("半年")) {
    // Half-year 2 starts in month (2 - 1) * 6 + 1 = 7, and its six months end before 1 January of
    // the next year.
    firstMonth = (RequireInt(c, "TBHalfYear", 1, 2, S("同比半年")) - 1) * 6 + 1;
    months = 6;
  } else {
    throw EVelError(S("同比方式“%1”不可识别，只能是 月、季度 或 半年。").arg(means));
  }
  QVector<TPeriod> periods;
  // 2024 gives the five years 2020 to 2024; each label names only the year, as the part of the
  // year is the same in all.
  for (int y = year - 4; y <= year; ++y) {
    const QDate from(y, firstMonth, 1);
    periods << TPeriod{from, from.addMonths(months), S("%1年").arg(y)};
  }
  AnswerPeriods(c, periods);
}

// ---- key figures ---------------------------------------------------------------------

// "begdate" / "enddate", when sent, must be dates; they are bound as
// "yyyy-MM-dd".
void NormaliseDate(TVelCallContext& c, const char* name, const QString& what) {
  // A null or blank value is left in the session as it was sent. Anything else is replaced by the
  // bare date, so the formulas that bind it see one form and no time of day.
  const QVariant v = c.Session.GetValue(S(name));
  if (VarIsEmptyOrNull(v)) return;
  QDate d;
  if (v.typeId() == QMetaType::QDate) d = v.toDate();
  else if (v.typeId() == QMetaType::QDateTime) d = v.toDateTime().date();
  else {
    const QString text = v.toString().trimmed();
    if (text.isEmpty()) return;
    // "2024-05-01 08:30:00" is split into the ten characters of the date and the rest, which must
    // start with a valid time. A bad rest clears the date, so both faults end in the one error
    // below.
    d = QDate::fromString(text.left(10), Qt::ISODate);
    const QString rest = text.mid(10).trimmed();
    if (!rest.isEmpty() && !QTime::fromString(rest.left(8), Qt::ISODate).isValid()) d = QDate();
  }
  if (!d.isValid()) throw EVelError(S("数据挖掘的%1“%2”不正确。").arg(what, v.toString()));
  c.Session.SetValue(S(name), d.toString(Qt::ISODate));
}

// Answers 0 for an empty result, for a column the formula does not select and for null. The
// recordset must already stand on its row.
double Figure(const TVelRecordsetPtr& rs, int column) {
  if (rs->IsEmpty() || column >= rs->FieldCount()) return 0;
  const QVariant v = rs->Value(column);
  return VarIsNull(v) ? 0 : v.toDouble();
}

void DataMining(TVelCallContext& c) {
  VelDataTables::RequireRights(c, QString());
  NormaliseDate(c, "begdate", S("开始日期"));
  NormaliseDate(c, "enddate", S("截止日期"));
  const QString function = VelDataTables::CallFunction(c);
  const QString name = c.SessionText(S("DataMining_Name")).trimmed();
  // Only items marked 否 are left out; a null flag counts as enabled.
  QString sql = S("SELECT sCaption, sFormula FROM sys_datamining WHERE lower(sFunction) = lower(?) AND COALESCE(sEnabled, '') <> ?");
  QVariantList params{function, S("否")};
  if (!name.isEmpty()) {
    sql += S(" AND lower(sCaption) = lower(?)");
    params << name;
  }
  TVelRecordsetPtr items = c.Query(sql + S(" ORDER BY orderno, rid"), params);
  // Only an item asked for by name must exist. A function without any items gets an empty answer.
  if (!name.isEmpty() && items->IsEmpty()) throw EVelError(S("未定义名称为“%1”的数据挖掘项目。").arg(name));

  TVelParameters record;
  if (TVelParameters::IsParamstr(c.RecordRaw)) record.AddParamstr(c.RecordRaw);
  TVelBindSources sources;
  // The sources hold pointers, so the session, the record and the globals must outlive every
  // VelSqlBind in the loop below.
  sources.Session = &c.Session;
  sources.Record = &record;
  sources.Global = &c.Global;
  // Selects the SQL dialect in which the formulas are split into tokens and bound; it is true on
  // every engine other than PostgreSQL.
  const bool access = !c.IsPostgreSQL();
  TVelRecordsetPtr out = TVelRecordset::Create();
  out->AddField(S("DataMining_Name"), TVelFieldType::ftWideString, 100);
  out->AddField(S("DataMining_Value"), TVelFieldType::ftFloat);
  out->AddField(S("DataMining_KpiMing"), TVelFieldType::ftFloat);
  out->AddField(S("DataMining_KpiMax"), TVelFieldType::ftFloat);
  for (items->First(); !items->Eof(); items->Next()) {
    const QString caption = items->AsString(0);
    const QString formula = items->AsString(1).trimmed();
    double value = 0, low = 0, high = 0;
    // An item without a formula still gets its row, with three zeros.
    if (!formula.isEmpty()) {
      // Checked at every run, before anything is bound. A formula that fails throws, so the whole
      // call ends without an answer, not just this item.
      VelAnalysisQueries::CheckFormula(S("数据挖掘项目“%1”的公式").arg(caption), formula, access);
      const TVelBoundSql bound = VelSqlBind(formula, sources, access);
      TVelRecordsetPtr rs = c.AnswerReadOnly(c.Db().Translate(bound.Sql), bound.Params);
      rs->First();
      // The formula's first three columns are the value, the lower and the upper bound. A formula
      // that selects only 75 answers 75, 0, 0.
      value = Figure(rs, 0);
      low = Figure(rs, 1);
      high = Figure(rs, 2);
    }
    out->AppendRecord({caption, value, low, high});
  }
  out->First();
  c.Answer(out);
}

}  // namespace VelAnalysisQueriesImpl

// Accepts a single statement that begins with SELECT or WITH and uses no protected name, and
// throws otherwise. It works on tokens, so a semicolon inside a text literal or comment is not
// taken for the end of a statement.
void VelAnalysisQueries::CheckFormula(const QString& what, const QString& formula, bool access) {
  using VelAnalysisQueriesImpl::S;
  const QVector<TVelSqlToken> t = VelSqlTokenize(formula, access);
  int first = -1;
  for (int i = 0; i < t.size(); ++i) {
    if (t[i].kind == TVelSqlToken::Space || t[i].kind == TVelSqlToken::Comment) continue;
    // Remembers the first token that is neither space nor comment, so a formula may open with a
    // comment.
    if (first < 0) first = i;
    // A closing semicolon is allowed if only spaces or comments follow: "SELECT 1;" passes,
    // "SELECT 1; SELECT 2" does not.
    if (t[i].IsSymbol(";"))
      for (int j = i + 1; j < t.size(); ++j)
        if (t[j].kind != TVelSqlToken::Space && t[j].kind != TVelSqlToken::Comment)
          throw EVelError(S("%1只能是一条查询语句。").arg(what));
  }
  const QString named = VelSqlGuard::FindProtectedName(t);
  if (!named.isEmpty()) throw EVelError(S("%1含有不允许访问的名称 %2。").arg(what, named));
  // first is still -1 when the formula holds nothing but spaces and comments; that must be tested
  // before the token is read.
  if (first < 0 || !(t[first].Is("select") || t[first].Is("with"))) throw EVelError(S("%1只能是一条查询语句。").arg(what));
}

void VelAnalysisQueries::HBAnalyse(TVelCallContext& c) { VelAnalysisQueriesImpl::HBAnalyse(c); }
void VelAnalysisQueries::TBAnalyse(TVelCallContext& c) { VelAnalysisQueriesImpl::TBAnalyse(c); }
void VelAnalysisQueries::DataMining(TVelCallContext& c) { VelAnalysisQueriesImpl::DataMining(c); }
