#pragma once
// What the analysis charts compute without widgets: the grouped query of
// the group-by analysis, the points each chart draws (with their labels),
// the period views of the period-on-period chart, the drill-down choices,
// the session values of the period comparisons, the points and title of
// the single-row chart and the value-axis range under a base line. The
// chart windows only draw these lists, so tests read them without painting.
#include "core/VelParameters.h"
#include "core/VelSchemas.h"
#include "platform/ado/VelRecordset.h"

#include <QDate>
#include <QStringList>
#include <QVector>
#include <functional>

class TVelDatabaseContext;
class TVelStatisticsInfo;

// One point of a chart: its position, its value and its label.
struct TVelChartPoint {
  double X = 0;
  double Y = 0;
  QString Label;
  bool operator==(const TVelChartPoint&) const = default;
};
using TVelChartPoints = QVector<TVelChartPoint>;

// "SUM", "AVG", "MAX", "MIN" or "COUNT" for the means sum to count; the
// empty text for any other means.
QString VelStatisticsAggregate(TVelStatisticsMeans Means);

// The texts of the grouped query ("统计") of the group-by analysis.
struct TVelAnalysisQuery {
  QString Summary;  // "summary_fields"
  QString GroupBy;  // "groupby_fields"
};

// For the group-by field at GroupIndex: CR, its name, " AS TITLE "; then,
// for every result field whose means is not none, ", ", CR, the aggregate,
// "(", DataName, ".", the field's name, ") AS " and its caption quoted by
// the dialect; then ", ", CR, "COUNT(*) AS 笔数" (CR is the character 13).
// GroupBy is the group field's name alone.
TVelAnalysisQuery VelAnalysisQueryTexts(const TVelStatisticsInfo& Info, int GroupIndex, const QString& DataName,
                                        const TVelDatabaseContext& Dialect);

// The texts of the result list: "笔数" first, then every result field's
// caption (whatever its means).
QStringList VelAnalysisResultItems(const TVelStatisticsInfo& Info);

// One point per row of Rows: the value of the field named ValueField as a
// number (Null as 0), labelled by the field LabelField as text, X the row's
// position. A result without that field gives no points and Missing true.
TVelChartPoints VelRecordsetPoints(const QVariant& Rows, const QString& ValueField, const QString& LabelField,
                                   bool* Missing = nullptr);

// The group-by analysis's chart title: "对于<group>的占比分析(<node>)".
QString VelAnalysisTitle(const QString& GroupCaption, const QString& NodeText);

// A slice opens the period-on-period chart only when a point was hit and
// the selected node is "本年" or "上年".
bool VelAnalysisCanDrill(int PointIndex, const QString& SelectedNodeText);
// The result of the item at ResultIndex of the result list: "*" counted for
// "笔数" (index 0), otherwise the result field at ResultIndex - 1 with its
// means; false for an index outside the list.
bool VelAnalysisResultOf(const TVelStatisticsInfo& Info, int ResultIndex, QString& Name, TVelStatisticsMeans& Means);
// The year of the session's "begdate" (a date or date-time text); Today's
// year when it is missing or no date.
int VelAnalysisYear(const QVariant& BeginDate, const QDate& Today);

// How the period-on-period chart groups the monthly rows.
enum class TVelPeriodView { pvMonth, pvSeason, pvHalfYear };

// The points of a view over rows with "cnt" (a number) and "label": one
// per row by month; the sums of three rows labelled "一季度" … "四季度";
// the sums of six rows labelled "上半年", "下半年". A last group that is
// not full is not drawn; groups past the label list are labelled by their
// number ("第5季度", "第3半年").
TVelChartPoints VelPeriodPoints(const QVariant& Rows, TVelPeriodView View);

// What one comparison window asks the server: the followed value and how.
struct TVelPeriodAnalysis {
  int Year = 0;
  int Month = 0;     // 1-12, year-on-year by month
  int Season = 0;    // 1-4, year-on-year by quarter
  int HalfYear = 0;  // 1-2, year-on-year by half-year
  QString TBMeans;   // "月", "季度" or "半年"
  QString DateFieldName;
  QString HBFullName;
  QString HBCaption;
  QString HBValue;
  TVelStatisticsMeans HBSumType = smNone;
  QString HBResultFullName;
};

// The year-on-year choice of a point of the period-on-period chart: the
// month, quarter or half-year Index + 1 of the view, with TBMeans.
void VelYearOnYearChoice(TVelPeriodView View, int PointIndex, TVelPeriodAnalysis& Target);
// The session values of HBAnalyse (YearOnYear false) or TBAnalyse: "Year",
// "DateFieldName", "HBFullName", "HBValue", "HBResultFieldName", the
// "TB…" values for the year-on-year call, and "HBSumType" only for the
// means sum to count.
void VelPeriodAnalysisSession(const TVelPeriodAnalysis& Analysis, bool YearOnYear, TVelParameters& Session);

// The title of the single-row chart: every "$name" of Title replaced by
// Value(name) as text (a name the row lacks gives the empty text).
QString VelRowTitle(const QString& Title, const std::function<QVariant(const QString&)>& Value);
// The number a chart takes from a cell: Null and Empty as 0; a text that
// is no number raises "字段“<name>”的值“<text>”不是数字。".
double VelChartNumber(const QString& FieldName, const QVariant& Value);
// The points of the single-row chart: for each field in order (X its
// index), for each part of Parts in order, a point when the part occurs in
// the field's name (capitals ignored), valued Value(index) and labelled by
// the name in lower case without its first part-length characters.
TVelChartPoints VelRowPoints(const QStringList& FieldNames, const QStringList& Parts,
                             const std::function<QVariant(int)>& Value);

// The value-axis range of a chart: from the smaller of 0 and the lowest
// value to the highest (1 when nothing is above 0); a base line above that
// stretches the top to 105 % of the line.
struct TVelAxisRange {
  double Min = 0;
  double Max = 1;
};
TVelAxisRange VelValueAxisRange(const TVelChartPoints& Points);
TVelAxisRange VelStretchToBaseLine(TVelAxisRange Range, double BaseLine);
