#include "base/VelVariant.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelGridDelegate.h"
#include "platform/ado/VelDataSource.h"
#include "VelGridPixels.h"
#include "VelTestDialogs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Rows (code, name, qty, price): code "C<n>", qty n, price n / 2.
TVelRecordsetPtr Items(int count, bool required = false) {
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("code"), TVelFieldType::ftWideString, 20, required);
  rs->AddField(QStringLiteral("name"), TVelFieldType::ftWideString, 40, required);
  rs->AddField(QStringLiteral("qty"), TVelFieldType::ftInteger);
  rs->AddField(QStringLiteral("price"), TVelFieldType::ftFloat);
  for (int i = 1; i <= count; ++i)
    rs->AppendRecord({QStringLiteral("C%1").arg(i), QStringLiteral("物品%1").arg(count + 1 - i), i, i / 2.0});
  rs->First();
  return rs;
}

TVelGridColumn Column(const QString& field, const QString& title, TVelFooterValueType footer = fvtNon) {
  TVelGridColumn c;
  c.FieldName = field;
  c.Title = title;
  c.Footer.ValueType = footer;
  return c;
}

// The grid with a check column, code, name, qty (summed), price (averaged).
QVector<TVelGridColumn> TickColumns() {
  QVector<TVelGridColumn> cols{Column(QStringLiteral("selectcol"), QStringLiteral("选择")), Column(QStringLiteral("code"), QStringLiteral("编码"), fvtCount),
                               Column(QStringLiteral("name"), QStringLiteral("名称")), Column(QStringLiteral("qty"), QStringLiteral("数量"), fvtSum),
                               Column(QStringLiteral("price"), QStringLiteral("单价"), fvtAvg)};
  cols[1].Footer.ValueType = fvtCount;
  cols[0].DataType = TVelFieldType::ftBoolean;
  cols[4].DispPrecision = 2;
  return cols;
}

QStringList Codes(const TVelRecordsetPtr& rs) {
  QStringList out;
  for (int v = 0; v < rs->RecordCount(); ++v) out << VelCellText(*rs, v, QStringLiteral("code"));
  return out;
}

QStringList ColumnTexts(TVelDBGridEh& grid, int column) {
  QStringList out;
  for (int r = 0; r < grid.Model()->rowCount(); ++r) out << grid.Model()->data(grid.Model()->index(r, column), Qt::DisplayRole).toString();
  return out;
}

void ClickTitle(TVelDBGridEh& grid, int column) {
  QHeaderView* header = grid.View()->horizontalHeader();
  const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void ClickRow(TVelDBGridEh& grid, int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const QRect r = grid.View()->visualRect(grid.Model()->index(row, column));
  QTest::mouseClick(grid.View()->viewport(), Qt::LeftButton, modifiers, r.center());
}

class DBGridsTest : public ::testing::Test {
protected:
  void SetUp() override {
    FGrid = std::make_unique<TVELDBGrids>();
    FGrid->resize(640, 400);
    FGrid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FGrid.get()));
  }
  TVelDialogRecorder FDialogs;
  std::unique_ptr<TVELDBGrids> FGrid;
};

}  // namespace

TEST(DBGridsText, SortTextOfMarkers) {
  QVector<TVelGridColumn> cols{Column("a", "A"), Column("b", "B"), Column(QString(), "unbound"), Column("c", "C")};
  const struct {
    QList<std::pair<int, TVelSortMarker>> marks;  // in marking order
    const char* text;
  } cases[] = {
      {{}, ""},
      {{{0, smDownEh}}, "a ASC "},
      {{{1, smUpEh}, {0, smDownEh}}, "b DESC , a ASC "},
      {{{2, smDownEh}, {3, smUpEh}}, "c DESC "},  // the unbound column adds nothing, not even ", "
      {{{0, smNoneEh}, {3, smDownEh}}, "c ASC "},
  };
  for (const auto& c : cases) {
    QVector<TVelGridColumn> marked = cols;
    QList<int> order;
    for (const auto& [column, marker] : c.marks) {
      marked[column].SortMarker = marker;
      order << column;
    }
    EXPECT_EQ(VelGridSortText(marked, order), QString::fromUtf8(c.text));
  }
  EXPECT_EQ(VelNextSortMarker(smNoneEh), smDownEh);
  EXPECT_EQ(VelNextSortMarker(smDownEh), smUpEh);
  EXPECT_EQ(VelNextSortMarker(smUpEh), smNoneEh);
}

TEST(DBGridsText, ExportColumnChoice) {
  QVector<TVelGridColumn> cols{Column("selectcol", "选"), Column("code", "编码"), Column("name", "名称"), Column("qty", "数量"),
                               Column(QString(), "无字段")};
  cols[2].Visible = false;
  EXPECT_EQ(VelGridExportColumns(cols, nullptr), (QList<int>{1, 3}));
  const QStringList listed{QStringLiteral("NAME"), QStringLiteral("selectcol"), QStringLiteral("qty")};
  EXPECT_EQ(VelGridExportColumns(cols, &listed), (QList<int>{2, 3}));  // hidden but listed; never the ticks
}

TEST(DBGridsText, NumberFormats) {
  const struct {
    double value;
    const char* format;
    int decimals;
    const char* text;
  } cases[] = {
      {1234567.891, "#,##0.00", -1, "1,234,567.89"}, {-1234.5, "#,##0.00;-#,##0.00", -1, "-1,234.50"}, {12.5, "", 0, "13"},
      {12.345, "", 2, "12.35"},                      {0.1 + 0.2, "", -1, "0.3"},                        {-0.001, "0.00", -1, "0.00"},
      {999.0, "0", -1, "999"},
  };
  for (const auto& c : cases) EXPECT_EQ(VelFormatGridNumber(c.value, QString::fromUtf8(c.format), c.decimals), QString::fromUtf8(c.text)) << c.value;
}

