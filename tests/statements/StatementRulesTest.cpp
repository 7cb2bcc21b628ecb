// What the statement windows share without widgets: the running balance,
// the action-result table, the grouped column list, the date-range
// captions, and the business periods with a fixed clock.
#include "VelTestClock.h"
#include "VelTestDialogs.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "statements/VelPeriodManager.h"
#include "statements/VelStatementRules.h"

#include <gtest/gtest.h>

#include "StatementTestSupport.h"

namespace {

TVelRecordsetPtr Balance(const QVariantList& heads, const QVariantList& tails) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(SU("h"), TVelFieldType::ftFloat);
  rs->AddField(SU("t"), TVelFieldType::ftFloat);
  rs->AddField(SU("note"), TVelFieldType::ftWideString, 10);
  // Runs over the heads and reads the tails by the same index, so both lists must be equally long.
  // The "note" field takes no part in the calculation and shows whether other fields are carried
  // over.
  for (int i = 0; i < heads.size(); ++i) rs->AppendRecord({heads[i], tails[i], SU("r%1").arg(i)});
  return rs;
}

QList<double> Column(const TVelRecordset& rs, const char* field) {
  QList<double> out;
  for (int r = 0; r < rs.RecordCount(); ++r) out << rs.ValueAt(r, rs.FieldByName(SU(field))).toDouble();
  return out;
}
}  // namespace

TEST(SnakeBalanceTest, RunningTotalsPerPair) {
  struct TCase {
    const char* name;
    // A new tail is the previous tail plus the row's own head and tail, and a new head is the
    // previous tail; the first row keeps its head. For "three rows": 10+5=15, then head 15 and
    // tail 15+0+3=18, then head 18 and tail 18+0-2=16. In the null case row two gives head 3 and
    // tail 3+2+0=5, so its own head 2 is still counted.
    QVariantList heads, tails;
    QList<double> newHeads, newTails;
  } cases[] = {
      {"three rows", {10, 0, 0}, {5, 3, -2}, {10, 15, 18}, {15, 18, 16}},
      {"no rows", {}, {}, {}, {}},
      {"one row", {7}, {4}, {7}, {11}},
      {"null cells read as 0", {VarNull(), 2}, {3, VarNull()}, {0, 3}, {3, 5}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TVelRecordsetPtr source = Balance(c.heads, c.tails);
    TVelRecordsetPtr out = CalcSnakeBalance(source, {SU("h")}, {SU("t")});
    EXPECT_EQ(Column(*out, "h"), c.newHeads);
    EXPECT_EQ(Column(*out, "t"), c.newTails);
    // The source is left as it was; the other fields are copied.
    EXPECT_EQ(source->RecordCount(), out->RecordCount());
    // The case without rows has no row 0 to read.
    if (!c.heads.isEmpty()) {
      EXPECT_EQ(source->ValueAt(0, 0), c.heads[0]);
      EXPECT_EQ(out->TextAt(0, 2), SU("r0"));
    }
  }
}

TEST(SnakeBalanceTest, PairsRunOneAfterTheOtherAndListsMustMatch) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const char* f : {"h1", "t1", "h2", "t2"}) rs->AddField(SU(f), TVelFieldType::ftFloat);
  // The pairs do not mix. The first runs 1+1=2 and then 2+1+1=4; the second runs 100+0=100 and
  // then 100+0+10=110, with 100 as the new head of its second row.
  rs->AppendRecord({1, 1, 100, 0});
  rs->AppendRecord({1, 1, 0, 10});
  TVelRecordsetPtr out = CalcSnakeBalance(rs, {SU("h1"), SU("h2")}, {SU("t1"), SU("t2")});
  EXPECT_EQ(Column(*out, "t1"), (QList<double>{2, 4}));
  EXPECT_EQ(Column(*out, "t2"), (QList<double>{100, 110}));
  EXPECT_EQ(Column(*out, "h2"), (QList<double>{100, 100}));
  try {
    // Two heads against one tail must raise an error. FAIL catches the case in which the call
    // returns normally, which would otherwise pass unnoticed.
    CalcSnakeBalance(rs, {SU("h1"), SU("h2")}, {SU("t1")});
    FAIL() << "unequal lists accepted";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), SU("参与运算的蛇头和蛇尾字段数量必须相同。"));
  }
}

