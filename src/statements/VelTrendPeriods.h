#pragma once
// The periods of a trend analysis, without widgets: a date range cut into
// days, months, quarters, half-years or years. Each period ends one day
// before the begin date plus i units (months added calendar-wise); a last,
// incomplete period is left out. Periods do not overlap: each one after
// the first begins the day after the previous one ends.
#include <QDate>
#include <QList>
#include <QString>

enum class TVelTrendMeans { tmDay, tmMonth, tmQuarter, tmHalfYear, tmYear };

struct TVelTrendPeriod {
  QDate Begin;
  QDate End;
  QString Label;  // "YYYY-MM-DD" by day, else "YYYY年MM月" of the end date
};

// The analysis ways by their index in the list "按天分析" … "按年分析".
TVelTrendMeans VelTrendMeansFromIndex(int Index);
// The periods from Begin to End.
QList<TVelTrendPeriod> VelTrendPeriods(const QDate& Begin, const QDate& End, TVelTrendMeans Means);
// The end of period I (1-based) from Begin.
QDate VelTrendPeriodEnd(const QDate& Begin, int I, TVelTrendMeans Means);
// The label of a period ending on End.
QString VelTrendPeriodLabel(const QDate& End, TVelTrendMeans Means);
// The number of periods the warning counts: whole days, whole months (an
// average month of 30.4375 days) and those divided by 3 or 6, or whole
// years (365.25 days) between the dates.
int VelTrendPeriodCount(const QDate& Begin, const QDate& End, TVelTrendMeans Means);
// The count above which the analysis asks before it starts.
constexpr int VelTrendPeriodWarning = 20;