TEST_F(DBGridsTest, AttachKeepsTheRecordsetAndClearsRequired) {
  TVelRecordsetPtr rs = Items(3, true);
  FGrid->Set_RecordSet(VarFromRecordset(rs));
  EXPECT_EQ(FGrid->DataSet().get(), rs.get());  // the same object, not a copy
  EXPECT_EQ(VarToRecordset(FGrid->_RecordSet()).get(), rs.get());
  for (int f = 0; f < rs->FieldCount(); ++f) EXPECT_FALSE(rs->FieldDef(f).Required) << f;
  // Without columns of its own the grid shows one per field.
  EXPECT_EQ(FGrid->Model()->columnCount(), 4);
  EXPECT_EQ(FGrid->_RowCount(), 3);
  EXPECT_EQ(FGrid->_Row(), 1);
  EXPECT_FALSE(FGrid->_RowIsEmpty());
  // An empty value of a formerly required field posts.
  FGrid->SetFieldValue(QStringLiteral("name"), QVariant());
  EXPECT_TRUE(VarIsNull(FGrid->GetFieldValue(QStringLiteral("name"))));
  EXPECT_TRUE(VarIsEmpty(FGrid->GetFieldValue(QStringLiteral("nosuch"))));
  // _Row outside 1..count changes nothing.
  FGrid->Set_Row(2);
  for (const int bad : {0, -1, 4}) {
    FGrid->Set_Row(bad);
    EXPECT_EQ(FGrid->_Row(), 2) << bad;
  }
  EXPECT_EQ(FGrid->View()->currentIndex().row(), 1);
  // Detached, the grid shows nothing and the dataset stays.
  FGrid->Reset();
  EXPECT_EQ(FGrid->Model()->rowCount(), 0);
  EXPECT_TRUE(FGrid->_RowIsEmpty());
  EXPECT_EQ(rs->RecordCount(), 3);
  // An empty variant leaves the grid without a dataset.
  FGrid->Set_RecordSet(QVariant());
  EXPECT_EQ(FGrid->_RowCount(), 0);
  EXPECT_TRUE(VarIsEmpty(FGrid->GetFieldValue(QStringLiteral("code"))));
}

TEST_F(DBGridsTest, AppendCopiesMatchingFieldsWithTheFilterOff) {
  FGrid->SetColumns(TickColumns());
  FGrid->Set_RecordSet(VarFromRecordset(Items(4)));
  FGrid->Set_Filter(QStringLiteral("qty > 2"));
  FGrid->Set_Filtered(true);
  ASSERT_EQ(FGrid->_RowCount(), 2);
  auto extra = TVelRecordset::Create();
  extra->AddField(QStringLiteral("CODE"), TVelFieldType::ftWideString, 20);
  extra->AddField(QStringLiteral("remark"), TVelFieldType::ftWideString, 20);  // not in the grid
  extra->AddField(QStringLiteral("qty"), TVelFieldType::ftInteger);
  extra->AppendRecord({QStringLiteral("N1"), QStringLiteral("x"), 1});  // hidden by the filter once in
  extra->AppendRecord({QStringLiteral("N2"), QStringLiteral("y"), 9});
  FGrid->_AppendRecord(VarFromRecordset(extra));
  const TVelRecordsetPtr& rs = FGrid->DataSet();
  EXPECT_EQ(rs->Filter(), QStringLiteral("qty > 2"));  // on again afterwards
  EXPECT_EQ(Codes(rs), (QStringList{"C3", "C4", "N2"}));
  EXPECT_EQ(FGrid->Model()->rowCount(), 3);
  EXPECT_EQ(FGrid->FooterText(3), QStringLiteral("16"));  // 3 + 4 + 9 of the shown rows
  EXPECT_EQ(FGrid->FooterText(1), QStringLiteral("3"));
  FGrid->Set_Filtered(false);
  EXPECT_EQ(Codes(rs), (QStringList{"C1", "C2", "C3", "C4", "N1", "N2"}));
  rs->SetRecNo(5);
  EXPECT_TRUE(VarIsNull(rs->Value(QStringLiteral("name"))));   // missing fields stay empty
  EXPECT_TRUE(VarIsNull(rs->Value(QStringLiteral("price"))));
  EXPECT_TRUE(VarIsNull(rs->Value(QStringLiteral("selectcol"))));  // unticked
  EXPECT_EQ(FGrid->FooterText(3), QStringLiteral("20"));
  EXPECT_EQ(extra->RecNo(), 1);  // the source is back on its first row

  // An error in the middle (a value of the wrong kind) brings the filter
  // back too, and shows rows appended before it.
  FGrid->Set_Filtered(true);
  auto bad = TVelRecordset::Create();
  bad->AddField(QStringLiteral("code"), TVelFieldType::ftWideString, 20);
  bad->AddField(QStringLiteral("qty"), TVelFieldType::ftWideString, 20);
  bad->AppendRecord({QStringLiteral("B1"), QStringLiteral("7")});
  bad->AppendRecord({QStringLiteral("B2"), QStringLiteral("不是数")});
  EXPECT_THROW(FGrid->_AppendRecord(VarFromRecordset(bad)), EVelError);
  EXPECT_EQ(rs->Filter(), QStringLiteral("qty > 2"));
  EXPECT_EQ(Codes(rs), (QStringList{"C3", "C4", "N2", "B1"}));
  EXPECT_EQ(FGrid->Model()->rowCount(), 4);
  // Nothing to append: nothing happens.
  FGrid->_AppendRecord(QVariant());
  FGrid->_AppendRecord(VarNull());
  FGrid->_AppendRecord(VarFromRecordset(TVelRecordset::Create()));
  EXPECT_EQ(FGrid->_RowCount(), 4);
}

