// Editing in the record grid's cells, pick lists, the export to a
// spreadsheet and the print of the rows.
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelGridEditors.h"
#include "platform/report/widgets/VelRptPreview.h"
#include "VelTestDialogs.h"
#include "VelTestSheet.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QDir>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QValidator>
#include <gtest/gtest.h>

namespace {

// code, name (10 chars), qty, price, due (date), done (yes/no), kind (a key).
TVelRecordsetPtr Orders() {
  // The Null date of A2 and the Null kind of A3 are there for the tests of blank cells. The
  // quantities 3, 5 and 7 differ, so that sorting and filtering have one possible result.
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("code"), TVelFieldType::ftWideString, 20, true);
  rs->AddField(QStringLiteral("name"), TVelFieldType::ftWideString, 10);
  rs->AddField(QStringLiteral("qty"), TVelFieldType::ftInteger);
  rs->AddField(QStringLiteral("price"), TVelFieldType::ftFloat);
  rs->AddField(QStringLiteral("due"), TVelFieldType::ftDate);
  rs->AddField(QStringLiteral("done"), TVelFieldType::ftBoolean);
  rs->AddField(QStringLiteral("kind"), TVelFieldType::ftWideString, 4);
  rs->AppendRecord({QStringLiteral("A1"), QStringLiteral("螺丝"), 3, 0.5, QDate(2026, 12, 1), false, QStringLiteral("K1")});
  rs->AppendRecord({QStringLiteral("A2"), QStringLiteral("螺母"), 5, 0.25, QVariant(), true, QStringLiteral("K2")});
  rs->AppendRecord({QStringLiteral("A3"), QStringLiteral("垫片"), 7, 0.1, QDate(2026, 12, 3), false, QVariant()});
  // Puts the cursor back on the first row after the appends.
  rs->First();
  return rs;
}

TVelGridColumn Col(const QString& field, const QString& title) {
  TVelGridColumn c;
  c.FieldName = field;
  c.Title = title;
  return c;
}

// The names are positions in OrderColumns and must keep its order. The last two have no field in
// Orders.
enum { cCode, cName, cQty, cPrice, cDue, cDone, cKind, cTick, cNoField };

// The part of a title before the bar is shared: 件数 and 单价 both stand below 数量, which the export
// writes as one merged cell.
QVector<TVelGridColumn> OrderColumns() {
  QVector<TVelGridColumn> cols{Col("code", "编码"), Col("name", "名称"), Col("qty", "数量|件数"), Col("price", "数量|单价"),
                               Col("due", "交期"),  Col("done", "完成"), Col("kind", "类别"),      Col("selectcol", "选"),
                               Col(QString(), "空列")};
  cols[cCode].ReadOnly = true;
  // Precision limits what can be typed, so the price editor takes 1.25 and refuses 1.255.
  cols[cPrice].Precision = 2;
  cols[cPrice].DispPrecision = 2;
  cols[cQty].Footer.ValueType = fvtSum;
  // Texts and keys belong together by position: a row holding K1 shows 零件, and choosing 成品 stores
  // K2. Both lists need the same order.
  cols[cKind].PickList = QStringList{QStringLiteral("零件"), QStringLiteral("成品")};
  cols[cKind].KeyList = QStringList{QStringLiteral("K1"), QStringLiteral("K2")};
  cols[cKind].LimitToList = true;
  // The recordset has no field of this name from which a type could be taken, so the column states
  // its own.
  cols[cTick].DataType = TVelFieldType::ftBoolean;
  return cols;
}

// The open cell editor of a view (the viewport's child the delegate made).
QWidget* OpenEditor(QTableView* view) {
  // The property marks the editors made by the delegate. The visibility test is needed because a
  // view hides a closed editor and deletes it later, so it can still be among the children.
  // Looking at direct children keeps out the line edit inside a combo box.
  for (QWidget* w : view->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->property("velEditorKind").isValid() && w->isVisible()) return w;
  return nullptr;
}

// A key on an editor; the view commits an editor's Enter a moment later.
void Press(QWidget* editor, Qt::Key key) {
  QTest::keyClick(editor, key);
  QCoreApplication::processEvents();
}