TEST(StatementRulesTest, ActionTablePerKind) {
  using K = TVelStatementKind;
  using R = TVelStatementReaction;
  // The same kind and result can lead to different reactions depending on node. For skGrid,
  // arParameter gives srOptionsRule without a node and srDefaultsMergeQuery with one, while
  // skPlain gives srClearMergeQuery both times.
  struct TCase {
    K kind;
    bool node;
    TVelActionResult result;
    R reaction;
  } cases[] = {
      {K::skGrid, false, arParameter, R::srOptionsRule},
      {K::skGrid, false, arRecordset, R::srAppendRows},
      {K::skGrid, false, arFilterParameter, R::srNothing},
      {K::skGrid, true, arParameter, R::srDefaultsMergeQuery},
      {K::skGrid, true, arRecordset, R::srSetRecordset},
      {K::skMultiColumn, false, arParameter, R::srClearMergeQuery},
      {K::skMultiColumn, false, arFilterParameter, R::srNothing},
      {K::skPlain, false, arParameter, R::srClearMergeQuery},
      {K::skPlain, false, arFilterParameter, R::srMergeQuery},
      {K::skPlain, true, arParameter, R::srClearMergeQuery},
      {K::skRelated, false, arParameter, R::srMergeQuery},
      {K::skRelated, false, arFilterParameter, R::srMergeQuery},
      {K::skLookAhead, false, arParameter, R::srNothing},
      {K::skLookAhead, true, arParameter, R::srClearMergeQuery},
      {K::skHtml, false, arParameter, R::srMergeQuery},
      {K::skHtml, false, arFilterParameter, R::srMergeQuery},
      {K::skHtml, false, arRecordset, R::srNothing},
      {K::skHtml, true, arParameter, R::srClearMergeQuery},
      {K::skPlain, false, arTrue, R::srNothing},
      {K::skPlain, true, arFilterParameter, R::srNothing},
  };
  for (const TCase& c : cases) {
    // Packs the inputs into one number for the failure output: the kind counts in hundreds, a node
    // adds ten, and the result is added on top.
    SCOPED_TRACE(int(c.kind) * 100 + int(c.node) * 10 + int(c.result));
    EXPECT_EQ(VelStatementReaction(c.kind, c.node, c.result), c.reaction);
  }
}

TEST(StatementRulesTest, GroupedColumnsAndDateCaptions) {
  const QStringList stats{SU("S")};
  EXPECT_TRUE(VelGroupedColumns(SU(""), stats, SU("")).isEmpty());  // no grouping: every column
  // Blanks around the names are trimmed, and the statistics fields follow the grouping fields.
  const QStringList ab = VelGroupedColumns(SU(" A ; B "), stats, SU(""));
  EXPECT_EQ(ab, (QStringList{SU("A"), SU("B"), SU("S")}));
  // The third argument takes a field out of the grouping whatever its case: "b" removes "B" from
  // "A;B", leaving A and the statistics field S.
  const QStringList base = VelGroupedColumns(SU("A;B"), stats, SU("b"));
  EXPECT_EQ(base, (QStringList{SU("A"), SU("S")}));
  // A column is skipped when a non-empty list does not name it, ignoring case. "a" matches A and
  // stays, "B" is missing and goes. An empty list skips nothing, in line with its meaning of no
  // grouping.
  EXPECT_FALSE(VelSkipGroupedColumn(base, SU("a")));
  EXPECT_TRUE(VelSkipGroupedColumn(base, SU("B")));
  EXPECT_FALSE(VelSkipGroupedColumn({}, SU("B")));
  EXPECT_TRUE(VelSameQueryOption(SU("ana_Sales_sRegion"), SU("ANA_SALES_SREGION")));

  // The accelerator in brackets is cut off together with the brackets; a caption without one comes
  // back unchanged.
  EXPECT_EQ(VelDateRangeCaption(SU("本月(&M)")), SU("本月"));
  EXPECT_EQ(VelDateRangeCaption(SU("上季")), SU("上季"));
  EXPECT_EQ(VelDateRangeCaptions(),
            (QStringList{SU("本年"), SU("本季"), SU("本月"), SU("本周"), SU("-"), SU("上年"), SU("上季"), SU("上月"), SU("上周")}));
}

namespace {
TVelRecordsetPtr Periods(std::initializer_list<std::array<const char*, 6>> rows) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const char* f : {"sPeriodYear", "sPeriodNo", "sPeriodName", "sPeriodDescr", "dBeginDate", "dEndDate"})
    rs->AddField(SU(f), TVelFieldType::ftWideString, 20);
  for (const auto& r : rows) {
    QVariantList values;
    // A null pointer becomes a null cell and "" stays an empty text, so a test can supply both.
    // The dates are texts as well, and the period manager has to read them as such.
    for (const char* v : r) values << (v ? QVariant(SU(v)) : VarNull());
    rs->AppendRecord(values);
  }
  return rs;
}

QString Raised(const std::function<void()>& f) {
  try {
    f();
  } catch (const EVelError& e) {
    return e.Message();
  }
  // Returned when nothing was raised. No expected message has this text, so a missing error shows
  // up as a plain mismatch.
  return SU("<nothing>");
}
}  // namespace