TEST_F(DBGridsTest, RecordOperationsAndFooters) {
  FGrid->SetColumns(TickColumns());
  FGrid->Set_RecordSet(VarFromRecordset(Items(3)));
  EXPECT_EQ(FGrid->FooterText(3), QStringLiteral("6"));
  EXPECT_EQ(FGrid->FooterText(4), QStringLiteral("1.00"));
  auto change = TVelRecordset::Create();
  change->AddField(QStringLiteral("qty"), TVelFieldType::ftInteger);
  change->AddField(QStringLiteral("other"), TVelFieldType::ftInteger);
  change->AppendRecord({10, 1});
  FGrid->_UpdateRecord(VarFromRecordset(change), 2);
  EXPECT_EQ(FGrid->GetFieldValue(QStringLiteral("qty")), QVariant(10));
  EXPECT_EQ(FGrid->FooterText(3), QStringLiteral("14"));
  EXPECT_EQ(ColumnTexts(*FGrid, 3), (QStringList{"1", "10", "3"}));
  FGrid->_DeleteRow(1);
  EXPECT_EQ(Codes(FGrid->DataSet()), (QStringList{"C2", "C3"}));
  EXPECT_EQ(FGrid->Model()->rowCount(), 2);
  EXPECT_EQ(FGrid->FooterText(3), QStringLiteral("13"));
  EXPECT_EQ(FGrid->FooterText(1), QStringLiteral("2"));
  FGrid->_Append();
  EXPECT_EQ(FGrid->Model()->rowCount(), 3);
  EXPECT_EQ(FGrid->_Row(), 3);
  FGrid->SetFieldValueByColNameCH(QStringLiteral("编码"), QStringLiteral("NEW"));
  FGrid->SetFieldValue(QStringLiteral("qty"), 5);
  EXPECT_EQ(ColumnTexts(*FGrid, 1), (QStringList{"C2", "C3", "NEW"}));
  EXPECT_EQ(FGrid->FooterText(3), QStringLiteral("18"));
  FGrid->_FirstRecord();
  EXPECT_EQ(FGrid->_Row(), 1);
  EXPECT_EQ(FGrid->View()->currentIndex().row(), 0);
  FGrid->_NextRecord();
  FGrid->_NextRecord();
  EXPECT_EQ(FGrid->_Row(), 3);
  FGrid->_PriorRecord();
  EXPECT_EQ(FGrid->GetFieldValue(QStringLiteral("code")), QVariant(QStringLiteral("C3")));
  FGrid->_LastRecord();
  EXPECT_EQ(FGrid->View()->currentIndex().row(), 2);
  FGrid->_DeleteRow(-1);  // the current row
  EXPECT_EQ(Codes(FGrid->DataSet()), (QStringList{"C2", "C3"}));
  FGrid->_DeleteRow(7);  // no such record: nothing
  EXPECT_EQ(FGrid->_RowCount(), 2);
  // Bulk: nothing reaches the view until the end, then it all shows.
  FGrid->Set_Refresh(false);
  FGrid->_Append();
  FGrid->_Append();
  EXPECT_EQ(FGrid->Model()->rowCount(), 2);
  FGrid->Set_Refresh(true);
  EXPECT_EQ(FGrid->Model()->rowCount(), 4);
  EXPECT_EQ(FGrid->FooterText(1), QStringLiteral("4"));
  FGrid->_ClearRows();
  EXPECT_EQ(FGrid->Model()->rowCount(), 0);
  EXPECT_EQ(FGrid->FooterText(3), QStringLiteral("0"));
  EXPECT_TRUE(VarIsEmpty(FGrid->GetFieldValue(QStringLiteral("code"))));
  // A new dataset from the columns: one field per named column.
  FGrid->CreateDataSet();
  EXPECT_EQ(FGrid->DataSet()->FieldNames(), (QStringList{"selectcol", "code", "name", "qty", "price"}));
}

TEST_F(DBGridsTest, TitleClicksSortWithSeveralMarkers) {
  FGrid->SetColumns(TickColumns());
  auto rs = Items(6);
  // Two groups of names so that a second key decides within them.
  for (int v = 0; v < 6; ++v) rs->SetCellValue(v, rs->FieldIndex(QStringLiteral("name")), v % 2 ? QStringLiteral("乙") : QStringLiteral("甲"));
  FGrid->Set_RecordSet(VarFromRecordset(rs));
  FGrid->SelectRows({1, 4});  // C2 and C5
  ClickTitle(*FGrid, 3);      // qty ascending
  ClickTitle(*FGrid, 3);      // qty descending
  EXPECT_EQ(rs->Sort(), QStringLiteral("qty DESC "));
  EXPECT_EQ(Codes(rs), (QStringList{"C6", "C5", "C4", "C3", "C2", "C1"}));
  ClickTitle(*FGrid, 2);  // name ascending; qty keeps its marker
  EXPECT_EQ(FGrid->Columns()[3].SortMarker, smUpEh);
  EXPECT_EQ(FGrid->Columns()[2].SortMarker, smDownEh);
  EXPECT_EQ(FGrid->SortIndex(2), 2);
  EXPECT_EQ(rs->Sort(), QStringLiteral("qty DESC , name ASC "));
  // The selection followed its rows.
  const QModelIndexList selected = FGrid->View()->selectionModel()->selectedRows();
  QStringList selectedCodes;
  for (const QModelIndex& i : selected) selectedCodes << FGrid->Model()->CellText(i.row(), 1);
  selectedCodes.sort();
  EXPECT_EQ(selectedCodes, (QStringList{"C2", "C5"}));
  const TVelRecordsetPtr picked = VarToRecordset(FGrid->_SelectedRecord());
  EXPECT_EQ(Codes(picked), (QStringList{"C2", "C5"}));  // in the order they were picked
  // A third click on qty takes its marker away; name alone sorts.
  ClickTitle(*FGrid, 3);
  EXPECT_EQ(rs->Sort(), QStringLiteral("name ASC "));
  EXPECT_EQ(Codes(rs), (QStringList{"C2", "C4", "C6", "C1", "C3", "C5"}));  // 乙 before 甲
  // With one marker at a time, a click clears the others.
  FGrid->SetMultiSortMarking(false);
  ClickTitle(*FGrid, 1);
  EXPECT_EQ(rs->Sort(), QStringLiteral("code ASC "));
  EXPECT_EQ(FGrid->Columns()[2].SortMarker, smNoneEh);
  // The markers stay with a new dataset of the same fields.
  auto next = Items(3);
  FGrid->Set_RecordSet(VarFromRecordset(next));
  EXPECT_EQ(next->Sort(), QStringLiteral("code ASC "));
  // Back to one column per field while markers are set.
  FGrid->SetColumns({});
  EXPECT_EQ(FGrid->Model()->columnCount(), 5);  // the fields, with the ticks added before
  // The title paints (markers and all) without trouble.
  QImage image(FGrid->size(), QImage::Format_ARGB32);
  FGrid->render(&image);
  EXPECT_TRUE(FDialogs.Texts().isEmpty());
}

