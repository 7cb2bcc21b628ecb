// The texts of the grouped queries ("summary_fields", "groupby_fields")
// of the statistics window and the grouped detail view, and the condition
// of one group row, as the business server receives them.
#include "base/VelVariant.h"
#include "definitions/VelFunctionSchema.h"
#include "statements/VelStatisticsTexts.h"

#include <gtest/gtest.h>
#include <memory>

#include "StatementTestSupport.h"

namespace {

// A lone carriage return without a line feed. The expected select lists have it in front of each
// item, after the ", " separator, while the group lists have none.
const QString CR(QChar(13));

// The name also serves as the caption, and info takes ownership of the field. Passing false for
// active stands for a line unticked in the group dialog.
void AddGroup(TVelStatisticsInfo& info, const char* name, const char* table, const char* field, bool active = true) {
  auto g = std::make_unique<TVelGroupByFieldInfo>();
  g->SetName(SU(name));
  g->SetCaption(SU(name));
  g->SetTableName(SU(table));
  g->SetFieldName(SU(field));
  g->SetActive(active);
  info.AddGroupByField(std::move(g));
}

// The name ends up twice in the select list: R gives D.R as the argument and R as the alias.
void AddResult(TVelStatisticsInfo& info, const char* name, TVelStatisticsMeans means) {
  auto r = std::make_unique<TVelResultFieldInfo>();
  r->SetName(SU(name));
  r->SetSumType(means);
  info.AddResultField(std::move(r));
}

void AddElement(TVelDataInfo& data, const char* fullName, TVelStatisticsMeans means) {
  auto e = std::make_unique<TVelElementInfo>();
  e->SetFullName(SU(fullName));
  e->SetStatisticsMeans(means);
  data.AddElement(std::move(e));
}

}  // namespace

TEST(StatisticsTexts, TwoGroupsAndASumGiveTheExactSelectAndGroupLists) {
  TVelStatisticsInfo info;
  AddGroup(info, "A", "t", "a");
  AddGroup(info, "B", "t", "b");
  AddResult(info, "R", smSum);
  const TVelGroupedTexts texts = VelStatisticsTexts(info, SU("D"));
  // Group names stand without the "D" prefix that the summed field gets, and the row count comes
  // last.
  EXPECT_EQ(texts.SummaryFields, CR + "A" + ", " + CR + "B" + ", " + CR + "SUM(D.R) AS R" + ", " + CR + "COUNT(*) AS __Count__");
  EXPECT_EQ(texts.GroupByFields, SU("A, B"));

  // The index counts from 0, so 1 is B. An inactive field has to leave both lists, otherwise the
  // query would select a column it does not group by.
  info.GetGroupByField(1)->SetActive(false);  // B unticked in the group dialog
  const TVelGroupedTexts without = VelStatisticsTexts(info, SU("D"));
  EXPECT_EQ(without.SummaryFields, CR + "A" + ", " + CR + "SUM(D.R) AS R" + ", " + CR + "COUNT(*) AS __Count__");
  EXPECT_EQ(without.GroupByFields, SU("A"));
}

TEST(StatisticsTexts, EachMeansHasItsAggregateAndOthersNone) {
  const struct {
    TVelStatisticsMeans means;
    // smGroupBy has no function name, which leaves the bare parentheses: (D.R) AS R.
    const char* item;  // empty: the field is left out
  } cases[] = {{smSum, "SUM(D.R) AS R"}, {smAvg, "AVG(D.R) AS R"},   {smMax, "MAX(D.R) AS R"},
               {smMin, "MIN(D.R) AS R"}, {smCount, "COUNT(D.R) AS R"}, {smGroupBy, "(D.R) AS R"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    // A fresh info for each case keeps the result fields of earlier cases out of the text.
    TVelStatisticsInfo info;
    AddGroup(info, "A", "t", "a");
    AddResult(info, "R", c.means);
    EXPECT_EQ(VelStatisticsTexts(info, SU("D")).SummaryFields,
              CR + "A, " + CR + SU(c.item) + ", " + CR + "COUNT(*) AS __Count__");
  }
  // A result field without means is no aggregate at all.
  TVelStatisticsInfo info;
  AddGroup(info, "A", "t", "a");
  AddResult(info, "R", smNone);
  // COUNT(*) does not depend on the result fields and stays when none gives an aggregate.
  EXPECT_EQ(VelStatisticsTexts(info, SU("D")).SummaryFields, CR + "A, " + CR + "COUNT(*) AS __Count__");
}

TEST(StatisticsTexts, GroupedDetailViewSumsTheAggregateElements) {
  TVelDataInfo data;
  AddElement(data, "A", smGroupBy);
  AddElement(data, "B", smMultiColumn);
  AddElement(data, "N", smNone);
  AddElement(data, "X", smSum);
  // A and B appear because they are passed as group fields, not because of their means. N has no
  // means and is left out, X is summed, and unlike the statistics texts no COUNT(*) is added.
  const TVelGroupedTexts texts = VelGroupedDetailTexts(data, {SU("A"), SU("B")}, SU("D"));
  EXPECT_EQ(texts.SummaryFields, CR + "A" + ", " + CR + "B" + ", " + CR + "SUM(D.X) AS X");
  EXPECT_EQ(texts.GroupByFields, SU("A, B"));

  TVelDataInfo plain;  // no aggregate element: only the group fields
  AddElement(plain, "A", smGroupBy);
  EXPECT_EQ(VelGroupedDetailTexts(plain, {SU("A")}, SU("D")).SummaryFields, CR + "A");
}

TEST(StatisticsTexts, GroupRowConditionQuotesJoinsAndMatchesNull) {
  TVelStatisticsInfo info;
  AddGroup(info, "t_a", "t", "a");
  AddGroup(info, "t_b", "t", "b");
  // If the inactive field got a term, the text "never asked" from the callback would show up in
  // the condition.
  AddGroup(info, "t_c", "t", "c", false);  // not grouped by: no term
  const struct {
    const char* name;
    QVariant a, b;
    const char* condition;
  } cases[] = {
      {"two values", QVariant(SU("华东")), QVariant(SU("张三")), "t.a = '华东' and t.b = '张三'"},
      {"an apostrophe doubled", QVariant(SU("O'Neil")), QVariant(SU("x")), "t.a = 'O''Neil' and t.b = 'x'"},
      {"Null matches with IS NULL", VarNull(), QVariant(SU("x")), "t.a IS NULL and t.b = 'x'"},
      {"an empty text is a value", QVariant(QString()), QVariant(2), "t.a = '' and t.b = '2'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The callback is asked by the group's name, t_a, while the term is written with table and
    // field, t.a.
    const QString condition = VelStatisticsGroupCondition(info, [&](const QString& name) {
      if (name == SU("t_a")) return c.a;
      if (name == SU("t_b")) return c.b;
      return QVariant(SU("never asked"));
    });
    EXPECT_EQ(condition, SU(c.condition));
  }
}
