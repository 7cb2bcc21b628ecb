/*
 * Checks how column definitions become a database grid's columns, sort markers, footers and cell
 * paint, and how a saved format is merged into the definitions and written out again. Most column
 * tests build a TVelGridInfo with Grid(), put it in order with VelGridOrderedColumns and pass that
 * order to a plan function, whose result is compared by name, title or marker. The format tests
 * change definitions through XML text and look at the same plan afterwards. Definitions and grid
 * columns use opposite sort markers, which matters wherever the two meet. Each test builds its own
 * objects, so the tests can run in any order.
 */
#include "base/VelError.h"
#include "core/VelDataTypes.h"
#include "core/VelParameters.h"
#include "editors/VelDBGridColumns.h"
#include "editors/VelDBGridFormat.h"

#include <gtest/gtest.h>

namespace DBGridColumnsTest {

QString U(const char* s) { return QString::fromUtf8(s); }

// The defaults describe a visible, single, unsorted column; SortIndex -1 goes with the marker
// smNoneEh.
struct TDef {
  const char* FullName;
  const char* Caption;
  int Index = 0;
  bool Visible = true;
  bool Multi = false;
  TVelSortMarker Marker = smNoneEh;
  int SortIndex = -1;
};

// Every column gets width 70, precision 2 and type dtQuantity. Later tests count on these values,
// for instance where a width missing from a saved format must remain 70, so changing them here
// breaks expectations far below.
std::unique_ptr<TVelGridInfo> Grid(std::initializer_list<TDef> defs, bool allowSort = true) {
  auto grid = std::make_unique<TVelGridInfo>();
  grid->SetName(QStringLiteral("Default"));
  grid->SetAllowSort(allowSort);
  int i = 0;
  for (const TDef& d : defs) {
    auto c = std::make_unique<TVelGridColumnInfo>();
    c->SetFullName(U(d.FullName));
    c->SetCaption(U(d.Caption));
    // An Index of 0 means "not given" and falls back to the position in the list, so the third
    // definition gets 2.
    c->SetIndex(d.Index ? d.Index : i);
    c->SetVisible(d.Visible);
    c->SetMultiColumn(d.Multi);
    c->SetSortMarker(d.Marker);
    c->SetSortIndex(d.SortIndex);
    c->SetWidth(70);
    c->SetPrecision(2);
    c->SetDataType(dtQuantity);
    // The grid owns the column from here on; the pointers tests take from Column() or FindColumn()
    // live only as long as the grid.
    grid->AddColumn(std::move(c));
    ++i;
  }
  return grid;
}

QStringList Names(const QVector<TVelGridExpandedColumn>& plan, bool titles = false) {
  QStringList out;
  for (const auto& e : plan) out << (titles ? e.Title : e.FieldName);
  return out;
}

TEST(DBGridColumns, DisplayFormatsByTypeAndDecimals) {
  // Currency ignores the decimals asked for: 4 still gives two places.
  EXPECT_EQ(VelGridDisplayFormat(TVelFieldType::ftCurrency, 4), U("￥0.00"));
  EXPECT_EQ(VelGridDisplayFormat(TVelFieldType::ftFloat, 0), U("0"));
  // A negative count of decimals is treated as 0, not as an error.
  EXPECT_EQ(VelGridDisplayFormat(TVelFieldType::ftFloat, -1), U("0"));
  EXPECT_EQ(VelGridDisplayFormat(TVelFieldType::ftFloat, 3), U("0.000"));
  // Integers and texts get no format at all, whatever decimals are passed.
  EXPECT_EQ(VelGridDisplayFormat(TVelFieldType::ftInteger, 3), QString());
  EXPECT_EQ(VelGridDisplayFormat(TVelFieldType::ftWideString, 2), QString());
}

TEST(DBGridColumns, ColumnsOfADefinition) {
  auto grid = Grid({{"t_qty", "数量"}}, false);
  TVelGridColumnInfo* info = grid->Column(0);
  info->SetSumType(fvtAvg);
  info->SetAlignment(taRightJustify);
  info->SetLength(12);
  // The conversion needs the grid as well as the definition, because whether a title can be
  // clicked to sort is decided by the grid; the rest checked here comes from the definition.
  const TVelGridColumn c = VelGridColumnFromInfo(*grid, *info);
  EXPECT_EQ(c.FieldName, U("t_qty"));
  EXPECT_EQ(c.Title, U("数量"));
  EXPECT_EQ(c.Width, 70);
  EXPECT_FALSE(c.TitleButton);  // the grid may not sort
  // dtQuantity maps to a float field, and with precision 2 that leads to the display format "0.00"
  // checked below.
  EXPECT_EQ(c.DataType, TVelFieldType::ftFloat);
  EXPECT_EQ(c.DispPrecision, 2);
  EXPECT_EQ(c.DisplayFormat, U("0.00"));
  EXPECT_EQ(c.Footer.ValueType, fvtAvg);
  // The footer works on the column's own field.
  EXPECT_EQ(c.Footer.FieldName, U("t_qty"));
  EXPECT_EQ(c.Alignment, Qt::AlignRight);
  EXPECT_EQ(c.ColLength, 12);
  // The argument decides whether the check column is shown. Its field name, selectcol, is the one
  // the expansion plan leaves out.
  const TVelGridColumn check = VelGridCheckColumn(false);
  EXPECT_EQ(check.FieldName, U("selectcol"));
  EXPECT_EQ(check.Title, U("√"));
  EXPECT_FALSE(check.Visible);
  EXPECT_EQ(VelGridSequenceColumn().Title, U("序号"));
  EXPECT_TRUE(VelGridSequenceColumn().FieldName.isEmpty());
}

TEST(DBGridColumns, SortMarkersFollowTheTextOfTheirIndex) {
  auto grid = Grid({{"a", "A", 0, true, false, smUpEh, 2}, {"b", "B", 0, true, false, smDownEh, 10}, {"c", "C"}});
  // The plan turns each marker round: b's smDownEh comes out as smUpEh and a's smUpEh as smDownEh.
  // c has no marker and is left out, so three definitions give two entries.
  const auto plan = VelGridSortPlan(*grid, VelGridOrderedColumns(*grid), {U("a"), U("b"), U("c")});
  ASSERT_EQ(plan.size(), 2);
  EXPECT_EQ(plan[0].FieldName, U("b"));  // "10" before "2"
  EXPECT_EQ(plan[0].Marker, smUpEh);     // 降序: the grid's descending marker
  EXPECT_EQ(plan[1].FieldName, U("a"));
  EXPECT_EQ(plan[1].Marker, smDownEh);   // 升序: the grid's ascending marker
  // A marked definition without a column is left out.
  EXPECT_EQ(VelGridSortPlan(*grid, VelGridOrderedColumns(*grid), {U("a")}).size(), 1);
}

TEST(DBGridColumns, OrdernoIsMarkedOnlyWhenTheGridMayNotSort) {
  const struct {
    bool allowSort;
    // The fields that really have a column in the grid, in lower case.
    QSet<QString> created;
    QString expected;
  } cases[] = {
      {false, {U("t_name"), U("t_orderno"), U("u_orderno")}, U("t_orderno")},
      {true, {U("t_name"), U("t_orderno"), U("u_orderno")}, QString()},
      {false, {U("t_name"), U("u_orderno")}, QString()},  // the first one has no column
  };
  for (const auto& c : cases) {
    // T_ORDERNO is in capitals on purpose: it must still match the created t_orderno. In the last
    // case it is the first orderno definition but has no column, and the search does not go on to
    // u_orderno.
    auto grid = Grid({{"t_name", "名称"}, {"T_ORDERNO", "序"}, {"u_orderno", "序2"}}, c.allowSort);
    const auto plan = VelGridSortPlan(*grid, VelGridOrderedColumns(*grid), c.created);
    EXPECT_EQ(plan.isEmpty() ? QString() : plan[0].FieldName.toLower(), c.expected);
    // smDownEh is the grid's ascending marker, so rows come in rising order number.
    if (!plan.isEmpty()) { EXPECT_EQ(plan[0].Marker, smDownEh); }
  }
}

TEST(DBGridColumns, FieldCheckNamesTheMissingShownFields) {
  auto grid = Grid({{"t_code", "编码"}, {"t_name", "名称"}, {"t_memo", "备注"}});
  const auto ordered = VelGridOrderedColumns(*grid);
  const QSet<QString> shown{U("t_code"), U("t_name")};  // t_memo's column is hidden
  // Field names are matched without regard to case, and t_memo is absent from the records yet not
  // reported, since its column is not shown.
  EXPECT_EQ(VelGridMissingFieldsText(ordered, shown, {U("T_CODE"), U("t_name")}), QString());
  EXPECT_EQ(VelGridMissingFieldsText(ordered, shown, {U("t_code")}), U("返回的记录集缺少字段：\r名称(t_name)"));
  // Each missing field adds a carriage return and "caption(field)", in the order of the
  // definitions, not of the set.
  EXPECT_EQ(VelGridMissingFieldsText(ordered, shown, {U("x")}), U("返回的记录集缺少字段：\r编码(t_code)\r名称(t_name)"));
  // A multi-column definition first: no check at all.
  auto multi = Grid({{"qty", "数量", 0, true, true}, {"t_code", "编码"}});
  // Both columns are shown and the records have no fields, so a check that ran would have to name
  // t_code.
  EXPECT_EQ(VelGridMissingFieldsText(VelGridOrderedColumns(*multi), {U("qty"), U("t_code")}, {}), QString());
}

TEST(DBGridColumns, ExpansionSpreadsGroupsOverTheSuffixes) {
  {
    auto grid = Grid({{"name", "名称"}, {"qty", "数量", 0, true, true}, {"selectcol", "选"}});
    // The multi-column definition becomes one column per suffix found after "qty_". QTY_02 matches
    // despite its capitals and takes the definition's spelling, and the repeated qty_01 adds
    // nothing. selectcol is dropped because of its name, not because its field is missing: other
    // definitions stay in the plan even when the field list is empty.
    const auto plan = VelGridExpansionPlan(VelGridOrderedColumns(*grid), {U("name"), U("qty_01"), U("QTY_02"), U("qty_01")});
    EXPECT_EQ(Names(plan), (QStringList{U("name"), U("qty_01"), U("qty_02")}));
    EXPECT_EQ(Names(plan, true), (QStringList{U("名称"), U("数量|01"), U("数量|02")}));
  }
  {
    auto grid = Grid({{"qty", "数量", 0, true, true}, {"amt", "金额", 0, true, true}, {"memo", "备注"}});
    // Neighbouring multi-column definitions are interleaved: all columns of suffix 01 first, then
    // those of 02. The title turns round as well, from "caption|suffix" to "suffix|caption", so
    // columns with the same suffix share the part before the bar.
    const auto plan = VelGridExpansionPlan(VelGridOrderedColumns(*grid), {U("qty_01"), U("amt_01"), U("qty_02"), U("amt_02"), U("memo")});
    EXPECT_EQ(Names(plan), (QStringList{U("qty_01"), U("amt_01"), U("qty_02"), U("amt_02"), U("memo")}));
    EXPECT_EQ(Names(plan, true), (QStringList{U("01|数量"), U("01|金额"), U("02|数量"), U("02|金额"), U("备注")}));
  }
  {
    auto grid = Grid({{"qty", "数量", 0, true, true}});
    // qtyx has no underscore after the name and is no suffix. Without any suffix the definition
    // keeps one column under its own name instead of vanishing.
    EXPECT_EQ(Names(VelGridExpansionPlan(VelGridOrderedColumns(*grid), {U("qtyx"), U("other")})), QStringList{U("qty")});
  }
}

TEST(DBGridColumns, CellPaintingOfSignedNumbersAndLinks) {
  // BlueWhenPositive stays off at first, so positive numbers in the table below keep the default
  // colour.
  TVelGridColumnInfo info;
  info.SetDataType(dtFloat);
  info.SetRedWhenNegative(true);
  info.SetHideWhenZero(true);
  // decimals pads the painted text: "2" with 3 decimals becomes "2.000". Currency pads to two
  // places even when 0 is passed. "￥-3.00" is no number because of its sign, so it counts as 0 and
  // is blanked, not painted red.
  const struct {
    const char* name;
    TVelFieldType type;
    int decimals;
    const char* text;
    const char* painted;
    TVelGridCellColor color;
  } cases[] = {
      {"negative red", TVelFieldType::ftFloat, 0, "-3", "-3", gccRed},
      {"zero blank", TVelFieldType::ftFloat, 2, "0.00", "", gccDefault},
      {"padded", TVelFieldType::ftFloat, 3, "2.5", "2.500", gccDefault},
      {"point added", TVelFieldType::ftFloat, 3, "2", "2.000", gccDefault},
      {"currency sign counts as 0", TVelFieldType::ftCurrency, 2, "￥-3.00", "", gccDefault},
      {"currency padded to 2", TVelFieldType::ftCurrency, 0, "4.5", "4.50", gccDefault},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TVelGridCellPaint p = VelGridCellPaint(&info, c.type, c.decimals, U(c.text));
    // Custom is expected even where neither text nor colour changes, as the column has sign
    // options set.
    EXPECT_TRUE(p.Custom);
    EXPECT_EQ(p.Text, U(c.painted));
    EXPECT_EQ(p.Color, c.color);
  }
  TVelGridColumnInfo plain;
  plain.SetDataType(dtString);
  // A text column without any option is left to the grid's normal painting; the link option alone
  // is enough to change that.
  EXPECT_FALSE(VelGridCellPaint(&plain, TVelFieldType::ftWideString, 0, U("x")).Custom);
  plain.SetIsHyperlink(true);
  const TVelGridCellPaint link = VelGridCellPaint(&plain, TVelFieldType::ftWideString, 0, U("x"));
  EXPECT_TRUE(link.Custom && link.Underline);
  EXPECT_EQ(link.Color, gccBlue);
  info.SetBlueWhenPositive(true);
  EXPECT_EQ(VelGridCellPaint(&info, TVelFieldType::ftFloat, 0, U("5")).Color, gccBlue);
}

// The sign of a cell's number is read from its text as toDouble reads it
// (no number: 0); plain decimal texts are read from their digits. Every
// text paints as the toDouble reading paints it, under every combination
// of blue, red and hidden.
TEST(DBGridColumns, CellSignsReadAsToDoubleReadsThem) {
  const char* const texts[] = {
      "0", "-0", "0.00", "-0.00", "00", "007", "-007.50", "3", "-3", "12.5", "-12.50", "0.001", "-0.0001",
      "1.", "-1.", ".5", "-.5", ".", "-", "--1", "+1", "+0", "1e3", "-1E-3", "1.2.3", "1,234.50", "-1,234",
      " 12 ", "\t-4\n", "  0  ", "", "   ", "nan", "NaN", "inf", "-inf", "infinity", "0x10", "12a", "a12",
      "￥-3.00", "￥0.00", "１２", "-１", "99999999999999999999999999999999", "-0000000000000000000000000000001",
      "100000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
      "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
      "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
      "0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
      "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
      "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001"};
  // The bits of options stand for blue (1), red (2) and hidden (4), so 0 to 7 covers every
  // combination; 5 is blue and hidden without red.
  for (int options = 0; options < 8; ++options) {
    TVelGridColumnInfo info;
    info.SetDataType(dtFloat);
    info.SetBlueWhenPositive(options & 1);
    info.SetRedWhenNegative(options & 2);
    info.SetHideWhenZero(options & 4);
    // With no sign option set, the link option gives this pass something to paint.
    if (!options) info.SetIsHyperlink(true);
    for (const char* t : texts) {
      const QString text = U(t);
      SCOPED_TRACE(std::to_string(options) + " \"" + t + "\"");
      bool ok = false;
      // The reference reading: "1,234.50" fails because of its comma and becomes 0, so it is
      // blanked when zeros are hidden. "-0.00" equals 0 and is never red. "nan" fails all three
      // comparisons and keeps its text and colour.
      double v = text.trimmed().toDouble(&ok);
      if (!ok) v = 0;
      TVelGridCellColor color = gccDefault;
      // Padding starts from the untrimmed text; the sign decides only the colour and whether the
      // text is blanked.
      QString painted = VelGridPadDecimals(text, TVelFieldType::ftFloat, 2);
      if (v > 0 && info.BlueWhenPositive()) color = gccBlue;
      else if (v == 0 && info.HideWhenZero()) painted.clear();
      else if (v < 0 && info.RedWhenNegative()) color = gccRed;
      // The link colour fills in only where the sign gave none, so it cannot hide a red or blue
      // number.
      if (info.IsHyperlink() && color == gccDefault) color = gccBlue;
      const TVelGridCellPaint p = VelGridCellPaint(&info, TVelFieldType::ftFloat, 2, text);
      EXPECT_EQ(p.Text, painted);
      EXPECT_EQ(p.Color, color);
    }
  }
}

TEST(DBGridColumns, FooterFormulaSeesSumsZerosAndTexts) {
  auto rows = TVelRecordset::Create();
  rows->AddField(U("qty"), TVelFieldType::ftInteger);
  rows->AddField(U("amt"), TVelFieldType::ftFloat);
  rows->AddField(U("name"), TVelFieldType::ftWideString, 20);
  rows->AppendRecord({2, 10.0, U("a")});
  rows->AppendRecord({3, 5.0, U("b")});
  TVelGridColumn qty, amt, name, seq;
  qty.FieldName = U("qty");
  qty.DataType = TVelFieldType::ftInteger;
  qty.Footer.ValueType = fvtSum;
  amt.FieldName = U("amt");
  amt.DataType = TVelFieldType::ftFloat;  // no footer
  name.FieldName = U("name");
  name.DataType = TVelFieldType::ftWideString;
  TVelParameters params;
  // Four columns give three parameters, because seq has no field name. qty has a sum footer and
  // yields 2 + 3 = 5. amt has no footer and yields 0, although its rows add up to 15. name is a
  // text and yields an empty one, so a formula finds a value for each named column.
  VelGridFooterFormulaParams({seq, qty, amt, name}, rows.get(), params);
  EXPECT_EQ(params.Count(), 3);
  EXPECT_EQ(params.GetValue(U("qty")).toDouble(), 5.0);
  EXPECT_EQ(params.GetValue(U("amt")).toDouble(), 0.0);
  EXPECT_EQ(params.GetValue(U("name")).toString(), QString());
}

// ---- saved format ---------------------------------------------------------

TEST(DBGridFormat, MergeChangesTheDefinitionsAsSaved) {
  auto grid = Grid({{"a", "A"}, {"b", "B"}, {"c", "C"}, {"h", "H", 0, false}});
  // Set beforehand to show that a saved column without an Alignment resets it to left.
  grid->Column(1)->SetAlignment(taRightJustify);
  TVelRowColorTransformers rules;
  // Matched columns are numbered from -100 upwards in the order of the text, below the indexes
  // Grid() gives. Missing attributes do not all act alike: Width keeps the old value, while
  // Caption, Alignment and Visible are reset.
  VelMergeGridFormat(U("<?xml version=\"1.0\" encoding=\"GB2312\"?><Grid>"
                       "<RowColorTransformers><R Express=\"qty\" Comparer=\"大于\" Value1=\"100\" Color=\"255\"/><R/></RowColorTransformers>"
                       "<Columns>"
                       "<Column Name=\"c\" Caption=\"丙\" Width=\"120\" Precision=\"4\" Alignment=\"居中\" Sort=\"降序\" SortIndex=\"1\" SumType=\"合计\" Visible=\"是\"/>"
                       "<Column Name=\"nothere\" Caption=\"x\" Visible=\"是\"/>"
                       "<Column Name=\"b\" Visible=\"是\"/>"
                       "<Column Name=\"a\" Caption=\"甲\"/>"
                       "<Column Name=\"h\" Caption=\"H\" Visible=\"是\"/>"
                       "</Columns></Grid>"),
                     *grid, rules);
  // The empty second element still makes a rule, with the window text colour as its default.
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0]->Express(), U("qty"));
  EXPECT_EQ(rules[0]->Color(), 255u);
  EXPECT_EQ(rules[1]->Color(), kVelClWindowText);
  const TVelGridColumnInfo* a = grid->FindColumn(U("a"));
  const TVelGridColumnInfo* b = grid->FindColumn(U("b"));
  const TVelGridColumnInfo* c = grid->FindColumn(U("c"));
  const TVelGridColumnInfo* h = grid->FindColumn(U("h"));
  EXPECT_EQ(c->Caption(), U("丙"));
  EXPECT_EQ(c->Width(), 120);
  EXPECT_EQ(c->Precision(), 4);
  EXPECT_EQ(c->Alignment(), taCenter);
  // Here 降序 gives smDownEh, since this is a definition; on a grid column the same word is smUpEh.
  EXPECT_EQ(c->SortMarker(), smDownEh);
  EXPECT_EQ(c->SortIndex(), 1);
  EXPECT_EQ(c->SumType(), fvtSum);
  EXPECT_EQ(c->Index(), -100);
  EXPECT_EQ(b->Index(), -99);  // the unknown name did not take an index
  EXPECT_EQ(b->Caption(), QString());  // no Caption: empty
  EXPECT_EQ(b->Alignment(), taLeftJustify);  // no Alignment: left
  EXPECT_EQ(b->Width(), 70);  // no Width: as it was
  EXPECT_EQ(b->SortIndex(), -1);
  EXPECT_TRUE(b->Visible());
  EXPECT_FALSE(a->Visible());  // no Visible: hidden
  EXPECT_EQ(a->Index(), -98);
  EXPECT_FALSE(h->Visible());  // hidden by the schema: stays hidden
  // The plan lists hidden columns too, so a and h keep their places.
  EXPECT_EQ(Names(VelGridExpansionPlan(VelGridOrderedColumns(*grid), {})), (QStringList{U("c"), U("b"), U("a"), U("h")}));
}