TEST(PeriodManagerTest, YearsNumbersAndLookups) {
  TVelPeriodManager m;
  // Each row brings an edge case: 2026/01 appears twice with different descriptions, 2026/02 has a
  // null description and no begin date, and the year "ab" is not a number and has no end date.
  m.SetPeriodDefine(Periods({{"2026", "01", "一月", "年初", "2026-01-01", "2026-01-31"},
                             {"2025", "12", "上年十二月", "", "2025-12-01", "2025-12-31"},
                             {"2026", "01", "一月", "重复", "2026-01-01", "2026-01-31"},
                             {"2026", "02", "二月", nullptr, "", "2026-02-28"},
                             {"ab", "03", "字母年", "", "2026-03-01", ""}}));
  // The list starts with 2025 to show that the call adds to what it is given: 2025 is not
  // repeated, and 2026 and ab are appended in row order.
  QStringList years{SU("2025")};
  m.GetPeriodYears(years);
  EXPECT_EQ(years, (QStringList{SU("2025"), SU("2026"), SU("ab")}));  // once each, server order after what was there
  QStringList nos;
  m.GetPeriodNos(SU("2026"), nos);
  EXPECT_EQ(nos, (QStringList{SU("01"), SU("02")}));
  nos.clear();
  m.GetPeriodNos(SU("AB"), nos);  // the year ignoring capitals
  EXPECT_EQ(nos, (QStringList{SU("03")}));
  EXPECT_EQ(m.PeriodNames(), (QStringList{SU("一月"), SU("上年十二月"), SU("二月"), SU("字母年")}));

  EXPECT_EQ(m.GetBeginDate(SU("2026"), SU("01")).date(), QDate(2026, 1, 1));
  EXPECT_EQ(m.GetEndDate(SU("2025"), SU("12")).date(), QDate(2025, 12, 31));
  EXPECT_EQ(m.GetPeriodDescr(SU("2026"), SU("01")), SU("年初"));  // the first of the two
  EXPECT_EQ(m.GetPeriodDescr(SU("2026"), SU("02")), QString());
  struct TCase {
    // An existing period with a blank date and a period that is not found raise different
    // messages. The texts are compared exactly, down to the punctuation between year and number,
    // which is not the same in the begin-date message as in the other two. The calls run only in
    // the loop below.
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { m.GetBeginDate(SU("2026"), SU("02")); }, "未定义期间年度为“2026”、期间编号为“02”的期间的开始日期。"},
      {[&] { m.GetEndDate(SU("ab"), SU("03")); }, "未定义期间年度为“ab”、期间编号为“03”的期间的截止日期。"},
      {[&] { m.GetBeginDate(SU("2027"), SU("01")); }, "未发现期间年度为“2027”、期间编号为“01”的期间定义。"},
      {[&] { m.GetEndDate(SU("2027"), SU("01")); }, "未发现期间年度为“2027”，期间编号为“01”的期间定义。"},
      {[&] { m.GetPeriodDescr(SU("2027"), SU("01")); }, "未发现期间年度为“2027”，期间编号为“01”的期间定义。"},
      // The dates need the exact year.
      {[&] { m.GetBeginDate(SU("AB"), SU("03")); }, "未发现期间年度为“AB”、期间编号为“03”的期间定义。"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Raised(c.call), SU(c.message));

  TVelPeriodManager empty;  // never refreshed: no periods
  QStringList none;
  empty.GetPeriodYears(none);
  EXPECT_TRUE(none.isEmpty());
  EXPECT_EQ(empty.CurrentPeriodName(), QString());
}

TEST(PeriodManagerTest, CurrentPeriodByTodayFirstRowWinsOnOverlap) {
  TVelPeriodManager m;
  // The second and third rows overlap from 15 to 28 February. On 20 February both match and the
  // earlier row wins; on 1 March only the third is left.
  m.SetPeriodDefine(Periods({{"2026", "01", "一月", "", "2026-01-01", "2026-01-31"},
                             {"2026", "02", "二月", "", "2026-02-01", "2026-02-28"},
                             {"2026", "X", "二月重叠", "", "2026-02-15", "2026-03-15"}}));
  struct TCase {
    QDate today;
    const char* name;
  } cases[] = {{{2026, 1, 1}, "一月"},  {{2026, 1, 31}, "一月"},     {{2026, 2, 20}, "二月"},
               {{2026, 3, 1}, "二月重叠"}, {{2026, 3, 16}, ""}, {{2025, 12, 31}, ""}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
    // One minute before midnight shows that the end date counts as a whole day: 31 January at
    // 23:59 still belongs to the period ending 2026-01-31.
    TVelFixedClock clock(QDateTime(c.today, QTime(23, 59)));
    EXPECT_EQ(m.CurrentPeriodName(), SU(c.name));
  }
}
