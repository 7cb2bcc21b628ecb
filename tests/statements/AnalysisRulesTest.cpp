// What the analysis charts compute without painting: the grouped query's
// texts, the points of a result, the period views, the drill-down choices,
// the comparison calls' session values, the single-row chart's points and
// title, and the value axis under a base line.
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelDatabase.h"
#include "definitions/VelStatisticsUtils.h"
#include "statements/VelAnalysis.h"

#include <gtest/gtest.h>
#include <memory>

#include "StatementTestSupport.h"

namespace {

// Group fields "t_sA" (甲) and "t_sB" (乙); result fields as given.
std::unique_ptr<TVelStatisticsInfo> AnalysisStats(const QList<std::tuple<const char*, const char*, TVelStatisticsMeans>>& Results,
                                          int Groups = 2) {
  // The group table below has two entries, so Groups must not exceed 2. Result fields keep the
  // order of the argument, which the index-based checks further down rely on.
  auto info = std::make_unique<TVelStatisticsInfo>();
  const char* groups[][2] = {{"t_sA", "甲"}, {"t_sB", "乙"}};
  for (int i = 0; i < Groups; ++i) {
    auto g = std::make_unique<TVelGroupByFieldInfo>();
    g->SetName(SU(groups[i][0]));
    g->SetCaption(SU(groups[i][1]));
    // Ownership passes to the statistics object; g is empty afterwards and must not be used again.
    info->AddGroupByField(std::move(g));
  }
  for (const auto& [name, caption, means] : Results) {
    auto r = std::make_unique<TVelResultFieldInfo>();
    r->SetName(SU(name));
    r->SetCaption(SU(caption));
    r->SetSumType(means);
    info->AddResultField(std::move(r));
  }
  return info;
}

// Rows "label"/"cnt" with the values 1, 2, … N (labels "1月" …).
QVariant AnalysisMonths(int N) {
  // Month m has the value m, so expected sums are easy to work out by hand. With N = 0 the
  // recordset has its two fields but no rows.
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(SU("label"), TVelFieldType::ftWideString, 20);
  rs->AddField(SU("cnt"), TVelFieldType::ftFloat);
  for (int m = 1; m <= N; ++m) rs->AppendRecord({SU("%1月").arg(m), double(m)});
  return VarFromRecordset(rs);
}

QStringList PointLabels(const TVelChartPoints& Points) {
  QStringList out;
  for (const TVelChartPoint& p : Points) out << p.Label;
  return out;
}

QList<double> PointValues(const TVelChartPoints& Points) {
  QList<double> out;
  for (const TVelChartPoint& p : Points) out << p.Y;
  return out;
}

}  // namespace

