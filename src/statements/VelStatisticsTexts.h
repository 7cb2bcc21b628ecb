#pragma once
// The texts a grouped query sends to the business server ("统计"): the
// select list "summary_fields" (each item preceded by a carriage return,
// items joined by ", ") and the group list "groupby_fields" (joined by
// ", "); and the condition that finds the records behind one group row.
// Widget-free, so the statistics window, the grouped detail view and their
// tests share one builder.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class TVelDataInfo;
class TVelStatisticsInfo;

struct TVelGroupedTexts {
  QString SummaryFields;
  QString GroupByFields;
};

// The aggregate function of a statistics means: "SUM", "AVG", "MAX", "MIN",
// "COUNT" for sum to count; empty for any other means.
QString VelAggregateName(int StatisticsMeans);

// The statistics window's texts: the active group-by fields in order, then
// one aggregate per result field with a means ("<A>(<DataName>.<name>) AS
// <name>"), then the row count "COUNT(*) AS __Count__".
TVelGroupedTexts VelStatisticsTexts(const TVelStatisticsInfo& Info, const QString& DataName);

// The grouped detail view's texts: the given group-by fields (full names)
// in order, then one aggregate per element of Data whose means is sum,
// average, maximum, minimum or count ("<A>(<DataName>.<full name>) AS
// <full name>"); no row count.
TVelGroupedTexts VelGroupedDetailTexts(const TVelDataInfo& Data, const QStringList& GroupByFields, const QString& DataName);

// The condition of one group row over the active group-by fields:
// "<table>.<field> = '<value>'" per field (quotes doubled), joined by
// " and ". A Null or missing value matches with "IS NULL". ValueOf gives
// the row's value of a field by its name (the group field's Name).
QString VelStatisticsGroupCondition(const TVelStatisticsInfo& Info, const std::function<QVariant(const QString& Name)>& ValueOf);
