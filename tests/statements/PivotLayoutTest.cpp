// The multi-column configuration and layout without widgets: dimension
// texts, the cross table of dictionary values, the expanded columns with
// their names and captions, the layout messages, and the rows shown for a
// pivot result.
#include "base/VelError.h"
#include "definitions/VelFunctionSchema.h"
#include "statements/VelPivotLayout.h"

#include <QHash>
#include <gtest/gtest.h>

#include "StatementTestSupport.h"
#include "VelTestErrors.h"

namespace {

// Every test feeds small in-memory input to the pivot code and compares what comes back as plain
// string lists, so order and content are checked in one expectation. Data and Grid build the two
// inputs of a layout, the element definitions and the source columns, while TDictionaries supplies
// the dictionary values through a callback. Rows, Names and Captions flatten the results for
// comparison. Most tests walk a table of cases and name the current one with SCOPED_TRACE, so a
// failure inside the shared loop can be traced to its input.
QStringList Rows(const TVelRecordset& rs) {
  QStringList out;
  for (int r = 0; r < rs.RecordCount(); ++r) {
    QStringList cells;
    for (int f = 0; f < rs.FieldCount(); ++f) cells << rs.ValueAt(r, f).toString();
    out << cells.join(QLatin1Char(','));
  }
  return out;
}

// Elements of a data object: name, dictionary, statistics, multi-column,
// input, attribute.
struct TElement {
  // The cases fill this struct by position, so the member order must stay; members left out at the
  // end keep their defaults, as in {"a", "A"}.
  const char* name;
  const char* dic = "";
  TVelStatisticsMeans statistics = smNone;
  bool multiColumn = false;
  bool input = false;
  TVelElementAttribute attribute = eaInteractive;
};

// Elements are added in the order given, which lets a test tell element order from the order of
// the dimension text.
std::unique_ptr<TVelDataInfo> Data(const std::vector<TElement>& elements) {
  auto data = std::make_unique<TVelDataInfo>();
  for (const TElement& x : elements) {
    auto e = std::make_unique<TVelElementInfo>();
    e->SetFullName(SU(x.name));
    e->SetDataDicName(SU(x.dic));
    e->SetStatisticsMeans(x.statistics);
    e->SetMultiColumn(x.multiColumn);
    e->SetInteractiveMeans(x.input ? imInput : imInteractive);
    e->SetAttribute(x.attribute);
    data->AddElement(std::move(e));
  }
  return data;
}

// A default grid with one column per name, captioned "C" + name.
std::unique_ptr<TVelGridInfo> Grid(const QStringList& names) {
  auto grid = std::make_unique<TVelGridInfo>();
  grid->SetName(SU("Default"));
  for (const QString& n : names) {
    auto c = std::make_unique<TVelGridColumnInfo>();
    c->SetFullName(n);
    c->SetCaption(SU("C") + n);
    c->SetVisible(true);
    // An arbitrary width that the layout test looks for again to see that expanded columns take
    // over the source column's settings.
    c->SetWidth(77);
    grid->AddColumn(std::move(c));
  }
  return grid;
}

// The reader captures this, so the object must outlive every reader it hands out.
class TDictionaries {
public:
  // E is a known dictionary without values, for the cases where a pivot field has nothing to
  // spread over.
  QHash<QString, QStringList> Values{{SU("A"), {SU("a1"), SU("a2")}}, {SU("B"), {SU("b1"), SU("b2")}}, {SU("E"), {}}};
  int Calls = 0;
  TVelDataDicValues Reader() {
    return [this](const QString& name) {
      // Counted so that a test can prove that no values were read.
      ++Calls;
      // An unknown name gives an empty list, the same answer as for E.
      return Values.value(name);
    };
  }
};

QStringList Names(const TVelGridInfo& g) {
  QStringList out;
  for (int i = 0; i < g.ColumnCount(); ++i) out << g.Column(i)->FullName();
  return out;
}
QStringList Captions(const TVelGridInfo& g) {
  QStringList out;
  for (int i = 0; i < g.ColumnCount(); ++i) out << g.Column(i)->Caption();
  return out;
}
}  // namespace

