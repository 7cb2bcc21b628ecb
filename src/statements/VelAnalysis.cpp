/*
 * Turns statistics definitions and query results into what the analysis charts draw: query texts,
 * lists of points, titles and axis ranges. The chart functions go through VelRecordsetPoints,
 * which reads one point per row, or VelRowPoints, which reads one row across its fields. The
 * result list and the functions that interpret a choice in it share one index order, with the
 * count first. The functions keep no state of their own between calls; what a choice changes goes
 * into the caller's analysis record and from there into the session parameters.
 */
#include "statements/VelAnalysis.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelDatabase.h"
#include "core/utl_public.h"
#include "definitions/VelStatisticsUtils.h"

#include <QDateTime>
#include <algorithm>


// The empty text doubles as a signal: VelPeriodAnalysisSession leaves HBSumType out when it gets
// it.
QString VelStatisticsAggregate(TVelStatisticsMeans Means) {
  switch (Means) {
    case smSum: return QStringLiteral("SUM");
    case smAvg: return QStringLiteral("AVG");
    case smMax: return QStringLiteral("MAX");
    case smMin: return QStringLiteral("MIN");
    case smCount: return QStringLiteral("COUNT");
    default: return QString();
  }
}

TVelAnalysisQuery VelAnalysisQueryTexts(const TVelStatisticsInfo& Info, int GroupIndex, const QString& DataName,
                                        const TVelDatabaseContext& Dialect) {
  const QChar cr(13);
  TVelAnalysisQuery out;
  // The separator is empty before the first item and ", " afterwards. With a GroupIndex out of
  // range there is no TITLE column and GroupBy stays empty, yet the list still starts without a
  // comma.
  QString p;
  if (GroupIndex >= 0 && GroupIndex < Info.GroupByFieldCount()) {
    const TVelGroupByFieldInfo* g = Info.GetGroupByField(GroupIndex);
    out.Summary += p + cr + g->Name() + QStringLiteral(" AS TITLE ");
    out.GroupBy += p + g->Name();
    p = QStringLiteral(", ");
  }
  for (int i = 0; i < Info.ResultFieldCount(); ++i) {
    const TVelResultFieldInfo* r = Info.GetResultField(i);
    if (r->SumType() == smNone) continue;
    out.Summary += p + cr + VelStatisticsAggregate(r->SumType()) + QLatin1Char('(') + DataName + QLatin1Char('.') + r->Name() +
                   QStringLiteral(") AS ") + Dialect.QuotedName(r->Caption());
    p = QStringLiteral(", ");
  }
  // The count goes last and is added in every case, so Summary is not empty even without a group
  // or result fields.
  out.Summary += p + cr + QStringLiteral("COUNT(*) AS 笔数");
  return out;
}

QStringList VelAnalysisResultItems(const TVelStatisticsInfo& Info) {
  QStringList out{QStringLiteral("笔数")};
  // Fields with smNone are listed too, although the query skips them, because VelAnalysisResultOf
  // maps an item back to its field by position alone.
  for (int i = 0; i < Info.ResultFieldCount(); ++i) out << Info.GetResultField(i)->Caption();
  return out;
}

// Missing tells a result that lacks the value field from one that has no recordset: both give no
// points, but only the first sets it. A missing label field merely leaves the labels empty.
TVelChartPoints VelRecordsetPoints(const QVariant& Rows, const QString& ValueField, const QString& LabelField, bool* Missing) {
  TVelChartPoints out;
  if (Missing) *Missing = false;
  const TVelRecordsetPtr rs = VarToRecordset(Rows);
  if (!rs) return out;
  const int value = rs->FieldIndex(ValueField);
  const int label = rs->FieldIndex(LabelField);
  if (value < 0) {
    if (Missing) *Missing = true;
    return out;
  }
  for (int row = 0; row < rs->RecordCount(); ++row) {
    TVelChartPoint point;
    point.X = row;
    // A Null still makes a point, so the points keep the positions of the rows; VelPeriodPoints
    // sums by position and relies on that.
    point.Y = rs->IsNullAt(row, value) ? 0.0 : rs->ValueAt(row, value).toDouble();
    point.Label = label < 0 || rs->IsNullAt(row, label) ? QString() : VarToStr(rs->ValueAt(row, label));
    out << point;
  }
  return out;
}