TEST_F(DBGridsTest, TicksByTitleRowAndKey) {
  FGrid->SetColumns(TickColumns());
  auto rs = Items(5);  // no "selectcol": the check column brings one
  FGrid->Set_RecordSet(VarFromRecordset(rs));
  ASSERT_TRUE(rs->HasField(QStringLiteral("selectcol")));
  EXPECT_EQ(Codes(VarToRecordset(FGrid->_CheckedRecord())), QStringList());
  ClickTitle(*FGrid, 0);
  EXPECT_TRUE(FGrid->CheckFlag());
  EXPECT_EQ(Codes(VarToRecordset(FGrid->_CheckedRecord())).size(), 5);
  EXPECT_EQ(FGrid->Model()->data(FGrid->Model()->index(2, 0), Qt::CheckStateRole), QVariant(Qt::Checked));
  ClickTitle(*FGrid, 0);
  EXPECT_FALSE(FGrid->CheckFlag());
  EXPECT_EQ(Codes(VarToRecordset(FGrid->_CheckedRecord())).size(), 0);
  // A filtered grid ticks only the rows it shows.
  FGrid->Set_Filter(QStringLiteral("qty >= 4"));
  FGrid->Set_Filtered(true);
  ClickTitle(*FGrid, 0);
  FGrid->Set_Filtered(false);
  EXPECT_EQ(Codes(VarToRecordset(FGrid->_CheckedRecord())), (QStringList{"C4", "C5"}));
  // A click on a row's check cell, and Space on it, tick and untick it.
  ClickRow(*FGrid, 0, 0);
  EXPECT_EQ(Codes(VarToRecordset(FGrid->_CheckedRecord())), (QStringList{"C1", "C4", "C5"}));
  FGrid->View()->setFocus();
  FGrid->View()->setCurrentIndex(FGrid->Model()->index(3, 0));
  QTest::keyClick(FGrid->View(), Qt::Key_Space);
  EXPECT_EQ(Codes(VarToRecordset(FGrid->_CheckedRecord())), (QStringList{"C1", "C5"}));
  // The copy has the grid's fields, none required.
  const TVelRecordsetPtr copy = VarToRecordset(FGrid->_CheckedRecord());
  EXPECT_EQ(copy->FieldNames(), rs->FieldNames());

  // Without a check column and without the field: the empty copy.
  TVELDBGrids plain;
  plain.Set_RecordSet(VarFromRecordset(Items(2)));
  const TVelRecordsetPtr none = VarToRecordset(plain._CheckedRecord());
  EXPECT_EQ(none->RecordCount(), 0);
  EXPECT_EQ(none->FieldNames(), (QStringList{"code", "name", "qty", "price"}));
}

TEST_F(DBGridsTest, SelectionSurvivesSortAndFilter) {
  FGrid->SetColumns(TickColumns());
  auto rs = Items(8);
  FGrid->Set_RecordSet(VarFromRecordset(rs));
  ClickRow(*FGrid, 1, 2);
  ClickRow(*FGrid, 3, 2, Qt::ShiftModifier);  // C2..C4
  ClickRow(*FGrid, 6, 2, Qt::ControlModifier);  // and C7
  EXPECT_EQ(Codes(VarToRecordset(FGrid->_SelectedRecord())), (QStringList{"C2", "C3", "C4", "C7"}));
  FGrid->Set_Filter(QStringLiteral("qty <> 3"));
  FGrid->Set_Filtered(true);
  EXPECT_EQ(Codes(VarToRecordset(FGrid->_SelectedRecord())), (QStringList{"C2", "C4", "C7"}));
  EXPECT_EQ(FGrid->View()->selectionModel()->selectedRows().size(), 3);
  ClickTitle(*FGrid, 2);  // name: the reverse of code
  EXPECT_EQ(Codes(rs).first(), QStringLiteral("C8"));
  QStringList shown;
  for (const QModelIndex& i : FGrid->View()->selectionModel()->selectedRows()) shown << FGrid->Model()->CellText(i.row(), 1);
  shown.sort();
  EXPECT_EQ(shown, (QStringList{"C2", "C4", "C7"}));
  FGrid->Set_Filtered(false);
  EXPECT_EQ(Codes(VarToRecordset(FGrid->_SelectedRecord())), (QStringList{"C2", "C3", "C4", "C7"}));
  EXPECT_EQ(FGrid->View()->verticalHeader()->count(), 8);
  // A filter that does not parse: a clear message, nothing lost.
  FGrid->Set_Filtered(true);
  EXPECT_THROW(FGrid->Set_Filter(QStringLiteral("nosuch = 1")), EVelError);
  EXPECT_EQ(FGrid->_RowCount(), 7);
  EXPECT_EQ(FGrid->Model()->rowCount(), 7);
  EXPECT_EQ(FGrid->_Filter(), QStringLiteral("qty <> 3"));
}