class GridEditingTest : public ::testing::Test {
protected:
  void SetUp() override {
    FGrid = std::make_unique<TVELDBGrids>();
    FGrid->setWindowTitle(QStringLiteral("订单"));
    FGrid->resize(900, 400);
    // The columns are set before the rows, and the window is shown last. Key presses, focus and
    // cell rectangles in the tests depend on a window that is really exposed, hence the wait.
    FGrid->SetColumns(OrderColumns());
    FRows = Orders();
    FGrid->Set_RecordSet(VarFromRecordset(FRows));
    FGrid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FGrid.get()));
  }

  // Makes (row, column) current and opens its editor as F2 does.
  QWidget* Edit(int row, int column) {
    // The row is the one shown, so after sorting it is no longer the row order of Orders. When the
    // cell does not take an edit, F2 opens nothing and the result is null, which some tests
    // expect.
    QTableView* view = FGrid->View();
    view->setFocus();
    view->setCurrentIndex(FGrid->Model()->index(row, column));
    QTest::keyClick(view, Qt::Key_F2);
    return OpenEditor(view);
  }

  // Reads the recordset and not the model, so a pick list column gives its stored key here and its
  // text through the model.
  QVariant Value(int row, const char* field) { return FRows->ValueAt(row, FRows->FieldIndex(QString::fromUtf8(field))); }

  TVelDialogRecorder FDialogs;
  std::unique_ptr<TVELDBGrids> FGrid;
  // The grid works on this very recordset, so the tests can read a posted edit from it directly.
  TVelRecordsetPtr FRows;
};

}  // namespace

TEST(GridEditValues, TextsBecomeValuesOfTheField) {
  using T = TVelFieldType;
  // The limits are those of the types: 3000000000 is above 2147483647 and fails as an integer but
  // fits a large one, and 40000 is above 32767. Numbers are trimmed while texts keep their spaces,
  // and a BCD stays text so that the last zero of 12.340 is not lost.
  const struct {
    T type;
    const char* text;
    QVariant value;  // invalid: refused
  } cases[] = {
      {T::ftInteger, "12", 12},
      {T::ftInteger, " -7 ", -7},
      {T::ftInteger, "3000000000", QVariant()},
      {T::ftSmallint, "40000", QVariant()},
      {T::ftLargeint, "3000000000", qint64(3000000000LL)},
      {T::ftFloat, "2.5", 2.5},
      {T::ftFloat, "2,5", QVariant()},
      {T::ftCurrency, "-0.125", -0.125},
      {T::ftBCD, "12.340", QStringLiteral("12.340")},
      {T::ftDate, "2026-12-13", QDate(2026, 12, 13)},
      {T::ftDate, "2026-13-01", QVariant()},
      {T::ftDateTime, "2026-12-13 08:30:05", QDateTime(QDate(2026, 12, 13), QTime(8, 30, 5))},
      {T::ftDateTime, "2026-12-13", QDateTime(QDate(2026, 12, 13), QTime(0, 0))},
      {T::ftTime, "08:30", QTime(8, 30)},
      {T::ftTime, "25:00", QVariant()},
      {T::ftWideString, " 留空格 ", QStringLiteral(" 留空格 ")},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    // An invalid value in the table stands for an expected error. It is not the same as Null,
    // which an empty text gives without any error.
    if (!c.value.isValid()) {
      EXPECT_THROW(TVelGridEditDelegate::ValueFromText(text, c.type), EVelError) << c.text;
      continue;
    }
    EXPECT_EQ(TVelGridEditDelegate::ValueFromText(text, c.type), c.value) << c.text;
  }
  for (const T t : {T::ftInteger, T::ftFloat, T::ftDate, T::ftWideString})
    EXPECT_TRUE(VarIsNull(TVelGridEditDelegate::ValueFromText(QString(), t))) << "an emptied cell is Null";
  EXPECT_TRUE(VarIsNull(TVelGridEditDelegate::ValueFromText(QStringLiteral(" "), T::ftInteger)));
}