TEST(DBGridFormat, AMalformedTextRaisesAndChangesNothing) {
  auto grid = Grid({{"a", "A"}});
  TVelRowColorTransformers rules;
  // Both elements are left open, so the text is not well-formed XML. The caller can catch the
  // error and go on with the grid and rules it had.
  EXPECT_THROW(VelMergeGridFormat(U("<Grid><Columns>"), *grid, rules), EVelError);
  EXPECT_EQ(grid->Column(0)->Caption(), U("A"));
  EXPECT_TRUE(rules.empty());
}

TEST(DBGridFormat, TextHoldsRulesAndColumnsTabIndented) {
  TVelRowColorTransformers rules;
  rules.push_back(std::make_unique<TVelDBGridRowColorTransformer>());
  rules[0]->SetExpress(U("qty"));
  rules[0]->SetComparer(U("大于"));
  rules[0]->SetValue1(U("100"));
  rules[0]->SetColor(65535);
  TVelGridColumn a, b;
  a.FieldName = U("t_qty");
  a.Title = U("数量");
  a.Width = 80;
  a.DispPrecision = 2;
  a.Alignment = Qt::AlignRight;
  a.SortMarker = smDownEh;  // the grid's ascending
  a.Footer.ValueType = fvtSum;
  b.FieldName = U("t_name");
  b.Title = U("名称");
  b.Width = 100;
  b.Visible = false;
  // The number paired with each column is its sort index. t_qty's 1 is written as it is; t_name
  // has no marker, so its 0 is written as -1. The order of the list becomes the order in the text.
  const QString text = VelGridFormatText(rules, {{&a, 1}, {&b, 0}});
  // Compared character for character: attribute order, tabs and empty attributes all count.
  EXPECT_EQ(text, U("<?xml version=\"1.0\" encoding=\"GB18030\"?>\n"
                    "<Grid>\n"
                    "\t<RowColorTransformers>\n"
                    "\t\t<RowColorTransformer Express=\"qty\" Comparer=\"大于\" Value1=\"100\" Value2=\"\" Color=\"65535\"/>\n"
                    "\t</RowColorTransformers>\n"
                    "\t<Columns>\n"
                    "\t\t<Column Name=\"t_qty\" Caption=\"数量\" Width=\"80\" Precision=\"2\" Alignment=\"右对齐\" Sort=\"升序\" SortIndex=\"1\" SumType=\"合计\" Visible=\"是\"/>\n"
                    "\t\t<Column Name=\"t_name\" Caption=\"名称\" Width=\"100\" Precision=\"0\" Alignment=\"左对齐\" Sort=\"\" SortIndex=\"-1\" SumType=\"\" Visible=\"否\"/>\n"
                    "\t</Columns>\n"
                    "</Grid>\n"))
      << text.toStdString();
  // Read back: the same columns, in that order.
  auto grid = Grid({{"t_name", "N"}, {"t_qty", "Q"}});
  TVelRowColorTransformers back;
  VelMergeGridFormat(text, *grid, back);
  EXPECT_EQ(Names(VelGridExpansionPlan(VelGridOrderedColumns(*grid), {})), (QStringList{U("t_qty"), U("t_name")}));
  EXPECT_EQ(grid->FindColumn(U("t_qty"))->SortMarker(), smUpEh);  // 升序 as the schema says it
  EXPECT_FALSE(grid->FindColumn(U("t_name"))->Visible());
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0]->Color(), 65535u);
}