TEST(AnalysisQueryTest, SummaryTextsOfTheGroupedQuery) {
  // The parts of the text are separated by a single carriage return without a line feed. The
  // comparison is exact, down to the blank after each comma.
  const QString cr(QChar(13));
  const TVelDatabaseContext access;
  // In each case the group field comes first as TITLE and the row count last, without a trailing
  // comma. The result fields stand between them with the alias "d", which the group field does not
  // get.
  struct TCase {
    const char* name;
    QList<std::tuple<const char*, const char*, TVelStatisticsMeans>> results;
    int group;
    QString summary;
  } cases[] = {
      {"no result fields", {}, 0, cr + SU("t_sA AS TITLE , ") + cr + SU("COUNT(*) AS 笔数")},
      {"the second group field", {}, 1, cr + SU("t_sB AS TITLE , ") + cr + SU("COUNT(*) AS 笔数")},
      {"a sum, its caption bracketed",
       {{"t_nS", "金额", smSum}},
       0,
       cr + SU("t_sA AS TITLE , ") + cr + SU("SUM(d.t_nS) AS [金额], ") + cr + SU("COUNT(*) AS 笔数")},
      {"every means; none and group-by left out",
       {{"t_a", "平均", smAvg}, {"t_n", "无", smNone}, {"t_x", "最大", smMax}, {"t_i", "最小", smMin}, {"t_c", "计数", smCount},
        {"t_g", "分组", smGroupBy}},
       0,
       cr + SU("t_sA AS TITLE , ") + cr + SU("AVG(d.t_a) AS [平均], ") + cr + SU("MAX(d.t_x) AS [最大], ") + cr +
           SU("MIN(d.t_i) AS [最小], ") + cr + SU("COUNT(d.t_c) AS [计数], ") + cr + SU("(d.t_g) AS [分组], ") + cr +
           SU("COUNT(*) AS 笔数")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto info = AnalysisStats(c.results);
    const TVelAnalysisQuery q = VelAnalysisQueryTexts(*info, c.group, SU("d"), access);
    EXPECT_EQ(q.Summary, c.summary);
    // The group-by text is the bare field name, the same one that is selected as TITLE.
    EXPECT_EQ(q.GroupBy, c.group == 0 ? SU("t_sA") : SU("t_sB"));
  }
  // Every result field is listed, whatever its means, after "笔数".
  const auto info = AnalysisStats({{"t_nS", "金额", smSum}, {"t_n", "无", smNone}});
  // Position 0 is the row count, so the result field at position i of the statistics is entry i +
  // 1 of this list. A field with smNone is listed here although the query text leaves it out.
  EXPECT_EQ(VelAnalysisResultItems(*info), (QStringList{SU("笔数"), SU("金额"), SU("无")}));
}

TEST(AnalysisQueryTest, PointsOfAResult) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(SU("TITLE"), TVelFieldType::ftWideString, 20);
  rs->AddField(SU("金额"), TVelFieldType::ftFloat);
  rs->AppendRecord({SU("华东"), 12.5});
  // A row of nulls must not be skipped: it becomes a point with value 0 and an empty label, and it
  // keeps its index 1.
  rs->AppendRecord({VarNull(), VarNull()});
  // Starts as true, so the check after the call proves that the function writes the flag even when
  // the column was found.
  bool missing = true;
  // Field names are found without regard to capitals (PostgreSQL folds them).
  const TVelChartPoints points = VelRecordsetPoints(VarFromRecordset(rs), SU("金额"), SU("Title"), &missing);
  EXPECT_FALSE(missing);
  EXPECT_EQ(points, (TVelChartPoints{{0, 12.5, SU("华东")}, {1, 0, QString()}}));
  // A result column that is not in the result: no points, said so.
  EXPECT_TRUE(VelRecordsetPoints(VarFromRecordset(rs), SU("数量"), SU("Title"), &missing).isEmpty());
  EXPECT_TRUE(missing);
  // Having no result at all is not a missing column. The flag is still true from the call before
  // and has to be reset here.
  EXPECT_TRUE(VelRecordsetPoints(QVariant(), SU("金额"), SU("Title"), &missing).isEmpty());
  EXPECT_FALSE(missing);
  EXPECT_EQ(VelAnalysisTitle(SU("销售区域"), SU("本年")), SU("对于销售区域的占比分析(本年)"));
}