TEST_F(GridEditingTest, EditingIsOffUntilSwitchedOnAndFollowsReadOnly) {
  TVelGridModel* model = FGrid->Model();
  EXPECT_FALSE(model->flags(model->index(0, cName)) & Qt::ItemIsEditable);
  EXPECT_EQ(Edit(0, cName), nullptr);
  // Setting a value from code is refused as well, so the switch does not merely keep the editors
  // shut.
  EXPECT_THROW(FGrid->SetCellValue(0, cName, QStringLiteral("x")), EVelError);

  FGrid->SetEditing(true);
  for (int c = 0; c < int(OrderColumns().size()); ++c) {
    // The code column is read-only by its own setting, and the other two have no field to write
    // to.
    const bool editable = c != cCode && c != cTick && c != cNoField;
    EXPECT_EQ(bool(model->flags(model->index(1, c)) & Qt::ItemIsEditable), editable) << c;
  }
  // Read-only wins over editing while it is on. Switching it off brings the editors back without
  // another SetEditing.
  FGrid->SetReadOnly(true);
  EXPECT_FALSE(model->flags(model->index(1, cName)) & Qt::ItemIsEditable);
  EXPECT_EQ(Edit(1, cName), nullptr);
  FGrid->SetReadOnly(false);
  // A field the server sent as required takes an edit too.
  FGrid->SetColumns([] {
    auto cols = OrderColumns();
    cols[cCode].ReadOnly = false;
    return cols;
  }());
  // The field was added as required in Orders, and yet a Null is taken, so the grid leaves that
  // check to others.
  FGrid->SetCellValue(0, cCode, QVariant());
  EXPECT_TRUE(VarIsNull(Value(0, "code")));
}

TEST_F(GridEditingTest, TypedTextIsPostedAndEscapeCancels) {
  FGrid->SetEditing(true);
  int edits = 0;
  // The hook runs once for each posted row, so the counter tells a real post from an editor that
  // was merely closed.
  FGrid->SetOnBeforePost([&](TVelRecordset& rs) {
    EXPECT_NE(rs.State(), TVelDataSetState::dsBrowse) << "the hook sees the row in edit";
    ++edits;
  });
  auto* line = qobject_cast<QLineEdit*>(Edit(1, cName));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), QStringLiteral("螺母"));
  EXPECT_EQ(line->maxLength(), 10) << "the field's length";
  line->setText(QStringLiteral("六角螺母"));
  Press(line, Qt::Key_Return);
  EXPECT_EQ(Value(1, "name"), QVariant(QStringLiteral("六角螺母")));
  EXPECT_EQ(FRows->State(), TVelDataSetState::dsBrowse);
  EXPECT_EQ(edits, 1);

  line = qobject_cast<QLineEdit*>(Edit(1, cName));
  ASSERT_NE(line, nullptr);
  line->setText(QStringLiteral("不要"));
  // Escape drops the text before it reaches the recordset: the editor is gone, the earlier name is
  // still there and the counter stays at 1.
  Press(line, Qt::Key_Escape);
  EXPECT_EQ(OpenEditor(FGrid->View()), nullptr);
  EXPECT_EQ(Value(1, "name"), QVariant(QStringLiteral("六角螺母")));
  EXPECT_EQ(edits, 1);

  // Closing an editor unchanged posts nothing.
  line = qobject_cast<QLineEdit*>(Edit(2, cName));
  ASSERT_NE(line, nullptr);
  Press(line, Qt::Key_Return);
  EXPECT_EQ(edits, 1);
}

TEST_F(GridEditingTest, NumberEditorsRefuseWhatTheFieldCannotHold) {
  FGrid->SetEditing(true);
  auto* qty = qobject_cast<QLineEdit*>(Edit(0, cQty));
  ASSERT_NE(qty, nullptr);
  // The validator takes the text and the position by reference, so both have to be variables.
  // Invalid, unlike Intermediate, means that the key stroke itself is turned down.
  QString text = QStringLiteral("1.5");
  int pos = 0;
  EXPECT_EQ(qty->validator()->validate(text, pos), QValidator::Invalid) << "no point in a whole number";
  qty->setText(QStringLiteral("9"));
  Press(qty, Qt::Key_Return);
  EXPECT_EQ(Value(0, "qty"), QVariant(9));
  // The sum is taken again after the post: 9 + 5 + 7 gives 21, where it was 15 before.
  EXPECT_EQ(FGrid->FooterText(cQty), QStringLiteral("21")) << "the footer follows";

  auto* price = qobject_cast<QLineEdit*>(Edit(0, cPrice));
  ASSERT_NE(price, nullptr);
  const std::pair<const char*, QValidator::State> typed[] = {
      {"1.25", QValidator::Acceptable}, {"1.255", QValidator::Invalid}, {"1.2.", QValidator::Invalid}};
  for (const auto& [t, state] : typed) {
    text = QString::fromUtf8(t);
    EXPECT_EQ(price->validator()->validate(text, pos), state) << t;
  }
  price->clear();
  Press(price, Qt::Key_Return);
  EXPECT_TRUE(VarIsNull(Value(0, "price"))) << "an emptied number is Null";

  // A number out of range is refused with a message; the cell keeps its value.
  qty = qobject_cast<QLineEdit*>(Edit(0, cQty));
  ASSERT_NE(qty, nullptr);
  // setText does not ask the validator, so this number gets into the editor, and the range check
  // at the commit has to catch it. The cell keeps the 9 posted earlier.
  qty->setText(QStringLiteral("99999999999"));
  Press(qty, Qt::Key_Return);
  EXPECT_EQ(Value(0, "qty"), QVariant(9));
  ASSERT_EQ(FDialogs.Texts().size(), 1);
  EXPECT_TRUE(FDialogs.Texts().first().contains(QStringLiteral("超出了整数的范围")));
}