TEST(PivotConfigTest, DimensionTextsReadAndWriteBack) {
  struct TCase {
    const char* text;
    // The normalised text: each dimension is written with an explicit flag, so "c" comes back as
    // "c,否". In the case with blanks, " 是 " is not an exact match and becomes 否, the blanks inside
    // the path stay, and the empty part after the last semicolon is dropped.
    const char* back;
    // All fields across the dimensions without repeats, trimmed even where the text written back
    // keeps its blanks.
    QStringList fields;
  } cases[] = {
      {"a\\b,是;c", "a\\b,是;c,否", {SU("a"), SU("b"), SU("c")}},
      {"a,否;b,是的;c, 是;d,Yes", "a,否;b,否;c,否;d,否", {SU("a"), SU("b"), SU("c"), SU("d")}},  // only exactly 是
      {"a\\b,是;B\\c,是;a", "a\\b,是;B\\c,是;a,否", {SU("a"), SU("b"), SU("c")}},  // listed once, first position
      {" a \\ b , 是 ; c ;", "a \\ b ,否;c,否", {SU("a"), SU("b"), SU("c")}},
      {"", "", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    TVelPivotConfig config;
    config.SetDimensionText(SU(c.text));
    EXPECT_EQ(config.DimensionText(), SU(c.back));
    EXPECT_EQ(config.PivotFields(), c.fields);
  }
  TVelPivotConfig config;
  config.SetDimensionText(SU("a\\b,是;c"));
  // Asserted rather than expected, because the next lines index into the list.
  ASSERT_EQ(config.Dimensions().size(), 2u);
  EXPECT_TRUE(config.Dimensions()[0].RequireSummary());
  EXPECT_EQ(config.Dimensions()[0].Fields(), (QStringList{SU("a"), SU("b")}));
  EXPECT_FALSE(config.Dimensions()[1].RequireSummary());
  // Setting a text replaces the dimensions.
  config.SetDimensionText(SU("x"));
  EXPECT_EQ(config.DimensionText(), SU("x,否"));
  EXPECT_EQ(config.PivotFields(), QStringList{SU("x")});
}

TEST(PivotConfigTest, CheckNeedsADimensionAndAResultField) {
  TVelPivotConfig config;
  // With both parts missing, the dimension is reported first; the result field is only complained
  // about once a dimension is set.
  EXPECT_EQ(VelErrorOf([&] { config.Check(); }), SU("未定义多栏维度，无法进行多栏展开。"));
  config.SetDimensionText(SU("a"));
  EXPECT_EQ(VelErrorOf([&] { config.Check(); }), SU("未定义多栏结果列，无法进行多栏展开。"));
  config.PivotResultFields() << SU("r");
  EXPECT_TRUE(config.Check());
}

TEST(CrossTableTest, LastNonEmptyListVariesFastestAndEmptyListsGiveEmptyValues) {
  struct TCase {
    const char* name;
    std::vector<QStringList> lists;
    // Cells joined by commas, so an empty value shows as nothing between them. An empty list
    // counts as one blank value: lists of 2, 0 and 2 values give 2 × 1 × 2 = 4 rows such as
    // "a1,,c1". If all lists are empty there are no rows at all, not one blank row.
    QStringList rows;
  } cases[] = {
      {"one list of three", {{SU("x"), SU("y"), SU("z")}}, {SU("x"), SU("y"), SU("z")}},
      {"plus an empty list", {{SU("x"), SU("y"), SU("z")}, {}}, {SU("x,"), SU("y,"), SU("z,")}},
      {"A x B",
       {{SU("a1"), SU("a2")}, {SU("b1"), SU("b2"), SU("b3")}},
       {SU("a1,b1"), SU("a1,b2"), SU("a1,b3"), SU("a2,b1"), SU("a2,b2"), SU("a2,b3")}},
      {"an empty list in between", {{SU("a1"), SU("a2")}, {}, {SU("c1"), SU("c2")}},
       {SU("a1,,c1"), SU("a1,,c2"), SU("a2,,c1"), SU("a2,,c2")}},
      {"only empty lists", {{}, {}}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TVelCrossTableBuilder b;
    for (size_t i = 0; i < c.lists.size(); ++i) b.Add(SU("f%1").arg(i), c.lists[i]);
    b.Build();
    ASSERT_TRUE(b.Recordset());
    // Each added list gets its field, even an empty one and even when no rows result.
    EXPECT_EQ(b.Recordset()->FieldCount(), int(c.lists.size()));
    EXPECT_EQ(b.Recordset()->FieldDef(0).Size, 255);
    EXPECT_EQ(Rows(*b.Recordset()), c.rows);
  }
  // Clear keeps the last rows until the next Build.
  TVelCrossTableBuilder b;
  b.Add(SU("f"), {SU("v")});
  b.Build();
  b.Clear();
  EXPECT_EQ(b.Recordset()->RecordCount(), 1);
  // Building after Clear works from no lists, so the fields disappear as well.
  b.Build();
  EXPECT_EQ(b.Recordset()->FieldCount(), 0);
}

TEST(PivotLayoutTest, ColumnsSpreadOverTheCombinationsInOrder) {
  TDictionaries dics;
  struct TCase {
    const char* name;
    // A backslash nests fields into one path, giving a column per combination of values; a
    // semicolon starts an independent dimension whose columns follow those of the one before.
    const char* dimensions;
    std::vector<TElement> elements;
    // A name is the result field, "___", then the values joined by "_", as in R___a1_b2. With 是,
    // 合计 takes the place of the last value and comes ahead of its siblings, so a\b gives R___a1_合计
    // before R___a1_b1. Among the plain columns, m precedes s although s comes first in both the
    // elements and the grid: smMultiColumn columns go before summaries.
    QStringList names;
    // One result field puts its caption first, "CR|a1"; with two, the value leads, "a1|CR", so the
    // results sit side by side under each value.
    QStringList captions;
  } cases[] = {
      {"a path with a total, one result",
       "a\\b,是",
       {{"a", "A", smMultiColumn}, {"b", "B", smMultiColumn}, {"R", "", smSum, true}},
       {SU("R___a1_合计"), SU("R___a1_b1"), SU("R___a1_b2"), SU("R___a2_合计"), SU("R___a2_b1"), SU("R___a2_b2")},
       {SU("CR|a1|合计"), SU("CR|a1|b1"), SU("CR|a1|b2"), SU("CR|a2|合计"), SU("CR|a2|b1"), SU("CR|a2|b2")}},
      {"one field with a total: the total first",
       "a,是",
       {{"a", "A"}, {"R", "", smSum, true}},
       {SU("R___合计"), SU("R___a1"), SU("R___a2")},
       {SU("CR|合计"), SU("CR|a1"), SU("CR|a2")}},
      {"two results: values first",
       "a",
       {{"a", "A"}, {"R", "", smSum, true}, {"Q", "", smSum, true}},
       {SU("R___a1"), SU("Q___a1"), SU("R___a2"), SU("Q___a2")},
       {SU("a1|CR"), SU("a1|CQ"), SU("a2|CR"), SU("a2|CQ")}},
      {"two dimensions one after the other",
       "a;b,否",
       {{"a", "A"}, {"b", "B"}, {"R", "", smSum, true}},
       {SU("R___a1"), SU("R___a2"), SU("R___b1"), SU("R___b2")},
       {SU("CR|a1"), SU("CR|a2"), SU("CR|b1"), SU("CR|b2")}},
      {"group-by and summary columns first; inputs, pivot fields and missing columns left out",
       "a",
       {{"g", "", smGroupBy},
        {"a", "A", smSum, true},  // multi-column but a pivot field: no result
        {"s", "", smAvg},
        {"in", "", smSum, true, true},
        {"none"},
        {"m", "", smMultiColumn},
        {"gone", "", smGroupBy},
        {"R", "", smSum, true}},
       {SU("g"), SU("m"), SU("s"), SU("R___a1"), SU("R___a2")},
       {SU("Cg"), SU("Cm"), SU("Cs"), SU("CR|a1"), SU("CR|a2")}},
      {"an empty second dictionary",
       "a\\e",
       {{"a", "A"}, {"e", "E"}, {"R", "", smSum, true}},
       {SU("R___a1_"), SU("R___a2_")},
       {SU("CR|a1|"), SU("CR|a2|")}},
      {"a repeated combination is added once",
       "a;a",
       {{"a", "A"}, {"R", "", smSum, true}},
       {SU("R___a1"), SU("R___a2")},
       {SU("CR|a1"), SU("CR|a2")}},
  };
  // Shared by all cases, so a layout that altered it would disturb the later ones. It has no
  // column "gone", which makes that group-by element drop out silently.
  const auto source = Grid({SU("g"), SU("a"), SU("b"), SU("e"), SU("s"), SU("in"), SU("none"), SU("m"), SU("R"), SU("Q")});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto data = Data(c.elements);
    const auto layout = VelBuildPivotLayout(SU(c.dimensions), *data, *source, dics.Reader());
    EXPECT_EQ(Names(*layout), c.names);
    EXPECT_EQ(Captions(*layout), c.captions);
    for (int i = 0; i < layout->ColumnCount(); ++i) {
      // Indexes follow the new positions, not those of the source columns.
      EXPECT_EQ(layout->Column(i)->Index(), i);
      EXPECT_EQ(layout->Column(i)->Width(), 77);  // a copy of the source column
    }
  }
  EXPECT_EQ(source->ColumnCount(), 10);  // the source layout is left alone
}

TEST(PivotLayoutTest, LayoutErrorsGiveTheirMessages) {
  TDictionaries dics;
  // No column X here: a missing result column is an error, unlike a missing group-by column, which
  // is skipped.
  const auto source = Grid({SU("a"), SU("R")});
  struct TCase {
    const char* dimensions;
    std::vector<TElement> elements;
    // The dictionary case needs e alone: with no values at all there is nothing to spread. In the
    // path a\e of the test above, the same empty dictionary only adds a blank value.
    const char* message;
  } cases[] = {
      {"", {{"a", "A"}, {"R", "", smSum, true}}, "未定义多栏维度，无法进行多栏展开。"},
      {"a", {{"a", "A"}}, "未定义多栏结果列，无法进行多栏展开。"},
      {"x", {{"a", "A"}, {"R", "", smSum, true}}, "未在数据元素中发现字段“x”的定义。"},
      {"a", {{"a"}, {"R", "", smSum, true}}, "字段“a”不是数据字典类型，无法进行多栏展开。"},
      {"e", {{"e", "E"}, {"R", "", smSum, true}}, "由于多栏展开字段上的数据字典内容不存在，无法进行多栏展开。"},
      {"a", {{"a", "A"}, {"X", "", smSum, true}}, "未找到多栏结果列“X”的定义。"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.dimensions);
    const auto data = Data(c.elements);
    EXPECT_EQ(VelErrorOf([&] { VelBuildPivotLayout(SU(c.dimensions), *data, *source, dics.Reader()); }), SU(c.message));
  }
  // The dictionary names for one load, in the order of the pivot fields.
  const auto data = Data({{"b", "B"}, {"a", "A"}, {"R", "", smSum, true}});
  TVelPivotConfig config;
  // The elements are declared b before a and b is named twice here, yet the expected answer is A,
  // B: the text sets the order and a repeated field counts once.
  config.SetDimensionText(SU("a\\b;b"));
  // The cases above have already used the reader, so the count has to start again.
  dics.Calls = 0;
  EXPECT_EQ(TVelPivotLayout(*data, dics.Reader()).DataDicNames(config), (QStringList{SU("A"), SU("B")}));
  // Collecting the names must not fetch any values.
  EXPECT_EQ(dics.Calls, 0);
}

TEST(PivotLayoutTest, ShownRowsCarryTheRunningBalancePerCombination) {
  // Builds a recordset in which k is text and the other fields are floating-point numbers.
  auto rows = [](const QStringList& fields, const QList<QVariantList>& values) {
    TVelRecordsetPtr rs = TVelRecordset::Create();
    for (const QString& f : fields) rs->AddField(f, f == SU("k") ? TVelFieldType::ftWideString : TVelFieldType::ftFloat, 20);
    for (const QVariantList& v : values) rs->AppendRecord(v);
    return rs;
  };
  const auto data = Data({{"k"}, {"H", "", smSum, false, false, eaSnakeHead}, {"T", "", smSum, false, false, eaSnakeTail}});
  // The lower-case h___x still belongs to element H, so the match ignores case. Head and tail are
  // paired by the part after the separator, x with x and y with y.
  const QStringList fields{SU("k"), SU("h___x"), SU("H___y"), SU("T___x"), SU("T___y")};
  // Under x, r1 has head 10 and tail 1, so its tail shows 11; that becomes the head of r2, where
  // 11 + 2 = 13, and r3 ends at 13 + 3 = 16. Under y, the tails run 105, 100, 101. The zero heads
  // of r2 and r3 are replaced by the balance carried down.
  const TVelRecordsetPtr source = rows(fields, {{SU("r1"), 10, 100, 1, 5}, {SU("r2"), 0, 0, 2, -5}, {SU("r3"), 0, 0, 3, 1}});
  const TVelRecordsetPtr shown = VelPivotShownRows(*data, source);
  // The balances arrive in a recordset of their own, not in the one passed in.
  ASSERT_NE(shown, source);
  EXPECT_EQ(Rows(*shown), (QStringList{SU("r1,10,100,11,105"), SU("r2,11,105,13,100"), SU("r3,13,100,16,101")}));
  // Heads without tails: shown unchanged.
  const TVelRecordsetPtr heads = rows({SU("k"), SU("H___x")}, {{SU("r1"), 1}, {SU("r2"), 2}});
  // Unchanged means the very same recordset, not an equal copy.
  EXPECT_EQ(VelPivotShownRows(*data, heads), heads);
  // No snake elements: unchanged; no rows: cleared.
  EXPECT_EQ(VelPivotShownRows(*Data({{"k"}}), source), source);
  // Callers must be ready for a null pointer when there are no rows.
  EXPECT_EQ(VelPivotShownRows(*data, rows(fields, {})), nullptr);
}