TEST_F(DBGridsTest, FrozenColumnsStayWhileScrollingSideways) {
  QVector<TVelGridColumn> cols = TickColumns();
  for (int i = 0; i < 8; ++i) {
    TVelGridColumn c = Column(QStringLiteral("name"), QStringLiteral("宽|列%1").arg(i));
    c.Width = 150;
    cols << c;
  }
  FGrid->SetColumns(cols);
  FGrid->SetFrozenCols(2);
  FGrid->Set_RecordSet(VarFromRecordset(Items(50)));
  QTableView* frozen = FGrid->View()->FrozenView();
  ASSERT_TRUE(frozen->isVisible());
  EXPECT_EQ(FGrid->TitleLines(), 2);
  EXPECT_FALSE(frozen->isColumnHidden(0));
  EXPECT_FALSE(frozen->isColumnHidden(1));
  EXPECT_TRUE(frozen->isColumnHidden(2));
  const QRect before = frozen->geometry();
  EXPECT_EQ(before.width(), FGrid->View()->columnWidth(0) + FGrid->View()->columnWidth(1));
  QScrollBar* h = FGrid->View()->horizontalScrollBar();
  ASSERT_GT(h->maximum(), 0);
  h->setValue(h->maximum());
  QCoreApplication::processEvents();
  EXPECT_EQ(frozen->geometry(), before);
  EXPECT_EQ(frozen->horizontalScrollBar()->value(), 0);
  // The rows of both parts scroll together.
  FGrid->View()->verticalScrollBar()->setValue(20);
  EXPECT_EQ(frozen->verticalScrollBar()->value(), 20);
  // Both parts share the selection.
  ClickRow(*FGrid, 25, 3);
  EXPECT_TRUE(frozen->selectionModel()->isRowSelected(25, QModelIndex()));
  QImage image(FGrid->size(), QImage::Format_ARGB32);
  FGrid->render(&image);
  // A title on two lines of its own (a weekday over a day) is not clipped.
  cols.last().Title = QStringLiteral("宽|一\r\n01");
  FGrid->SetColumns(cols);
  EXPECT_EQ(FGrid->TitleLines(), 3);
}

// The grid's own painting (grid lines as rectangles, plain and elided text
// cells from laid-out texts) paints exactly the pixels the table view and
// the style paint: frozen columns, ticks, numbers, styled cells (colours, bold,
// underline, own text and alignment), a text that must be elided, a
// selected row and the current cell, texts elided in narrow columns,
// scrolled both ways.
TEST_F(DBGridsTest, OwnPaintingLooksLikeTheStyles) {
  QVector<TVelGridColumn> cols = TickColumns();
  TVelGridColumn narrow = Column(QStringLiteral("name"), QStringLiteral("窄"));
  narrow.Width = 30;
  TVelGridColumn narrowNumber = Column(QStringLiteral("qty"), QStringLiteral("号"));
  narrowNumber.Width = 22;
  narrowNumber.Alignment = Qt::AlignHCenter;
  TVelGridColumn wide = Column(QStringLiteral("code"), QStringLiteral("宽"));
  wide.Width = 400;
  cols << narrow << narrowNumber << wide;
  FGrid->SetColumns(cols);
  FGrid->SetFrozenCols(2);
  FGrid->SetCellStyleHook([](int row, int column, TVelCellStyle& style) {
    if (row % 7 == 3) style.Background = QColor(255, 255, 153);
    if (column == 3 && row % 5 == 1) style.Foreground = Qt::red;
    if (column == 2 && row % 4 == 2) style.Bold = true;
    if (column == 1 && row % 6 == 0) style.Underline = true;
    if (column == 4 && row % 3 == 0) {
      style.HasText = true;
      style.Text = QStringLiteral("—");
      style.Alignment = Qt::AlignHCenter;
    }
  });
  FGrid->Set_RecordSet(VarFromRecordset(Items(120)));
  FGrid->ToggleCheck(1);
  ClickRow(*FGrid, 2, 2);
  auto compare = [&](const std::string& where) { ExpectOwnPaintingLikeTheStyles(*FGrid, where); };
  for (const int row : {0, 57, 110}) {
    FGrid->View()->verticalScrollBar()->setValue(row);
    FGrid->View()->horizontalScrollBar()->setValue(row ? 40 : 0);
    QCoreApplication::processEvents();
    // Painted by the event loop just before: the render copies kept cells
    // and row numbers.
    compare("scrolled to row " + std::to_string(row));
    // What changes under kept pixels shows at once: a value, the
    // selection, the colours.
    FGrid->Set_Row(row + 3);
    FGrid->SetFieldValue(QStringLiteral("name"), QStringLiteral("改 %1").arg(row));
    ClickRow(*FGrid, row + 4, 2);
    FGrid->SetRowColors(QColor(0xF0, 0xE0, 0xD0), FGrid->palette().color(QPalette::Base));
    QCoreApplication::processEvents();
    compare("changed at row " + std::to_string(row));
    FGrid->SetRowColors(QColor(0xEB, 0xF2, 0xEB), FGrid->palette().color(QPalette::Base));
  }
}