TEST_F(GridEditingTest, DatesPickListsAndYesNoCells) {
  FGrid->SetEditing(true);
  // Row 1 has no date. A date editor always holds some date inside, so the blank text is what
  // tells the user that the field is Null.
  auto* due = qobject_cast<QDateTimeEdit*>(Edit(1, cDue));
  ASSERT_NE(due, nullptr);
  EXPECT_EQ(due->displayFormat(), QStringLiteral("yyyy-MM-dd"));
  EXPECT_EQ(due->text().trimmed(), QString()) << "an empty date shows blank";
  due->setDate(QDate(2026, 12, 24));
  Press(due, Qt::Key_Return);
  EXPECT_EQ(Value(1, "due"), QVariant(QDate(2026, 12, 24)));
  due = qobject_cast<QDateTimeEdit*>(Edit(0, cDue));
  ASSERT_NE(due, nullptr);
  // Delete blanks the editor and Return then posts the Null, so an emptied date takes the same way
  // as a changed one.
  Press(due, Qt::Key_Delete);
  Press(due, Qt::Key_Return);
  EXPECT_TRUE(VarIsNull(Value(0, "due"))) << "Delete empties a date";

  // The pick list shows the items' texts and stores their keys.
  EXPECT_EQ(FGrid->Model()->data(FGrid->Model()->index(0, cKind), Qt::DisplayRole), QVariant(QStringLiteral("零件")));
  EXPECT_EQ(FGrid->Model()->data(FGrid->Model()->index(2, cKind), Qt::DisplayRole), QVariant(QString()));
  auto* kind = qobject_cast<QComboBox*>(Edit(0, cKind));
  ASSERT_NE(kind, nullptr);
  EXPECT_FALSE(kind->isEditable()) << "only the list's items";
  EXPECT_EQ(kind->currentText(), QStringLiteral("零件"));
  // Index 1 is 成品, whose key in the same position is K2. That key is what must reach the field.
  kind->setCurrentIndex(1);
  Press(kind, Qt::Key_Return);
  EXPECT_EQ(Value(0, "kind"), QVariant(QStringLiteral("K2")));
  EXPECT_EQ(FGrid->Model()->data(FGrid->Model()->index(0, cKind), Qt::DisplayRole), QVariant(QStringLiteral("成品")));

  // Without keys and with typing allowed the text itself is stored.
  auto cols = OrderColumns();
  // This column has no keys and is not limited to its list. The combo box can therefore be typed
  // in, and 弹簧垫片, which is not an entry, is stored as it stands.
  cols[cName].PickList = QStringList{QStringLiteral("螺丝"), QStringLiteral("螺母")};
  FGrid->SetColumns(cols);
  auto* name = qobject_cast<QComboBox*>(Edit(2, cName));
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(name->isEditable());
  name->setEditText(QStringLiteral("弹簧垫片"));
  Press(name, Qt::Key_Return);
  EXPECT_EQ(Value(2, "name"), QVariant(QStringLiteral("弹簧垫片")));

  // A yes/no cell turns over on a click, or on Space, only while editable.
  const QRect r = FGrid->View()->visualRect(FGrid->Model()->index(0, cDone));
  QTest::mouseClick(FGrid->View()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  EXPECT_EQ(Value(0, "done"), QVariant(true));
  QTest::keyClick(FGrid->View(), Qt::Key_Space);
  EXPECT_EQ(Value(0, "done"), QVariant(false));
  FGrid->SetReadOnly(true);
  // The value was false before this click, so a false afterwards shows that the click did nothing
  // in a read-only grid.
  QTest::mouseClick(FGrid->View()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  EXPECT_EQ(Value(0, "done"), QVariant(false));
}

TEST_F(GridEditingTest, EditsOfASortedGridAndErrorsBeforePost) {
  FGrid->SetEditing(true);
  FGrid->SetEnterAsTab(true);
  FGrid->TitleBtnClick(cQty);  // ascending: A1 3, A2 5, A3 7
  auto* qty = qobject_cast<QLineEdit*>(Edit(0, cQty));
  ASSERT_NE(qty, nullptr);
  // Changing 3 to 6 gives the quantities 5, 6 and 7, so A1 moves from row 0 to row 1, between A2
  // and A3. The post happens first and the cursor follows the row to its new place.
  qty->setText(QStringLiteral("6"));
  Press(qty, Qt::Key_Return);
  // The row moved to its place; the cursor went on to the next cell of it.
  EXPECT_EQ(VelCellText(*FRows, 0, QStringLiteral("code")), QStringLiteral("A2"));
  EXPECT_EQ(VelCellText(*FRows, 1, QStringLiteral("code")), QStringLiteral("A1"));
  const QModelIndex current = FGrid->View()->currentIndex();
  EXPECT_EQ(current.row(), 1);
  EXPECT_EQ(current.column(), cPrice);
  EXPECT_NE(OpenEditor(FGrid->View()), nullptr) << "Enter moved on into the next cell's editor";
  // The price editor that Enter opened is closed first, so that the next Edit starts from a grid
  // without an open editor.
  Press(OpenEditor(FGrid->View()), Qt::Key_Escape);

  // An error of the before-post hook cancels the row and is shown.
  FGrid->SetOnBeforePost([](TVelRecordset&) { throw EVelError(QStringLiteral("数量不能改")); });
  qty = qobject_cast<QLineEdit*>(Edit(1, cQty));
  ASSERT_NE(qty, nullptr);
  qty->setText(QStringLiteral("1"));
  Press(qty, Qt::Key_Tab);
  EXPECT_EQ(FDialogs.Texts(), QStringList{QStringLiteral("数量不能改")});
  EXPECT_EQ(FRows->State(), TVelDataSetState::dsBrowse);
  EXPECT_EQ(Value(1, "qty"), QVariant(6));
}

TEST_F(GridEditingTest, EditButtonsPostTheTypingAndRunTheHandler) {
  auto cols = OrderColumns();
  // The last value tells whether the button is shown. The actions are named by position in this
  // list, hidden ones included, so the third button is editButton2 although only two are there. A
  // picture name that cannot be found does not keep the button away.
  cols[cName].EditButtons = {TVelColumnEditButton{cbsEllipsis, QStringLiteral("选择"), QString(), true},
                             TVelColumnEditButton{cbsPlus, QStringLiteral("隐藏的"), QString(), false},
                             TVelColumnEditButton{cbsGlyph, QStringLiteral("追溯"), QStringLiteral("无此图片"), true}};
  FGrid->SetColumns(cols);
  FGrid->SetEditing(true);
  QList<QList<int>> clicks;
  FGrid->SetOnEditButtonClick([&](int row, int column, int button) {
    clicks << QList<int>{row, column, button};
    EXPECT_EQ(Value(row, "name"), QVariant(QStringLiteral("半成品"))) << "the typing is posted first";
    // Writes to the current row, which is the row whose button was pressed. The text found by the
    // handler thus replaces the typed one that has just been posted.
    FGrid->SetFieldValue(QStringLiteral("name"), QStringLiteral("查到的"));
  });
  auto* line = qobject_cast<QLineEdit*>(Edit(2, cName));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->findChild<QAction*>(QStringLiteral("editButton1")), nullptr) << "a hidden button is not there";
  QAction* glyph = line->findChild<QAction*>(QStringLiteral("editButton2"));
  ASSERT_NE(glyph, nullptr);
  EXPECT_EQ(glyph->toolTip(), QStringLiteral("追溯"));
  line->setText(QStringLiteral("半成品"));
  line->findChild<QAction*>(QStringLiteral("editButton0"))->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(clicks, (QList<QList<int>>{{2, cName, 0}}));
  EXPECT_EQ(Value(2, "name"), QVariant(QStringLiteral("查到的")));
  EXPECT_EQ(OpenEditor(FGrid->View()), nullptr);

  // An error thrown by the handler ends as a message and does not leave the event handling.
  FGrid->SetOnEditButtonClick([](int, int, int) { throw EVelError(QStringLiteral("没有可选的数据")); });
  line = qobject_cast<QLineEdit*>(Edit(2, cName));
  ASSERT_NE(line, nullptr);
  line->findChild<QAction*>(QStringLiteral("editButton2"))->trigger();
  EXPECT_EQ(FDialogs.Texts(), QStringList{QStringLiteral("没有可选的数据")});
}

TEST_F(GridEditingTest, ExportWritesTheShownRowsOfTheExportColumns) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("订单"));
  FGrid->Columns()[cName].Visible = false;
  // Visible was changed directly in the column list, which the grid does not notice by itself, so
  // it has to be told.
  FGrid->ColumnsChanged();
  FGrid->Set_Filter(QStringLiteral("qty > 3"));
  FGrid->Set_Filtered(true);
  FGrid->TitleBtnClick(cQty);
  // The first click on a title sorts ascending and the second turns the order round. With the
  // filter leaving out the quantity 3, the rows are 7 (A3) and 5 (A2).
  FGrid->TitleBtnClick(cQty);  // descending: A3, A2
  QString offered;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<QFileDialog*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->nameFilters(), QStringList{QStringLiteral("Excel文件(*.xlsx) (*.xlsx)")});
    offered = d->selectedFiles().value(0);
    // The chosen name has no ending, so the export has to add .xlsx; the file is looked for under
    // that longer name below.
    d->selectFile(file);
    return int(mrOk);
  });
  ASSERT_TRUE(FGrid->ExportToExcel(QStringLiteral("订单.xlsx")));
  EXPECT_TRUE(offered.endsWith(QStringLiteral("订单.xlsx")));
  const QString written = file + QStringLiteral(".xlsx");
  ASSERT_TRUE(QFile::exists(written));
  const TSheet sheet = ReadFirstSheet(written);
  // 编码 数量|件数 数量|单价 交期 完成 类别 空列: the hidden name and the ticks stay out.
  EXPECT_EQ(sheet.Cell("A1"), QStringLiteral("编码"));
  EXPECT_EQ(sheet.Cell("B1"), QStringLiteral("数量"));
  EXPECT_EQ(sheet.Cell("B2"), QStringLiteral("件数"));
  EXPECT_EQ(sheet.Cell("C2"), QStringLiteral("单价"));
  EXPECT_EQ(sheet.Cell("F1"), QStringLiteral("类别"));
  // The titles with a bar need two title rows, so the data begins in row 3. The common part 数量
  // covers columns B and C.
  EXPECT_TRUE(ReadMergedRanges(written).contains(QStringLiteral("B1:C1")));
  EXPECT_EQ(sheet.Cell("A3"), QStringLiteral("A3"));
  EXPECT_EQ(sheet.Cell("B3"), QStringLiteral("7"));
  EXPECT_EQ(sheet.Cell("A4"), QStringLiteral("A2"));
  EXPECT_EQ(sheet.Cell("F4"), QStringLiteral("成品")) << "a pick list's text";
  // Two rows pass the filter and fill rows 3 and 4. A footer would have landed in A5.
  EXPECT_FALSE(sheet.Cells.contains(QStringLiteral("A5"))) << "only the shown rows, no footer";

  // A listed hidden column goes too; a cancelled dialog writes nothing.
  const QStringList names{QStringLiteral("name")};
  FDialogs.QueueModal([&](QObject* o) {
    qobject_cast<QFileDialog*>(o)->selectFile(dir.filePath(QStringLiteral("名称.xlsx")));
    return int(mrOk);
  });
  // The list of names decides instead of Visible. The single title has no bar, so there is one
  // title row and A2 is the first data row, 垫片 of A3 in the sorted order.
  ASSERT_TRUE(FGrid->ExportToExcel(QString(), &names));
  EXPECT_EQ(ReadFirstSheet(dir.filePath(QStringLiteral("名称.xlsx"))).Cell("A2"), QStringLiteral("垫片"));
  // No handler is queued for this file dialog, and the recorder lets it end as cancelled.
  EXPECT_FALSE(FGrid->ExportToExcel(QStringLiteral("x.xlsx")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty());
}