TEST(AnalysisDrillTest, WhenASliceOpensThePeriodChartAndWithWhat) {
  // Drilling needs an index of 0 or more and a node whose text is exactly the current or the
  // previous year. A month is refused, and so is a whole path such as "查询\本年".
  struct {
    int index;
    const char* node;
    bool drills;
  } cases[] = {{0, "本年", true}, {3, "上年", true}, {0, "本月", false}, {-1, "本年", false}, {0, "", false}, {0, "查询\\本年", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    EXPECT_EQ(VelAnalysisCanDrill(c.index, SU(c.node)), c.drills);
  }
  const auto info = AnalysisStats({{"t_nS", "金额", smSum}, {"t_nA", "均价", smAvg}});
  QString name;
  TVelStatisticsMeans means = smNone;
  // The index follows the result list: 0 is the row count, returned as "*" with smCount, and index
  // k is result field k - 1. Index 2 is therefore t_nA, and 3 is past the two fields, which
  // returns false.
  ASSERT_TRUE(VelAnalysisResultOf(*info, 0, name, means));
  EXPECT_EQ(name, SU("*"));
  EXPECT_EQ(means, smCount);
  ASSERT_TRUE(VelAnalysisResultOf(*info, 2, name, means));
  EXPECT_EQ(name, SU("t_nA"));
  EXPECT_EQ(means, smAvg);
  EXPECT_FALSE(VelAnalysisResultOf(*info, 3, name, means));

  // A fixed date whose year differs from those in the readable inputs, so a result of 2026 can
  // only be the fallback. Text, text with a time and a date value are accepted; an invalid variant
  // or unreadable text falls back.
  const QDate today(2026, 12, 14);
  EXPECT_EQ(VelAnalysisYear(SU("2025-01-01"), today), 2025);
  EXPECT_EQ(VelAnalysisYear(SU("2024-03-05 10:00:00"), today), 2024);
  EXPECT_EQ(VelAnalysisYear(QDate(2023, 1, 1), today), 2023);
  EXPECT_EQ(VelAnalysisYear(QVariant(), today), 2026);
  EXPECT_EQ(VelAnalysisYear(SU("不是日期"), today), 2026);
}

TEST(AnalysisPeriodTest, MonthsQuartersAndHalfYears) {
  // Quarters add three rows and half-years six: 1 + 2 + 3 = 6 and 1 + ... + 6 = 21. An incomplete
  // last group is dropped, so with 11 rows months 10 and 11 appear nowhere. Rows beyond 12
  // continue with numbered labels: 13 + 14 + 15 = 42 is the fifth quarter, and 13 to 18 make 93.
  struct {
    int rows;
    TVelPeriodView view;
    QStringList labels;
    QList<double> values;
  } cases[] = {
      {12, TVelPeriodView::pvSeason, {SU("一季度"), SU("二季度"), SU("三季度"), SU("四季度")}, {6, 15, 24, 33}},
      {12, TVelPeriodView::pvHalfYear, {SU("上半年"), SU("下半年")}, {21, 57}},
      {11, TVelPeriodView::pvSeason, {SU("一季度"), SU("二季度"), SU("三季度")}, {6, 15, 24}},
      {11, TVelPeriodView::pvHalfYear, {SU("上半年")}, {21}},
      {15, TVelPeriodView::pvSeason, {SU("一季度"), SU("二季度"), SU("三季度"), SU("四季度"), SU("第5季度")}, {6, 15, 24, 33, 42}},
      {18, TVelPeriodView::pvHalfYear, {SU("上半年"), SU("下半年"), SU("第3半年")}, {21, 57, 93}},
      {0, TVelPeriodView::pvSeason, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    const TVelChartPoints points = VelPeriodPoints(AnalysisMonths(c.rows), c.view);
    EXPECT_EQ(PointLabels(points), c.labels);
    EXPECT_EQ(PointValues(points), c.values);
  }
  const TVelChartPoints months = VelPeriodPoints(AnalysisMonths(12), TVelPeriodView::pvMonth);
  ASSERT_EQ(months.size(), 12);
  // In the month view the rows pass through unchanged; X counts from 0, so December is at 11 with
  // the value 12.
  EXPECT_EQ(months[11], (TVelChartPoint{11, 12, SU("12月")}));
}

TEST(AnalysisPeriodTest, YearOnYearChoiceAndSessionValues) {
  // The index counts from 0 and the stored period from 1: index 4 is month 5, index 2 is quarter
  // 3. The two other fields stay 0, and the means carries the name of the period kind.
  struct {
    TVelPeriodView view;
    int index;
    int month, season, half;
    const char* means;
  } cases[] = {{TVelPeriodView::pvMonth, 4, 5, 0, 0, "月"},
               {TVelPeriodView::pvSeason, 2, 0, 3, 0, "季度"},
               {TVelPeriodView::pvHalfYear, 1, 0, 0, 2, "半年"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.means);
    TVelPeriodAnalysis a;
    VelYearOnYearChoice(c.view, c.index, a);
    EXPECT_EQ(a.Month, c.month);
    EXPECT_EQ(a.Season, c.season);
    EXPECT_EQ(a.HalfYear, c.half);
    EXPECT_EQ(a.TBMeans, SU(c.means));
  }

  // One analysis is written in both forms. The false form uses the plain "Year" key and leaves
  // "TBMeans" out; the true form sends the year and the chosen period under keys beginning with
  // "TB".
  TVelPeriodAnalysis a;
  a.Year = 2026;
  a.Season = 3;
  a.TBMeans = SU("季度");
  a.DateFieldName = SU("t_dDate");
  a.HBFullName = SU("t_sA");
  a.HBValue = SU("华东");
  a.HBResultFullName = SU("*");
  a.HBSumType = smCount;
  TVelParameters hb;
  VelPeriodAnalysisSession(a, false, hb);
  EXPECT_EQ(hb.GetValue(SU("Year")).toInt(), 2026);
  EXPECT_EQ(hb.GetValue(SU("DateFieldName")).toString(), SU("t_dDate"));
  EXPECT_EQ(hb.GetValue(SU("HBFullName")).toString(), SU("t_sA"));
  EXPECT_EQ(hb.GetValue(SU("HBValue")).toString(), SU("华东"));
  EXPECT_EQ(hb.GetValue(SU("HBResultFieldName")).toString(), SU("*"));
  EXPECT_EQ(hb.GetValue(SU("HBSumType")).toString(), SU("COUNT"));
  EXPECT_FALSE(hb.Exists(SU("TBMeans")));
  TVelParameters tb;
  VelPeriodAnalysisSession(a, true, tb);
  EXPECT_EQ(tb.GetValue(SU("TBYear")).toInt(), 2026);
  EXPECT_EQ(tb.GetValue(SU("TBSeason")).toInt(), 3);
  EXPECT_EQ(tb.GetValue(SU("TBMonth")).toInt(), 0);
  EXPECT_EQ(tb.GetValue(SU("TBHalfYear")).toInt(), 0);
  EXPECT_EQ(tb.GetValue(SU("TBMeans")).toString(), SU("季度"));
  // A means outside sum … count sends no "HBSumType" at all.
  a.HBSumType = smGroupBy;
  // A new set of parameters, because reusing tb could leave the value of the earlier call in place
  // and hide the result.
  TVelParameters none;
  VelPeriodAnalysisSession(a, true, none);
  EXPECT_FALSE(none.Exists(SU("HBSumType")));
}

TEST(SingleRowChartTest, PointsTitleAndNumbers) {
  QStringList fields{SU("ana_monthly_sProductName")};
  QVariantList values{SU("甲")};
  for (int m = 1; m <= 12; ++m) {
    fields << SU("ana_monthly_M%1").arg(m, 2, 10, QLatin1Char('0'));
    values << m * 10;
  }
  fields << SU("ana_monthly_nAvg");
  values << 65;
  // The callback receives a position in the field list, so values must stay parallel to fields.
  const auto value = [&values](int k) { return values[k]; };
  // The part matches without regard to capitals. It is 13 characters long, so "ana_monthly_M01"
  // leaves the label "01", whose number 1 becomes X. The product name and the average do not
  // contain the part and give no point.
  const TVelChartPoints points = VelRowPoints(fields, {SU("ANA_MONTHLY_m")}, value);
  ASSERT_EQ(points.size(), 12);
  EXPECT_EQ(points.first(), (TVelChartPoint{1, 10, SU("01")}));
  EXPECT_EQ(points.last(), (TVelChartPoint{12, 120, SU("12")}));
  // A field matching two parts gives two points; the label drops the
  // length of the part that matched, in lower case.
  const TVelChartPoints twice = VelRowPoints({SU("a_Mx")}, {SU("a_m"), SU("mx")}, [](int) { return QVariant(3); });
  // The length is cut from the front, wherever the part matched: "a_m" takes three characters off
  // "a_Mx" and leaves "x", while "mx" takes two and leaves "mx". Neither label is a number, so X
  // is 0.
  EXPECT_EQ(twice, (TVelChartPoints{{0, 3, SU("x")}, {0, 3, SU("mx")}}));
  EXPECT_TRUE(VelRowPoints(fields, {}, value).isEmpty());

  const auto row = [](const QString& name) -> QVariant {
    if (name.compare(SU("p"), Qt::CaseInsensitive) == 0) return SU("甲");
    if (name == SU("pa")) return SU("乙");
    return QVariant();
  };
  // A name is read to its full length: "$pa" must become 乙, not the value of "$p" followed by an
  // "a".
  EXPECT_EQ(VelRowTitle(SU("$p 与 $pa 的各月销售"), row), SU("甲 与 乙 的各月销售"));
  // An unknown name is replaced by nothing, so the blanks on both sides of it remain.
  EXPECT_EQ(VelRowTitle(SU("商品 $x 的销售"), row), SU("商品  的销售"));
  EXPECT_EQ(VelRowTitle(QString(), row), QString());

  // Blanks around a number are ignored and null counts as 0. Other text raises an error that names
  // both the field and the value.
  EXPECT_EQ(VelChartNumber(SU("f"), SU(" 12.5 ")), 12.5);
  EXPECT_EQ(VelChartNumber(SU("f"), VarNull()), 0);
  EXPECT_EQ(VelChartNumber(SU("f"), 7), 7);
  try {
    VelChartNumber(SU("f"), SU("abc"));
    // Reached only if the call above did not throw; without it a missing error would go unnoticed.
    ADD_FAILURE() << "no error";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), SU("字段“f”的值“abc”不是数字。"));
  }
}

TEST(SingleRowChartTest, ValueAxisUnderABaseLine) {
  const TVelChartPoints points{{0, 10, SU("a")}, {1, 40, SU("b")}, {2, -5, SU("c")}};
  const TVelAxisRange range = VelValueAxisRange(points);
  EXPECT_EQ(range.Min, -5);
  EXPECT_EQ(range.Max, 40);
  // Above every point: 105 % of the line; below the top: unchanged.
  EXPECT_DOUBLE_EQ(VelStretchToBaseLine(range, 100).Max, 105);
  // Only the upper end moves. The range passed in stays as it was, so each call starts again from
  // -5 to 40.
  EXPECT_EQ(VelStretchToBaseLine(range, 100).Min, -5);
  EXPECT_EQ(VelStretchToBaseLine(range, 30).Max, 40);
  // Without points the axis still ends at 1.
  EXPECT_EQ(VelValueAxisRange({}).Max, 1);
}