QString VelAnalysisTitle(const QString& GroupCaption, const QString& NodeText) {
  return QStringLiteral("对于%1的占比分析(%2)").arg(GroupCaption, NodeText);
}

bool VelAnalysisCanDrill(int PointIndex, const QString& SelectedNodeText) {
  return PointIndex >= 0 && (SelectedNodeText == QStringLiteral("本年") || SelectedNodeText == QStringLiteral("上年"));
}

bool VelAnalysisResultOf(const TVelStatisticsInfo& Info, int ResultIndex, QString& Name, TVelStatisticsMeans& Means) {
  if (ResultIndex == 0) {
    Name = QStringLiteral("*");
    Means = smCount;
    return true;
  }
  // The list is one longer than the fields: with 3 result fields the indexes 0 to 3 are valid and
  // 3 means field 2. On false, Name and Means are left as they were.
  if (ResultIndex < 0 || ResultIndex > Info.ResultFieldCount()) return false;
  const TVelResultFieldInfo* r = Info.GetResultField(ResultIndex - 1);
  Name = r->Name();
  Means = r->SumType();
  return true;
}

int VelAnalysisYear(const QVariant& BeginDate, const QDate& Today) {
  if (VarIsEmptyOrNull(BeginDate)) return Today.year();
  if (BeginDate.typeId() == QMetaType::QDate) return BeginDate.toDate().isValid() ? BeginDate.toDate().year() : Today.year();
  if (BeginDate.typeId() == QMetaType::QDateTime) {
    const QDateTime d = BeginDate.toDateTime();
    return d.isValid() ? d.date().year() : Today.year();
  }
  const QString text = BeginDate.toString().trimmed();
  // Ten characters hold the date part, so "2024-03-05 10:20:00" is read as "2024-03-05" and gives
  // 2024. A shorter text such as "2024" is no date here and gives Today's year.
  const QDate d = QDate::fromString(text.left(10), Qt::ISODate);
  return d.isValid() ? d.year() : Today.year();
}

// Groups are cut by row position and the rows' own labels are dropped, so the quarter and
// half-year names fit only rows that come in month order from the first month on.
TVelChartPoints VelPeriodPoints(const QVariant& Rows, TVelPeriodView View) {
  if (View == TVelPeriodView::pvMonth) return VelRecordsetPoints(Rows, QStringLiteral("cnt"), QStringLiteral("label"));
  const TVelChartPoints months = VelRecordsetPoints(Rows, QStringLiteral("cnt"), QStringLiteral("label"));
  const bool seasons = View == TVelPeriodView::pvSeason;
  const int size = seasons ? 3 : 6;
  static const QStringList seasonLabels{QStringLiteral("一季度"), QStringLiteral("二季度"), QStringLiteral("三季度"), QStringLiteral("四季度")};
  static const QStringList halfLabels{QStringLiteral("上半年"), QStringLiteral("下半年")};
  const QStringList& labels = seasons ? seasonLabels : halfLabels;
  TVelChartPoints out;
  // Only full groups pass: 11 rows by season start groups at 0, 3 and 6, while 9 + 3 exceeds 11,
  // which leaves three points.
  for (int first = 0; first + size <= months.size(); first += size) {
    double sum = 0;
    for (int i = first; i < first + size; ++i) sum += months[i].Y;
    const int n = int(out.size());
    const QString label = n < labels.size() ? labels[n] : (seasons ? QStringLiteral("第%1季度") : QStringLiteral("第%1半年")).arg(n + 1);
    out << TVelChartPoint{double(n), sum, label};
  }
  return out;
}

// Only the field of the chosen view is written, the other two keep their values, and TBMeans says
// which one was chosen. Points count from 0, so point 4 by month becomes month 5. PointIndex is
// not checked here.
void VelYearOnYearChoice(TVelPeriodView View, int PointIndex, TVelPeriodAnalysis& Target) {
  switch (View) {
    case TVelPeriodView::pvMonth:
      Target.Month = PointIndex + 1;
      Target.TBMeans = QStringLiteral("月");
      break;
    case TVelPeriodView::pvSeason:
      Target.Season = PointIndex + 1;
      Target.TBMeans = QStringLiteral("季度");
      break;
    case TVelPeriodView::pvHalfYear:
      Target.HalfYear = PointIndex + 1;
      Target.TBMeans = QStringLiteral("半年");
      break;
  }
}

