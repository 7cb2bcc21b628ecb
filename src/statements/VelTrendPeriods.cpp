/*
 * A date range is cut into labelled periods, and a separate day-based estimate tells how many
 * there would be. VelTrendPeriods asks VelTrendPeriodEnd for each end date and starts the next
 * period one day later.
 */
#include "statements/VelTrendPeriods.h"

#include <cmath>

TVelTrendMeans VelTrendMeansFromIndex(int Index) {
  switch (Index) {
    case 0: return TVelTrendMeans::tmDay;
    case 2: return TVelTrendMeans::tmQuarter;
    case 3: return TVelTrendMeans::tmHalfYear;
    case 4: return TVelTrendMeans::tmYear;
    // Index 1 lands here, and so does any index outside the list, such as -1.
    default: return TVelTrendMeans::tmMonth;
  }
}

// Each end is counted from Begin, not from the previous end, so short months cause no drift. From
// 2023-01-31 by month, period 1 ends on 02-27 and period 2 on 03-30.
QDate VelTrendPeriodEnd(const QDate& Begin, int I, TVelTrendMeans Means) {
  switch (Means) {
    case TVelTrendMeans::tmDay: return Begin.addDays(I - 1);
    case TVelTrendMeans::tmMonth: return Begin.addMonths(I).addDays(-1);
    case TVelTrendMeans::tmQuarter: return Begin.addMonths(3 * I).addDays(-1);
    case TVelTrendMeans::tmHalfYear: return Begin.addMonths(6 * I).addDays(-1);
    case TVelTrendMeans::tmYear: return Begin.addMonths(12 * I).addDays(-1);
  }
  return Begin;
}

QString VelTrendPeriodLabel(const QDate& End, TVelTrendMeans Means) {
  return Means == TVelTrendMeans::tmDay ? End.toString(QStringLiteral("yyyy-MM-dd")) : End.toString(QStringLiteral("yyyy年MM月"));
}

QList<TVelTrendPeriod> VelTrendPeriods(const QDate& Begin, const QDate& End, TVelTrendMeans Means) {
  QList<TVelTrendPeriod> out;
  if (!Begin.isValid() || !End.isValid()) return out;
  QDate start = Begin;
  for (int i = 1;; ++i) {
    const QDate end = VelTrendPeriodEnd(Begin, i, Means);
    // A period ending exactly on End is kept; the first one past it stops the loop.
    if (end > End) break;
    out.append({start, end, VelTrendPeriodLabel(end, Means)});
    start = end.addDays(1);
  }
  return out;
}

// This divides elapsed days and builds no periods: 100 days give 3 months, 1 quarter and 0
// half-years.
int VelTrendPeriodCount(const QDate& Begin, const QDate& End, TVelTrendMeans Means) {
  const double days = Begin.daysTo(End);
  const int months = static_cast<int>(std::trunc(days / 30.4375));
  switch (Means) {
    case TVelTrendMeans::tmDay: return static_cast<int>(days);
    case TVelTrendMeans::tmMonth: return months;
    case TVelTrendMeans::tmQuarter: return months / 3;
    case TVelTrendMeans::tmHalfYear: return months / 6;
    case TVelTrendMeans::tmYear: return static_cast<int>(std::trunc(days / 365.25));
  }
  return 0;
}