TEST_F(DBGridsTest, AsciiTextsLookAsShaped) {
  // Texts the grid puts together from their characters' glyphs, among
  // them pairs a font kerns or joins, spaces, and texts that do not fit.
  const QStringList texts{QStringLiteral("AVAT Wa"), QStringLiteral("P.1-2"), QStringLiteral("To. LT"), QStringLiteral("office fl"),
                          QStringLiteral("  12"),    QStringLiteral("1 2  3"), QStringLiteral("x!(y)"), QStringLiteral("2026-01-31"),
                          QStringLiteral("-1,234.50"), QStringLiteral("tail "), QStringLiteral("{[<|>]}~"), QStringLiteral("WWWWWWWWWWWWWWWWWWWW"),
                          QStringLiteral("混合 AV 12"), QStringLiteral("résumé"),
                          // Texts going on with ASCII after other characters: the same start
                          // with different ends, a start of several faces, ends alone.
                          QStringLiteral("物料名称 12345"), QStringLiteral("物料名称 9"), QStringLiteral("物料名称 1 2"),
                          QStringLiteral("备注 07"), QStringLiteral("数量：12.5"), QStringLiteral("abc中文 12"), QStringLiteral("名称A1"),
                          QStringLiteral("物料名称 WWWWWWWWWW"), QStringLiteral("é1"), QStringLiteral("中文 Wa.")};
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("code"), TVelFieldType::ftWideString, 40);
  rs->AddField(QStringLiteral("name"), TVelFieldType::ftWideString, 40);
  rs->AddField(QStringLiteral("qty"), TVelFieldType::ftWideString, 40);
  for (qsizetype i = 0; i < texts.size(); ++i) rs->AppendRecord({texts[i], texts[(i + 5) % texts.size()], texts[(i + 9) % texts.size()]});
  rs->First();
  QVector<TVelGridColumn> cols{Column(QStringLiteral("code"), QStringLiteral("左")), Column(QStringLiteral("name"), QStringLiteral("右")),
                               Column(QStringLiteral("qty"), QStringLiteral("中"))};
  cols[0].Width = 150;
  cols[1].Width = 95;
  cols[1].Alignment = Qt::AlignRight;
  cols[2].Width = 81;
  cols[2].Alignment = Qt::AlignHCenter;
  FGrid->SetColumns(cols);
  FGrid->Set_RecordSet(VarFromRecordset(rs));
  QCoreApplication::processEvents();
  ExpectOwnPaintingLikeTheStyles(*FGrid, "laid out");
  QFont bold = FGrid->font();
  bold.setBold(true);
  FGrid->setFont(bold);
  QCoreApplication::processEvents();
  ExpectOwnPaintingLikeTheStyles(*FGrid, "bold");
  // The same glyphs with other pens over other colours: a selected row, a
  // coloured one.
  FGrid->SetCellStyleHook([](int row, int, TVelCellStyle& style) {
    if (row % 3 == 1) style.Background = QColor(255, 255, 153);
    if (row % 4 == 2) style.Foreground = Qt::red;
  });
  ClickRow(*FGrid, 4, 1);
  FGrid->View()->viewport()->update();
  QCoreApplication::processEvents();
  ExpectOwnPaintingLikeTheStyles(*FGrid, "selected and coloured");
}

TEST(DBGridsText, TextsElidedFromGlyphsAsTheFontElidesThem) {
  // Row numbers as a narrow column shows them (every one from two digits,
  // then samples up to six) and other ASCII texts, in several fonts and rooms:
  // elided from the learnt glyphs, each exactly as the font elides it.
  QStringList texts{QStringLiteral("AVAT Wa"), QStringLiteral("P.1-2"), QStringLiteral("office fl"), QStringLiteral("WWWWWW"),
                    QStringLiteral("iiiiiiiiii"), QStringLiteral("x!(y)"), QStringLiteral("-1,234.50"), QStringLiteral("2026-01-31"),
                    QStringLiteral("1 2  3"), QStringLiteral("W."), QStringLiteral("1i"), QStringLiteral("7")};
  const qsizetype others = texts.size();
  for (int n = 10; n <= 1200; ++n) texts << QString::number(n);
  for (int n = 9973; n <= 200000; n += 397) texts << QString::number(n);
  QFont bold = QApplication::font();
  bold.setBold(true);
  QFont large = QApplication::font();
  large.setPointSizeF(large.pointSizeF() * 1.7);
  const QFont fonts[] = {QApplication::font(), bold, large, QFont(QStringLiteral("WenQuanYi Zen Hei"), 9),
                         QFont(QStringLiteral("DejaVu Sans Mono"), 10), QFont(QStringLiteral("DejaVu Serif"), 11)};
  int fast = 0, numbersFast = 0;
  for (const QFont& font : fonts) {
    // Rooms around a few digits and the ellipsis too (where the width
    // reached meets the room left exactly, in fonts of whole advances).
    const QFontMetricsF exact(font);
    QList<int> rooms{3, 9, 14, 20, 26, 33, 60};
    for (int digits = 1; digits <= 4; ++digits) {
      const int room = qRound(exact.horizontalAdvance(QString(digits, u'0')) + exact.horizontalAdvance(QChar(0x2026)));
      for (const int near : {room - 1, room, room + 1})
        if (!rooms.contains(near)) rooms << near;
    }
    const QFontMetrics metrics(font);
    for (const int room : rooms) {
      for (qsizetype i = 0; i < texts.size(); ++i) {
        QString out;
        if (!TVelGridDelegate::ElideFromGlyphs(texts[i], font, room, out)) continue;
        ++fast;
        numbersFast += i >= others && room == 26;
        ASSERT_EQ(out, metrics.elidedText(texts[i], Qt::ElideRight, room))
            << texts[i].toStdString() << " in " << font.toString().toStdString() << ", room " << room;
      }
    }
  }
  // Row numbers of two digits and more are elided so in every font here.
  EXPECT_EQ(numbersFast, int(std::size(fonts) * (texts.size() - others)));
  EXPECT_GT(fast, numbersFast);
}

