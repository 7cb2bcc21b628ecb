// The tree of rows that carry their level: where each row hangs, which
// fields are shown, the colours read from hexadecimal text, and the rows
// it cannot place or colour.
#include "statements/VelLevelTree.h"

#include <gtest/gtest.h>

#include "StatementTestSupport.h"

namespace {

// Rows with a name, optional colour fields and "__Level__" last.
TVelRecordsetPtr Rows(const QList<int>& Levels, const QStringList& ColourFields = {}, const QStringList& Colours = {}) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(SU("sName"), TVelFieldType::ftWideString, 20);
  for (const QString& f : ColourFields) rs->AddField(f, TVelFieldType::ftWideString, 20);
  rs->AddField(SU("__Level__"), TVelFieldType::ftInteger);
  for (int i = 0; i < Levels.size(); ++i) {
    QVariantList values{SU("r%1").arg(i)};
    for (int c = 0; c < ColourFields.size(); ++c) values << Colours.value(i * ColourFields.size() + c);
    values << Levels[i];
    rs->AppendRecord(values);
  }
  return rs;
}

// Each placed row as "name<parent name" ("<" alone under the root).
QStringList Shape(const TVelLevelTree& tree) {
  QStringList out;
  for (const TVelLevelTreeRow& row : tree.Rows)
    out << row.Cells.value(0) + SU("<") + (row.Parent < 0 ? QString() : tree.Rows[size_t(row.Parent)].Cells.value(0));
  return out;
}

}  // namespace

TEST(LevelTree, RowsHangUnderTheLastShallowerRow) {
  struct TCase {
    const char* name;
    QList<int> levels;
    QStringList shape;
    int unplaced;
  } cases[] = {
      {"1 2 2 3 1", {1, 2, 2, 3, 1}, {SU("r0<"), SU("r1<r0"), SU("r2<r0"), SU("r3<r2"), SU("r4<")}, 0},
      {"1 2 3 2 1", {1, 2, 3, 2, 1}, {SU("r0<"), SU("r1<r0"), SU("r2<r1"), SU("r3<r0"), SU("r4<")}, 0},
      // A jump deeper hangs under the nearest shallower row placed.
      {"1 then 3", {1, 3}, {SU("r0<"), SU("r1<r0")}, 0},
      {"3 first", {3, 1}, {SU("r0<"), SU("r1<")}, 0},
      // A shallower row clears the deeper slots: no row under a stale node.
      {"1 2 1 3", {1, 2, 1, 3}, {SU("r0<"), SU("r1<r0"), SU("r2<"), SU("r3<r2")}, 0},
      {"0 and 32 not placed", {0, 1, 32, 2}, {SU("r1<"), SU("r3<r1")}, 2},
      {"31 placed", {1, 31}, {SU("r0<"), SU("r1<r0")}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TVelLevelTree tree = VelBuildLevelTree(*Rows(c.levels));
    EXPECT_EQ(Shape(tree), c.shape);
    EXPECT_EQ(tree.Unplaced, c.unplaced);
    EXPECT_EQ(tree.Note().isEmpty(), c.unplaced == 0) << tree.Note().toStdString();
  }
}

TEST(LevelTree, ColoursAndShownFields) {
  // ForeColor and BackColor colour the row; "BackColor1" is a colour field
  // neither shown nor used; "__Level__" (the last field) is not shown.
  const TVelLevelTree tree = VelBuildLevelTree(*Rows({1, 2}, {SU("ForeColor"), SU("BackColor"), SU("BackColor1")},
                                                     {SU("000000FF"), SU("$00FF0000"), SU("0000FF00"), SU(""), SU(""), SU("")}));
  EXPECT_EQ(tree.DataFieldNames, QStringList{SU("sName")});
  EXPECT_EQ(tree.ColorFieldNames, (QStringList{SU("ForeColor"), SU("BackColor"), SU("BackColor1")}));
  ASSERT_EQ(tree.Rows.size(), 2u);
  EXPECT_EQ(tree.Rows[0].ForeColor, std::optional<TVelColor>(0x000000FF));  // red: $00BBGGRR
  EXPECT_EQ(tree.Rows[0].BackColor, std::optional<TVelColor>(0x00FF0000));  // blue
  EXPECT_FALSE(tree.Rows[1].ForeColor.has_value());  // empty text: window colours
  EXPECT_FALSE(tree.Rows[1].BackColor.has_value());
  EXPECT_EQ(tree.BadColours, 0);

  // No colour fields: window colours.
  const TVelLevelTree plain = VelBuildLevelTree(*Rows({1}));
  EXPECT_FALSE(plain.Rows[0].ForeColor.has_value());
  EXPECT_FALSE(plain.Rows[0].BackColor.has_value());
  EXPECT_TRUE(plain.ColorFieldNames.isEmpty());

  // Text that is no hexadecimal number: that row in window colours, the
  // rows after it still placed, and a note.
  const TVelLevelTree bad = VelBuildLevelTree(*Rows({1, 1}, {SU("ForeColor")}, {SU("red"), SU("00FF00")}));
  ASSERT_EQ(bad.Rows.size(), 2u);
  EXPECT_FALSE(bad.Rows[0].ForeColor.has_value());
  EXPECT_EQ(bad.Rows[1].ForeColor, std::optional<TVelColor>(0x0000FF00));
  EXPECT_EQ(bad.BadColours, 1);
  EXPECT_FALSE(bad.Note().isEmpty());
}

TEST(LevelTree, HexColourText) {
  EXPECT_EQ(VelHexColor(SU("00A00000")), std::optional<TVelColor>(0x00A00000));
  EXPECT_EQ(VelHexColor(SU(" $ff ")), std::optional<TVelColor>(0xFF));
  for (const char* text : {"", "$", "12G", "-1", "123456789"}) EXPECT_FALSE(VelHexColor(SU(text)).has_value()) << text;
}