void VelPeriodAnalysisSession(const TVelPeriodAnalysis& Analysis, bool YearOnYear, TVelParameters& Session) {
  Session.SetValue(QStringLiteral("Year"), Analysis.Year);
  Session.SetValue(QStringLiteral("DateFieldName"), Analysis.DateFieldName);
  Session.SetValue(QStringLiteral("HBFullName"), Analysis.HBFullName);
  Session.SetValue(QStringLiteral("HBValue"), Analysis.HBValue);
  Session.SetValue(QStringLiteral("HBResultFieldName"), Analysis.HBResultFullName);
  if (YearOnYear) {
    Session.SetValue(QStringLiteral("TBYear"), Analysis.Year);
    Session.SetValue(QStringLiteral("TBMonth"), Analysis.Month);
    Session.SetValue(QStringLiteral("TBSeason"), Analysis.Season);
    Session.SetValue(QStringLiteral("TBHalfYear"), Analysis.HalfYear);
    Session.SetValue(QStringLiteral("TBMeans"), Analysis.TBMeans);
  }
  const QString aggregate = VelStatisticsAggregate(Analysis.HBSumType);
  // Without an aggregate nothing is written, so Session keeps what it held under this name.
  if (!aggregate.isEmpty()) Session.SetValue(QStringLiteral("HBSumType"), aggregate);
}

QString VelRowTitle(const QString& Title, const std::function<QVariant(const QString&)>& Value) {
  QStringList names;
  ExtractVariableNames(Title, names);
  // Longer names first, so "$ab" is not cut short by the value of "$a".
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  QString out = Title;
  for (const QString& name : names) out.replace(QLatin1Char('$') + name, VarToStr(Value(name)), Qt::CaseInsensitive);
  return out;
}

double VelChartNumber(const QString& FieldName, const QVariant& Value) {
  if (VarIsEmptyOrNull(Value)) return 0;
  switch (Value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
      return Value.toDouble();
    default:
      break;
  }
  const QString text = Value.toString().trimmed();
  if (text.isEmpty()) return 0;
  bool ok = false;
  const double v = text.toDouble(&ok);
  if (!ok) throw EVelError(QStringLiteral("字段“%1”的值“%2”不是数字。").arg(FieldName, text));
  return v;
}

TVelChartPoints VelRowPoints(const QStringList& FieldNames, const QStringList& Parts, const std::function<QVariant(int)>& Value) {
  TVelChartPoints out;
  for (int k = 0; k < FieldNames.size(); ++k) {
    const QString f = FieldNames[k].toLower();
    for (const QString& part : Parts) {
      const QString y = part.toLower();
      // An empty part occurs in every name and would add a point for each field, so it is skipped.
      if (y.isEmpty() || !f.contains(y)) continue;
      // Value is asked only for a matching field, so text in other columns raises no error. A
      // field that matches two parts gives two points with the same X. For the field "Qty01" and
      // the part "qty" the label is "01".
      out << TVelChartPoint{double(k), VelChartNumber(FieldNames[k], Value(k)), f.mid(y.size())};
    }
  }
  return out;
}

TVelAxisRange VelValueAxisRange(const TVelChartPoints& Points) {
  // Both ends start at 0, so the zero line stays within the range: 3 and 8 give 0 to 8, -5 and -2
  // give -5 to 0.
  TVelAxisRange range{0, 0};
  for (const TVelChartPoint& p : Points) {
    range.Min = std::min(range.Min, p.Y);
    range.Max = std::max(range.Max, p.Y);
  }
  // The ends meet only when there are no points or no value differs from 0; the top then becomes 1
  // so that the axis has a length.
  if (range.Max <= range.Min) range.Max = range.Min + 1;
  return range;
}

TVelAxisRange VelStretchToBaseLine(TVelAxisRange Range, double BaseLine) {
  // The 5 % keeps the line off the upper edge: a top of 150 under a line at 200 becomes 210.
  if (Range.Max < BaseLine) Range.Max = BaseLine * 1.05;
  return Range;
}
