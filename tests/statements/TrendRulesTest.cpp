// The plain arithmetic of the key-figure gauges and the trend analysis:
// scale ends, factor, sectors and limit display; the periods of a date
// range and the count the warning uses.
#include "statements/VelGaugeScale.h"
#include "statements/VelTrendPeriods.h"

#include <gtest/gtest.h>

#include "StatementTestSupport.h"

namespace {

TEST(GaugeScale, ScaleEnds) {
  const std::pair<double, double> cases[] = {
      {73.2, 75}, {1234, 1500}, {20000, 20000}, {8, 8}, {-37.5, -40}, {0, 0}, {10, 10}, {101, 150}, {-0.2, -1}};
  for (const auto& [x, end] : cases) EXPECT_DOUBLE_EQ(VelGaugeScaleEnd(x), end) << x;
}

// The dashboard's meters: ends 0 / 1.2 v (1.2 v / 0.8 v below zero),
// widened to 0.8 / 1.2 of a key value beyond them, the top at least 10, a
// factor keeping the top at 1000 or below that divides the key values too.
TEST(KpiMeterScale, Cases) {
  struct Case {
    const char* name;
    double v, kmin, kmax;
    double min, max, value;
    int factor;
    int s1End, s3Begin;  // sector ends on the dial 0 … 1000
    double lowerLimit, upperLimit;
    bool showLimits;
    const char* firstName;
  };
  const Case cases[] = {
      {"plain 80", 80, 0, 0, 0, 100, 80, 1, 0, 1000, 0, 100, true, ""},
      {"small 5", 5, 0, 0, 0, 10, 5, 1, 0, 1000, 0, 10, true, ""},
      {"large 25000", 25000, 0, 0, 0, 300, 250, 100, 0, 1000, 0, 300, true, "×100"},
      {"negative -50", -50, 0, 0, -60, 10, -50, 1, 0, 1000, -60, 10, true, ""},
      {"both keys", 80, 20, 90, 0, 100, 80, 1, 200, 900, 20, 90, true, ""},
      {"key above the value", 25000, 0, 20000, 0, 300, 250, 100, 0, 667, 0, 200, true, "×100"},
      {"upper key raises the top", 50, 0, 100, 0, 150, 50, 1, 0, 667, 0, 100, true, ""},
      {"lower key below a negative value: its sector where -100 sits", -50, -100, 0, -150, 10, -50, 1, 313, 1000, -100, 10, true, ""},
      {"zero without keys: no limits", 0, 0, 0, 0, 10, 0, 1, 0, 1000, 0, 10, false, ""},
      {"at the top without upper key: no limits", 10, 0, 0, 0, 15, 10, 1, 0, 1000, 0, 15, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TVelGaugeScale g = VelComputeKpiMeterScale(c.v, c.kmin, c.kmax, 0, 1000);
    EXPECT_DOUBLE_EQ(g.Min, c.min);
    EXPECT_DOUBLE_EQ(g.Max, c.max);
    EXPECT_DOUBLE_EQ(g.Value, c.value);
    EXPECT_EQ(g.Factor, c.factor);
    EXPECT_EQ(g.Sector1Begin, 0);
    EXPECT_EQ(g.Sector1End, c.s1End);
    EXPECT_EQ(g.Sector3Begin, c.s3Begin);
    EXPECT_EQ(g.Sector3End, 1000);
    EXPECT_EQ(g.Sector2Begin, c.s1End + 1);
    EXPECT_EQ(g.Sector2End, c.s3Begin - 1);
    EXPECT_DOUBLE_EQ(g.LowerLimit, c.lowerLimit);
    EXPECT_DOUBLE_EQ(g.UpperLimit, c.upperLimit);
    EXPECT_EQ(g.ShowLimits, c.showLimits);
    EXPECT_EQ(g.ValueUnit, SU(c.firstName));
  }
}

TEST(GaugeScale, Scales) {
  // Meter positions 0 … 1000.
  {
    // 73.2 without bounds: 0 … 75, no factor, sectors 1 and 3 at the ends.
    const TVelGaugeScale g = VelComputeGaugeScale(73.2, 0, 0, 0, 1000);
    EXPECT_DOUBLE_EQ(g.Min, 0);
    EXPECT_DOUBLE_EQ(g.Max, 75);
    EXPECT_EQ(g.Factor, 1);
    EXPECT_EQ(g.Sector1Begin, 0);
    EXPECT_EQ(g.Sector1End, 0);
    EXPECT_EQ(g.Sector3Begin, 1000);
    EXPECT_EQ(g.Sector3End, 1000);
    EXPECT_EQ(g.Sector2Begin, 1);
    EXPECT_EQ(g.Sector2End, 999);
    EXPECT_DOUBLE_EQ(g.LowerLimit, 0);
    EXPECT_DOUBLE_EQ(g.UpperLimit, 75);
    EXPECT_TRUE(g.ShowLimits);
    EXPECT_TRUE(g.ValueUnit.isEmpty());
  }
  // 5 raises the top to 10.
  EXPECT_DOUBLE_EQ(VelComputeGaugeScale(5, 0, 0, 0, 1000).Max, 10);
  {
    // 12345 with upper 20000: k = 100, 0 … 200, shown 123.45 "×100".
    const TVelGaugeScale g = VelComputeGaugeScale(12345, 0, 20000, 0, 1000);
    EXPECT_EQ(g.Factor, 100);
    EXPECT_DOUBLE_EQ(g.Min, 0);
    EXPECT_DOUBLE_EQ(g.Max, 200);
    EXPECT_DOUBLE_EQ(g.Value, 123.45);
    EXPECT_DOUBLE_EQ(g.Upper, 200);
    EXPECT_EQ(g.ValueUnit, SU("×100"));
    EXPECT_EQ(g.Sector3Begin, 1000);
    EXPECT_EQ(VelGaugeHint(SU("销售额"), g.Value, SU("元")), SU("销售额: 123.45元"));
  }
  {
    // Lower 50 with value 20: the top is twice the bound, sector 1 ends at 50.
    const TVelGaugeScale g = VelComputeGaugeScale(20, 50, 0, 0, 1000);
    EXPECT_DOUBLE_EQ(g.Max, 100);
    EXPECT_EQ(g.Sector1End, 500);
    EXPECT_EQ(g.Sector2Begin, 501);
    EXPECT_DOUBLE_EQ(g.LowerLimit, 50);
  }
  // A negative value starts the scale below zero, moved outwards.
  EXPECT_DOUBLE_EQ(VelComputeGaugeScale(-37.5, 0, 0, 0, 1000).Min, -40);
  // Bounds of the demo's sales figure: 30000 … 60000 around 45000.
  {
    const TVelGaugeScale g = VelComputeGaugeScale(45000, 30000, 60000, 0, 1000);
    EXPECT_EQ(g.Factor, 100);
    EXPECT_DOUBLE_EQ(g.Max, 600);
    EXPECT_EQ(g.Sector1End, 500);
    EXPECT_EQ(g.Sector3Begin, 1000);
    EXPECT_TRUE(g.ShowLimits);
  }
}

TEST(GaugeScale, LimitDisplay) {
  struct Case {
    double v, l, h;
    bool show;
  };
  const Case cases[] = {
      {0, 0, 0, false},       // no lower bound and the value at the scale's start
      {73.2, 0, 0, true},
      {75, 0, 0, false},      // no upper bound and the value at the scale's top
      {74.999, 0, 0, false},  // taken to two decimals it is the top
      {0, 5, 0, true},        // the bound is there: shown
      {100, 0, 100, true},
      {-37.5, 0, 0, true},    // the scale starts below the value (at −40)
      {-8, 0, 0, false},      // the value is the scale's start
  };
  for (const Case& c : cases) EXPECT_EQ(VelComputeGaugeScale(c.v, c.l, c.h, 0, 1000).ShowLimits, c.show) << c.v << " " << c.l << " " << c.h;
}

QDate TrendDate(const char* s) { return QDate::fromString(SU(s), SU("yyyy-MM-dd")); }

TEST(TrendPeriods, Periods) {
  // By month: two periods, March incomplete; the second begins the day after the first.
  QList<TVelTrendPeriod> p = VelTrendPeriods(TrendDate("2013-01-01"), TrendDate("2013-03-15"), TVelTrendMeans::tmMonth);
  ASSERT_EQ(p.size(), 2);
  EXPECT_EQ(p[0].Begin, TrendDate("2013-01-01"));
  EXPECT_EQ(p[0].End, TrendDate("2013-01-31"));
  EXPECT_EQ(p[0].Label, SU("2013年01月"));
  EXPECT_EQ(p[1].Begin, TrendDate("2013-02-01"));
  EXPECT_EQ(p[1].End, TrendDate("2013-02-28"));
  EXPECT_EQ(p[1].Label, SU("2013年02月"));
  // Shorter than a month: nothing.
  EXPECT_TRUE(VelTrendPeriods(TrendDate("2013-01-01"), TrendDate("2013-01-20"), TVelTrendMeans::tmMonth).isEmpty());
  // By day the first period is the begin date alone; labels are dates.
  p = VelTrendPeriods(TrendDate("2013-01-01"), TrendDate("2013-01-03"), TVelTrendMeans::tmDay);
  ASSERT_EQ(p.size(), 3);
  EXPECT_EQ(p[0].Begin, TrendDate("2013-01-01"));
  EXPECT_EQ(p[0].End, TrendDate("2013-01-01"));
  EXPECT_EQ(p[0].Label, SU("2013-01-01"));
  EXPECT_EQ(p[2].Begin, TrendDate("2013-01-03"));
  EXPECT_EQ(VelTrendPeriods(TrendDate("2013-01-01"), TrendDate("2013-01-01"), TVelTrendMeans::tmDay).size(), 1);
  // By quarter over a year: four, each three calendar months.
  p = VelTrendPeriods(TrendDate("2013-01-01"), TrendDate("2013-12-31"), TVelTrendMeans::tmQuarter);
  ASSERT_EQ(p.size(), 4);
  EXPECT_EQ(p[1].Begin, TrendDate("2013-04-01"));
  EXPECT_EQ(p[1].End, TrendDate("2013-06-30"));
  EXPECT_EQ(p[3].Label, SU("2013年12月"));
  // Half-years and years.
  EXPECT_EQ(VelTrendPeriods(TrendDate("2012-01-01"), TrendDate("2013-12-31"), TVelTrendMeans::tmHalfYear).size(), 4);
  p = VelTrendPeriods(TrendDate("2011-01-01"), TrendDate("2013-12-30"), TVelTrendMeans::tmYear);
  ASSERT_EQ(p.size(), 2);
  EXPECT_EQ(p[1].End, TrendDate("2012-12-31"));
  // Months added calendar-wise from the begin date: from the 31st.
  p = VelTrendPeriods(TrendDate("2013-01-31"), TrendDate("2013-04-30"), TVelTrendMeans::tmMonth);
  ASSERT_EQ(p.size(), 3);
  EXPECT_EQ(p[0].End, TrendDate("2013-02-27"));
  EXPECT_EQ(p[1].Begin, TrendDate("2013-02-28"));
  EXPECT_EQ(p[1].End, TrendDate("2013-03-30"));
}

TEST(TrendPeriods, Count) {
  struct Case {
    const char *b, *e;
    TVelTrendMeans m;
    int n;
  };
  const Case cases[] = {
      {"2013-01-01", "2013-01-21", TVelTrendMeans::tmDay, 20},
      {"2013-01-01", "2013-01-22", TVelTrendMeans::tmDay, 21},
      {"2013-01-01", "2013-12-31", TVelTrendMeans::tmMonth, 11},
      {"2012-01-01", "2013-12-31", TVelTrendMeans::tmMonth, 23},
      {"2012-01-01", "2013-12-31", TVelTrendMeans::tmQuarter, 7},
      {"2012-01-01", "2013-12-31", TVelTrendMeans::tmHalfYear, 3},
      {"2000-01-01", "2013-12-31", TVelTrendMeans::tmYear, 13},
  };
  for (const Case& c : cases) EXPECT_EQ(VelTrendPeriodCount(TrendDate(c.b), TrendDate(c.e), c.m), c.n) << c.b << " " << c.e;
  EXPECT_EQ(VelTrendMeansFromIndex(0), TVelTrendMeans::tmDay);
  EXPECT_EQ(VelTrendMeansFromIndex(1), TVelTrendMeans::tmMonth);
  EXPECT_EQ(VelTrendMeansFromIndex(4), TVelTrendMeans::tmYear);
}

}  // namespace