TEST_F(GridEditingTest, PrintPaintsEveryRowOnNumberedPages) {
  QTemporaryDir dir;
  // Counts the page objects in the file. The character class after /Page keeps out /Pages, the
  // node of the page tree. Latin-1 turns each byte into one character, so compressed parts do no
  // harm.
  auto pdfPages = [](const QString& name) {
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QString bytes = QString::fromLatin1(f.readAll());
    return int(bytes.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
  };
  {
    // The inner block ends the writer, and the file is complete only after that. Counting the
    // pages inside the block could read an unfinished file.
    QPdfWriter pdf(dir.filePath(QStringLiteral("a.pdf")));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    EXPECT_EQ(FGrid->Print(&pdf, QStringLiteral("订单")), 1);
  }
  EXPECT_EQ(pdfPages(dir.filePath(QStringLiteral("a.pdf"))), 1);

  auto many = Orders();
  // With the three rows of Orders this makes 203, more than one A4 page holds. The exact number
  // depends on fonts, so the returned count is compared with the file and not with a constant.
  for (int i = 0; i < 200; ++i) many->AppendRecord({QStringLiteral("B%1").arg(i), QStringLiteral("件"), i, 1.0, QVariant(), false, QVariant()});
  FGrid->Set_RecordSet(VarFromRecordset(many));
  int pages = 0;
  {
    QPdfWriter pdf(dir.filePath(QStringLiteral("b.pdf")));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pages = FGrid->Print(&pdf, QStringLiteral("订单"));
  }
  EXPECT_GT(pages, 1);
  EXPECT_EQ(pdfPages(dir.filePath(QStringLiteral("b.pdf"))), pages);

  // The preview is a modal window of the seam.
  bool preview = false;
  FDialogs.QueueModal([&](QObject* o) {
    preview = qobject_cast<QPrintPreviewDialog*>(o) != nullptr;
    return int(mrCancel);
  });
  FGrid->PrintPreview(QStringLiteral("订单"));
  EXPECT_TRUE(preview);
}

TEST_F(GridEditingTest, ReportPreviewListsTheShownColumnsAndRows) {
  FRows->SetSort(QStringLiteral("qty DESC"));
  // The shared pointer keeps the prepared pages alive after the preview window is gone, so the
  // checks can run once ReportPreview has returned.
  std::shared_ptr<const TVelRptPreparedPages> pages;
  FDialogs.QueueModal([&](QObject* o) {
    auto* window = qobject_cast<TVelRptPreviewDialog*>(o);
    if (window) pages = window->Preview()->Pages();
    return int(mrCancel);
  });
  // Taken after the sort, which may itself change the record number, so the comparison at the end
  // covers the report alone.
  const int current = FRows->RecNo();
  FGrid->ReportPreview(QStringLiteral("订单"));
  ASSERT_NE(pages, nullptr);
  ASSERT_EQ(pages->Count(), 1);
  const QString text = pages->PageText(0);
  EXPECT_TRUE(text.startsWith(QStringLiteral("订单\n"))) << text.toStdString();
  // The rows in the grid's order, numbers in their display format.
  const qsizetype a3 = text.indexOf(QStringLiteral("垫片")), a1 = text.indexOf(QStringLiteral("螺丝"));
  EXPECT_TRUE(a3 >= 0 && a1 > a3) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("第 1 页 / 共 1 页")));
  // Laying out the report left the grid's row alone.
  EXPECT_EQ(FRows->RecNo(), current);
}