TEST(DBGridFormat, RulesCompareNumbersOrTexts) {
  auto rows = TVelRecordset::Create();
  rows->AddField(U("qty"), TVelFieldType::ftInteger);
  rows->AddField(U("code"), TVelFieldType::ftWideString, 20);
  rows->AppendRecord({150, U("9")});
  rows->AppendRecord({100, U("100")});
  rows->AppendRecord({-1, U("abc")});
  // expected[r] is the answer for row r. The field's type picks the comparison: qty compares as
  // numbers, where "abc" reads as 0 and so 150 and 100 pass but -1 does not; code compares as
  // text, where "9" is above "100" by its first character. An unknown or empty comparer or a
  // missing field matches no row and raises nothing.
  const struct {
    const char* name;
    const char* express;
    const char* comparer;
    const char* value;
    std::vector<bool> expected;
  } cases[] = {
      {"above 100", "qty", "大于", "100", {true, false, false}},
      {"at least 100", "qty", "大于等于", "100", {true, true, false}},
      {"equal", "qty", "等于", "100", {false, true, false}},
      {"below", "qty", "小于", "100", {false, false, true}},
      {"at most", "qty", "小于等于", "100", {false, true, true}},
      {"no number is 0", "qty", "大于", "abc", {true, true, false}},
      {"text 9 above text 100", "code", "大于", "100", {true, false, true}},
      {"texts ignore capitals", "code", "等于", "ABC", {false, false, true}},
      {"unknown comparer", "qty", "像", "1", {false, false, false}},
      {"missing field", "nothere", "大于", "1", {false, false, false}},
      {"empty comparer", "qty", "", "1", {false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TVelDBGridRowColorTransformer rule;
    rule.SetExpress(U(c.express));
    rule.SetComparer(U(c.comparer));
    rule.SetValue1(U(c.value));
    for (int r = 0; r < 3; ++r) EXPECT_EQ(rule.Satisfy(*rows, r), c.expected[size_t(r)]) << r;
  }
  // A rule changed after it was tested is tested as it stands now.
  TVelDBGridRowColorTransformer rule;
  rule.SetExpress(U("qty"));
  rule.SetComparer(U("大于"));
  rule.SetValue1(U("100"));
  // This first test matters: anything the rule keeps from it must be dropped when a setter is
  // called. Row 0 holds 150, which is above 100, not above 200, and below 200.
  EXPECT_TRUE(rule.Satisfy(*rows, 0));
  rule.SetValue1(U("200"));
  EXPECT_FALSE(rule.Satisfy(*rows, 0));
  rule.SetComparer(U("小于"));
  EXPECT_TRUE(rule.Satisfy(*rows, 0));
}

}  // namespace DBGridColumnsTest