TEST_F(DBGridsTest, NarrowColumnsOfNumbersLookAsTheStylesPaintThem) {
  // Numbers in a narrow column (as row numbers are shown): elided,
  // shared by the numbers that elide alike, and changing under the
  // pixels kept for them.
  struct Case {
    int Width;
    Qt::Alignment Alignment;
    int First;  // the number of the first row
    bool Bold;
    Qt::TextElideMode Mode;
  };
  const Case cases[] = {
      {30, Qt::AlignHCenter, 1, false, Qt::ElideRight},      {30, Qt::AlignHCenter, 99901, false, Qt::ElideRight},
      {30, Qt::AlignHCenter, 123456, true, Qt::ElideRight},  {22, Qt::AlignRight, 99901, false, Qt::ElideRight},
      {41, Qt::AlignLeft, 99901, false, Qt::ElideRight},      {14, Qt::AlignHCenter, 5, false, Qt::ElideRight},
      {30, Qt::AlignHCenter, 99901, false, Qt::ElideMiddle}, {30, Qt::AlignHCenter, 99901, false, Qt::ElideLeft},
  };
  int first = 1;
  Qt::Alignment alignment = Qt::AlignHCenter;
  FGrid->SetCellStyleHook([&](int row, int column, TVelCellStyle& style) {
    if (row % 5 == 2) style.Background = QColor(255, 255, 153);
    if (column != 1) return;
    style.HasText = true;
    style.Text = QString::number(first + row);
    style.Alignment = alignment;
  });
  const QFont plain = FGrid->font();
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.Width) + " px from " + std::to_string(c.First) + ", mode " + std::to_string(int(c.Mode));
    first = c.First;
    alignment = c.Alignment;
    QFont font = plain;
    font.setBold(c.Bold);
    FGrid->setFont(font);
    FGrid->View()->setTextElideMode(c.Mode);
    QVector<TVelGridColumn> cols{Column(QStringLiteral("code"), QStringLiteral("编码")), Column(QStringLiteral("qty"), QStringLiteral("号"))};
    cols[1].Width = c.Width;
    FGrid->SetColumns(cols);
    FGrid->Set_RecordSet(VarFromRecordset(Items(300)));
    for (const int row : {0, 150, 280}) {
      FGrid->View()->verticalScrollBar()->setValue(row);
      QCoreApplication::processEvents();
      ExpectOwnPaintingLikeTheStyles(*FGrid, name + ", row " + std::to_string(row));
    }
    // Other numbers, a selected row, then a wider column: painted anew.
    first += 7;
    ClickRow(*FGrid, 283, 0);
    FGrid->View()->viewport()->update();
    QCoreApplication::processEvents();
    ExpectOwnPaintingLikeTheStyles(*FGrid, name + ", other numbers");
    FGrid->View()->setColumnWidth(1, c.Width + 9);
    QCoreApplication::processEvents();
    ExpectOwnPaintingLikeTheStyles(*FGrid, name + ", wider");
  }
  FGrid->setFont(plain);
}

TEST_F(DBGridsTest, RowNumbersInEachAlignmentWidthAndFontLookAsTheStylesPaintThem) {
  // The row header's numbers, set from their digits' glyphs: placed as the
  // style places its label in each alignment, clipped or elided in a
  // narrow header, in the header's own font (a larger one, a bold one),
  // and painted anew after a scroll.
  struct Case {
    Qt::Alignment Alignment;
    int Width;  // of the row header; 0: as it sizes itself
    int PointSize;  // 0: the grid's
    bool Bold;
  };
  const Case cases[] = {
      {Qt::AlignLeft | Qt::AlignVCenter, 0, 0, false},    {Qt::AlignCenter, 0, 0, false},
      {Qt::AlignRight | Qt::AlignVCenter, 0, 0, false},   {Qt::AlignRight | Qt::AlignBottom, 0, 0, false},
      {Qt::AlignLeft | Qt::AlignTop, 0, 0, false},        {Qt::AlignCenter, 14, 0, false},
      {Qt::AlignRight | Qt::AlignVCenter, 9, 0, false},   {Qt::AlignCenter, 0, 13, false},
      {Qt::AlignLeft | Qt::AlignVCenter, 0, 0, true},     {Qt::AlignCenter, 60, 11, true},
  };
  FGrid->SetColumns({Column(QStringLiteral("code"), QStringLiteral("编码")), Column(QStringLiteral("qty"), QStringLiteral("号"))});
  FGrid->Set_RecordSet(VarFromRecordset(Items(1200)));
  QHeaderView* header = FGrid->View()->verticalHeader();
  const QFont plain = header->font();
  for (const Case& c : cases) {
    const std::string name = "alignment " + std::to_string(int(c.Alignment)) + ", width " + std::to_string(c.Width) +
                             ", size " + std::to_string(c.PointSize) + (c.Bold ? ", bold" : "");
    QFont font = plain;
    if (c.PointSize) font.setPointSize(c.PointSize);
    font.setBold(c.Bold);
    header->setFont(font);
    header->setDefaultAlignment(c.Alignment);
    header->setMinimumWidth(c.Width);
    header->setMaximumWidth(c.Width ? c.Width : QWIDGETSIZE_MAX);
    for (const int row : {0, 95, 1150}) {
      FGrid->View()->verticalScrollBar()->setValue(row);
      QCoreApplication::processEvents();
      ExpectOwnPaintingLikeTheStyles(*FGrid, name + ", row " + std::to_string(row));
    }
  }
  header->setFont(plain);
}