// The menu a right click on a data row opens (closed again).
QStringList RowMenu(TVELDBGrids& grid, int row) {
  // A context menu event is sent to the viewport, as a right click would do. The menu is open
  // without blocking when sendEvent returns, so it can be found as the active popup. The texts are
  // read before it is closed, and the list stays empty when no menu came up.
  QWidget* viewport = grid.View()->viewport();
  const QPoint at = grid.View()->visualRect(grid.Model()->index(row, cName)).center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
  QApplication::sendEvent(viewport, &event);
  QStringList texts;
  if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
    for (QAction* a : menu->actions()) texts << a->text();
    menu->close();
  }
  return texts;
}

TEST_F(GridEditingTest, RowMenuOffersExportAndPrintUnlessTheWindowHasItsOwn) {
  const QStringList own{QStringLiteral("导出到Excel..."), QStringLiteral("打印预览..."), QStringLiteral("报表预览...")};
  EXPECT_EQ(RowMenu(*FGrid, 1), own);
  // Export from the menu: the file chooser comes up, named after the window.
  QString offered;
  // The file dialog runs inside trigger, so its handler is queued first. Cancel ends the export
  // after the offered name has been noted.
  FDialogs.QueueModal([&](QObject* o) {
    offered = qobject_cast<QFileDialog*>(o)->selectedFiles().value(0);
    return int(mrCancel);
  });
  QWidget* viewport = FGrid->View()->viewport();
  // The viewport does not include the titles, so a point this close to its corner lies on the
  // first data row.
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(viewport, &event);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  menu->actions().first()->trigger();
  menu->close();
  EXPECT_TRUE(offered.endsWith(QStringLiteral("订单.xlsx"))) << offered.toStdString();

  QMenu window;
  window.addAction(QStringLiteral("窗口的菜单"));
  FGrid->SetPopupMenu(&window);
  EXPECT_EQ(RowMenu(*FGrid, 1), QStringList{QStringLiteral("窗口的菜单")});
  // Brings back the grid's own menu. It also makes the grid let go of window, a local that is
  // destroyed before the grid of the fixture.
  FGrid->SetPopupMenu(nullptr);

  // Inside the schema-driven grid: its data-row menu when the form kind set
  // one, else the grid's own.
  QWidget host;
  // The schema-driven grid wraps a grid of the same kind. A menu set on the outer one must reach
  // the rows of the inner one, which is where RowMenu sends its click.
  auto schemaGrid = TVelDBGrid::CreateOnParent(&host);
  schemaGrid->DBGrid()->SetColumns(OrderColumns());
  schemaGrid->DBGrid()->Set_RecordSet(VarFromRecordset(Orders()));
  host.resize(900, 300);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  EXPECT_EQ(RowMenu(*schemaGrid->DBGrid(), 0), own);
  schemaGrid->SetPopupMenu(&window);
  EXPECT_EQ(RowMenu(*schemaGrid->DBGrid(), 0), QStringList{QStringLiteral("窗口的菜单")});
}