// Titles and the footer are kept as pixels while they look the same: each
// change to what they show is painted at once, as the style paints it.
TEST_F(DBGridsTest, KeptTitlesAndFooterFollowTheirChanges) {
  QVector<TVelGridColumn> cols = TickColumns();
  cols[3].SortMarker = smDownEh;
  cols[1].Footer.Alignment = Qt::AlignLeft;
  TVelGridColumn wide = Column(QStringLiteral("name"), QStringLiteral("宽"), fvtCount);
  wide.Width = 400;
  cols << wide;
  FGrid->SetColumns(cols);
  FGrid->Set_RecordSet(VarFromRecordset(Items(60)));
  const struct {
    const char* what;
    std::function<void(TVELDBGrids&)> change;
  } cases[] = {
      {"a summed value", [](TVELDBGrids& g) { g.SetFieldValue(QStringLiteral("qty"), 1000); }},
      {"a title", [](TVELDBGrids& g) {
         g.Columns()[2].Title = QStringLiteral("名称（改）");
         g.ColumnsChanged();
       }},
      {"a title's colour and alignment", [](TVELDBGrids& g) {
         g.Columns()[2].TitleColor = 0x0000FF;
         g.Columns()[2].TitleAlignment = Qt::AlignRight;
         g.ColumnsChanged();
       }},
      {"a marker turned", [](TVELDBGrids& g) { g.TitleBtnClick(3); }},
      {"a second marker (numbered)", [](TVELDBGrids& g) { g.TitleBtnClick(4); }},
      {"the markers' order", [](TVELDBGrids& g) {
         g.SetSortMarker(3, smNoneEh);
         g.SetSortMarker(3, smDownEh);
         g.ApplySortMarkers();
       }},
      {"the footer's colour", [](TVELDBGrids& g) { g.SetFooterColor(QColor(0xF0, 0xD0, 0xA0)); }},
      {"a footer's alignment", [](TVELDBGrids& g) {
         g.Columns()[1].Footer.Alignment = Qt::AlignRight;
         g.ColumnsChanged();
       }},
      {"a column's width", [](TVELDBGrids& g) { g.View()->setColumnWidth(2, 61); }},
      {"scrolled sideways", [](TVELDBGrids& g) { g.View()->horizontalScrollBar()->setValue(37); }},
      {"frozen columns", [](TVELDBGrids& g) { g.SetFrozenCols(2); }},
      {"a column hidden", [](TVELDBGrids& g) {
         g.Columns()[4].Visible = false;
         g.ColumnsChanged();
       }},
      {"the palette", [](TVELDBGrids& g) {
         QPalette pal = g.palette();
         pal.setColor(QPalette::Button, QColor(0xE0, 0xE8, 0xF8));
         pal.setColor(QPalette::Text, QColor(0x20, 0x40, 0x80));
         pal.setColor(QPalette::Mid, QColor(0x80, 0x30, 0x30));
         pal.setColor(QPalette::Window, QColor(0xD8, 0xE0, 0xC8));
         g.setPalette(pal);
       }},
      {"the font", [](TVELDBGrids& g) {
         QFont bold = g.font();
         bold.setBold(true);
         g.setFont(bold);
       }},
      {"no rows", [](TVELDBGrids& g) { g._ClearRows(); }},
  };
  for (const auto& c : cases) {
    // Painted (and kept) before the change, then compared after it.
    QImage before(FGrid->size(), QImage::Format_ARGB32_Premultiplied);
    FGrid->render(&before);
    c.change(*FGrid);
    QCoreApplication::processEvents();
    ExpectOwnPaintingLikeTheStyles(*FGrid, c.what);
    // The render right after the event loop's paint copies what it kept.
    FGrid->update();
    QCoreApplication::processEvents();
    ExpectOwnPaintingLikeTheStyles(*FGrid, std::string(c.what) + ", painted again");
  }
}

// Dates shown as the "yyyy-MM-dd" format writes them, in date and in
// date-and-time columns (a time of midnight shows the date only).
TEST(DBGridsText, DatesAsTheFormatWritesThem) {
  const QDate dates[] = {QDate(2026, 1, 1),  QDate(2026, 12, 31), QDate(1000, 1, 1), QDate(9999, 12, 31), QDate(999, 5, 6),
                         QDate(1, 2, 3),     QDate(-44, 3, 15),   QDate(10000, 1, 1), QDate(1970, 7, 9),  QDate()};
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("day"), TVelFieldType::ftDate);
  rs->AddField(QStringLiteral("at"), TVelFieldType::ftDateTime);
  for (const QDate& d : dates) rs->AppendRecord({d, QDateTime(d, QTime(0, 0))});
  rs->First();
  TVELDBGrids grid;
  grid.Set_RecordSet(VarFromRecordset(rs));
  ASSERT_EQ(grid.Model()->rowCount(), int(std::size(dates)));
  for (int r = 0; r < int(std::size(dates)); ++r) {
    const QVariant day = rs->ValueAt(r, 0), at = rs->ValueAt(r, 1);
    const QString expected = day.isNull() ? QString() : day.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(grid.Model()->CellText(r, 0), expected) << r;
    EXPECT_EQ(grid.Model()->CellText(r, 1), at.isNull() ? QString() : at.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"))) << r;
  }
}

TEST_F(DBGridsTest, ErrorsOfHandlersAreShownNotThrown) {
  FGrid->SetColumns(TickColumns());
  FGrid->Set_RecordSet(VarFromRecordset(Items(3)));
  FGrid->SetOnTitleBtnClick([](int) { throw EVelError(QStringLiteral("不能排序")); });
  ClickTitle(*FGrid, 1);
  EXPECT_EQ(FDialogs.Texts(), QStringList{QStringLiteral("不能排序")});
}

TEST_F(DBGridsTest, DataSourceFollowsTheCurrentRow) {
  FGrid->Set_RecordSet(VarFromRecordset(Items(4)));
  TVelDataSource* source = FGrid->DataSource();
  EXPECT_EQ(source->DataSet().get(), FGrid->DataSet().get());
  int moves = 0;
  QObject::connect(source, &TVelDataSource::CurrentRowChanged, [&](int) { ++moves; });
  ClickRow(*FGrid, 2, 1);
  EXPECT_EQ(source->CurrentRow(), 2);
  EXPECT_EQ(source->FieldValue(QStringLiteral("code")), QVariant(QStringLiteral("C3")));
  EXPECT_GE(moves, 1);
  int changed = 0;
  QObject::connect(source, &TVelDataSource::FieldChanged, [&](int row, int) {
    EXPECT_EQ(row, 2);
    ++changed;
  });
  source->SetFieldValue(QStringLiteral("name"), QStringLiteral("改过"));
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(FGrid->GetFieldValue(QStringLiteral("name")), QVariant(QStringLiteral("改过")));
  EXPECT_THROW(source->SetFieldValue(QStringLiteral("qty"), QStringLiteral("x")), EVelConvertError);
  EXPECT_EQ(FGrid->DataSet()->State(), TVelDataSetState::dsBrowse);
  // Disabled, the source is silent; enabling tells once.
  int resets = 0;
  QObject::connect(source, &TVelDataSource::DataSetChanged, [&] { ++resets; });
  source->DisableControls();
  source->NotifyDataChanged();
  source->NotifyDataChanged();
  EXPECT_EQ(resets, 0);
  source->EnableControls();
  EXPECT_EQ(resets, 1);
}