// With VELMOR_SCREENSHOT_DIR set: the grid with an open pick list editor
// (grid-editing.png), its print (grid-print.pdf) and the preview
// (grid-preview.png).
TEST_F(GridEditingTest, Screenshots) {
  const QString folder = qEnvironmentVariable("VELMOR_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "VELMOR_SCREENSHOT_DIR not set";
  QDir().mkpath(folder);
  FGrid->SetEditing(true);
  auto* kind = qobject_cast<QComboBox*>(Edit(1, cKind));
  ASSERT_NE(kind, nullptr);
  // The grab takes in child widgets, so the open combo box is part of the picture. It is closed
  // afterwards, before the print.
  EXPECT_TRUE(FGrid->grab().save(QDir(folder).filePath(QStringLiteral("grid-editing.png"))));
  Press(kind, Qt::Key_Escape);
  {
    QPdfWriter pdf(QDir(folder).filePath(QStringLiteral("grid-print.pdf")));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    FGrid->Print(&pdf, QStringLiteral("订单"));
  }
  FDialogs.QueueModal([&](QObject* o) {
    auto* preview = qobject_cast<QPrintPreviewDialog*>(o);
    preview->resize(900, 1000);
    // The handler stands in for running the dialog, so the window has to be shown here. The short
    // wait gives it time to paint its pages before the picture is taken.
    preview->show();
    QTest::qWait(200);
    EXPECT_TRUE(preview->grab().save(QDir(folder).filePath(QStringLiteral("grid-preview.png"))));
    return int(mrCancel);
  });
  FGrid->PrintPreview(QStringLiteral("订单"));
}
