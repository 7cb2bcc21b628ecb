// The detail rows editor: blank rows, row states, the rows in and out,
// lookups over several rows, the row menu, the cell editors, formulas and
// the session values.
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "controls/VelEdit.h"
#include "core/VelClassRegistry.h"
#include "core/VelParameters.h"
#include "editors/VelEditAction.h"
#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/VelDataDicManager.h"
#include "editors/VelLookupProvider.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelGridEditor.h"

#include <QDir>
#include <QMenu>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace GridEditorTest {

QString SU(const char* Text) { return QString::fromUtf8(Text); }

// A voucher's lines: product (lookup), name, unit (dictionary), quantity
// (required), price, amount (formula, currency, summed), due date.
struct TForm {
  TVelFormInfo Info;
  TVelEditInfo& Add(const QString& Name, const QString& Caption, const QString& Type, const QString& Group = SU("明细信息")) {
    auto e = std::make_unique<TVelEditInfo>();
    e->SetName(Name);
    e->SetFieldName(Name);
    // SetVisible and SetEnabled are called with this full name, such as order_line_fQty, whereas
    // FindEditInfo and the column lookups take the bare fQty.
    e->SetFullName(SU("order_line_") + Name);
    e->SetTableName(SU("order_line"));
    e->SetCaption(Caption);
    e->SetDataType(Type);
    e->SetGroup(Group);
    e->SetColSpan(1);
    e->SetRowSpan(1);
    e->SetEnabled(true);
    e->SetVisible(true);
    e->SetAllowEmpty(true);
    // The reference is taken before the move because e is empty afterwards. The edit itself stays
    // at the same address while ownership passes to the form, so callers can go on configuring it.
    TVelEditInfo& ref = *e;
    Info.AddEdit(std::move(e));
    return ref;
  }
  // One head edit and eight detail edits. The order of the calls is the column order, which the
  // Enter key test depends on when it expects sUnit right after sName.
  TForm() {
    Add(SU("sHead"), SU("单号"), SU("字符串"), SU("基本信息"));
    TVelEditInfo& product = Add(SU("sProduct"), SU("产品编码"), SU("字符串"));
    product.SetProviderType(dptLookup);
    product.SetProvider(SU("产品资料"));
    // Each mapping names the row's field first and the field of the chosen record second, so
    // sProduct receives the record's sCode.
    product.Mappings().Add(SU("sProduct"), SU("sCode"));
    product.Mappings().Add(SU("sName"), SU("sName"));
    product.Mappings().Add(SU("fPrice"), SU("fPrice"));
    Add(SU("sName"), SU("产品名称"), SU("字符串")).SetMaxLength(20);
    TVelEditInfo& unit = Add(SU("sUnit"), SU("单位"), SU("字符串"));
    unit.SetProviderType(dptDataDic);
    unit.SetProvider(SU("计量单位"));
    unit.SetEditType(etDropDown);
    TVelEditInfo& qty = Add(SU("fQty"), SU("数量"), SU("浮点"));
    qty.SetEditType(etFloat);
    qty.SetPrecision(2);
    qty.SetAllowEmpty(false);
    qty.SetSumType(fvtSum);
    TVelEditInfo& price = Add(SU("fPrice"), SU("单价"), SU("浮点"));
    price.SetEditType(etFloat);
    price.SetPrecision(3);
    TVelEditInfo& amount = Add(SU("fAmount"), SU("金额"), SU("金额"));
    amount.SetEditType(etCurrency);
    // The amount is quantity times price: a quantity of 1 and a price of 2.125 give 2.125 before
    // money rounding.
    amount.SetFormula(SU("*:fQty;fPrice"));
    amount.SetSumType(fvtSum);
    TVelEditInfo& count = Add(SU("iCount"), SU("件数"), SU("整数"));
    count.SetEditType(etInteger);
    TVelEditInfo& due = Add(SU("dDue"), SU("交期"), SU("日期"));
    due.SetEditType(etDate);
  }
};

// Answers every lookup with the prepared rows and records what it was asked.
class TRowsLookup : public IVelLookupProvider {
public:
  void SetGlobalParamstr(const QVariant& Value) override { Global.SetStr(Value); }
  void SetSessionParamstr(const QVariant& Value) override { Session.SetStr(Value); }
  // Calls is raised before anything else, so an unchanged count proves that the editor never
  // asked. A null Answer returns false and stands for a cancelled choice.
  bool Lookup(const QString&, const QString& FunctionName, const QString& WhereStr, TVelRecordsetPtr& Rec) override {
    ++Calls;
    LastFunction = FunctionName;
    LastWhere = WhereStr;
    Rec = Answer;
    return Answer != nullptr;
  }
  TVelParameters Global, Session;
  int Calls = 0;
  QString LastFunction, LastWhere;
  TVelRecordsetPtr Answer;
};

TVelRecordsetPtr Products(int Count) {
  auto rs = TVelRecordset::Create();
  rs->AddField(SU("sCode"), TVelFieldType::ftWideString, 20);
  rs->AddField(SU("sName"), TVelFieldType::ftWideString, 20);
  rs->AddField(SU("fPrice"), TVelFieldType::ftFloat);
  // Record i carries the code Pi and a price of 1.5 * i, so three records cost 1.5, 3.0 and 4.5.
  // The lookup tests and the footer total count on these prices.
  for (int i = 1; i <= Count; ++i) rs->AppendRecord({SU("P%1").arg(i), SU("产品%1").arg(i), 1.5 * i});
  rs->First();
  return rs;
}

class GridEditor : public ::testing::Test {
protected:
  void SetUp() override {
    Host.resize(900, 400);
    Editor = std::make_unique<TVelGridEditor>(&Host, &Form.Info);
    Editor->SetDataDicManager(&Cache);
    auto lookup = std::make_unique<TRowsLookup>();
    // The raw pointer is kept because ownership moves to the editor on the next line. It is valid
    // only while this editor lives, so a test that replaces Editor must not use Lookup afterwards.
    Lookup = lookup.get();
    Editor->SetLookupProvider(std::move(lookup));
    Editor->Initialize();
  }

  TVELDBGrids* Grid() const { return Editor->Grid(); }
  int Col(const QString& Name) const { return Grid()->ColumnByField(Name); }
  int Rows() const { return Editor->DataSet()->RecordCount(); }
  QVariant Cell(int Row, const QString& Name) const {
    return Editor->DataSet()->ValueAt(Row, Editor->DataSet()->FieldIndex(Name));
  }
  // What a user's typing into a cell posts.
  void Type(int Row, const QString& Name, const QVariant& Value) {
    // A failed ASSERT leaves only this helper, not the test that called it. Row counts from 0 here
    // and in Enter and Cell, while Grid()->Set_Row counts from 1.
    ASSERT_TRUE(Grid()->Model()->setData(Grid()->Model()->index(Row, Col(Name)), Value, Qt::EditRole)) << Name.toStdString();
  }
  // Making a cell current does more than move the cursor: it opens the cell's editor and, in a
  // formula column, fills in the computed value.
  void Enter(int Row, const QString& Name) {
    Grid()->View()->setCurrentIndex(Grid()->Model()->index(Row, Col(Name)));
  }
  // Lines as stored: "<table>_<field>" and the line's id.
  static TVelRecordsetPtr StoredLines() {
    auto rs = TVelRecordset::Create();
    rs->AddField(SU("order_line_rid"), TVelFieldType::ftInteger);
    rs->AddField(SU("order_line_sProduct"), TVelFieldType::ftWideString, 20);
    rs->AddField(SU("order_line_fQty"), TVelFieldType::ftFloat);
    rs->AddField(SU("order_line_dDue"), TVelFieldType::ftWideString, 10);
    rs->AddField(SU("order_line_other"), TVelFieldType::ftWideString, 10);
    rs->AppendRecord({11, SU("P1"), 2.0, SU("2026-12-20"), SU("x")});
    // The second line has an empty date text and the third a null one, so both forms of a missing
    // date pass through loading.
    rs->AppendRecord({12, SU("P2"), 3.0, QString(), SU("y")});
    rs->AppendRecord({13, SU("P3"), 4.0, QVariant(), SU("z")});
    rs->First();
    return rs;
  }

  TVelTestFakeServer Server;  // knows no dictionary: an empty open one
  TVelDialogRecorder Dialogs;
  TVelDataDicManager Cache;
  QWidget Host;
  TForm Form;
  // Declared after Cache, Host and Form, whose addresses it is given. Members are destroyed in
  // reverse order, so the editor goes while all three are still alive.
  std::unique_ptr<TVelGridEditor> Editor;
  TRowsLookup* Lookup = nullptr;
};

TEST_F(GridEditor, ANewEditorShowsTenBlankRowsAndGivesBackOneEmptyRow) {
  EXPECT_EQ(Rows(), 10);
  EXPECT_EQ(Grid()->Model()->rowCount(), 10);
  for (int r = 0; r < Rows(); ++r) EXPECT_EQ(Editor->RowState(r), 0);
  EXPECT_FALSE(Editor->Changed());
  const TVelRecordsetPtr out = VarToRecordset(Editor->Recordset());
  // With nothing filled in, one row of nulls comes back instead of no row, so a record count of 1
  // alone does not prove that a line was entered.
  ASSERT_EQ(out->RecordCount(), 1);
  for (int f = 0; f < out->FieldCount(); ++f) EXPECT_TRUE(out->IsNullAt(0, f));
  // Only the detail group's edits, after the state and the id.
  QStringList fields = out->FieldNames();
  EXPECT_EQ(fields.mid(0, 3), (QStringList{SU("__State__"), SU("rid"), SU("sProduct")}));
  EXPECT_FALSE(fields.contains(SU("sHead")));
  EXPECT_EQ(Editor->DataSet()->FieldDef(Editor->DataSet()->FieldIndex(SU("dDue"))).DataType, TVelFieldType::ftDate);
  EXPECT_EQ(Editor->DataSet()->FieldDef(Editor->DataSet()->FieldIndex(SU("sName"))).Size, 20);
}

TEST_F(GridEditor, TheColumnsFollowTheEdits) {
  const auto& columns = Grid()->Columns();
  // Three fixed columns come first (row number, rid and state), then one for each of the eight
  // detail edits. The head edit sHead gets none.
  ASSERT_EQ(columns.size(), 3 + 8);
  EXPECT_EQ(columns[0].Title, SU("序号"));
  EXPECT_FALSE(columns[1].Visible);  // rid
  EXPECT_FALSE(columns[2].Visible);  // 状态
  EXPECT_EQ(Grid()->FrozenCols(), 1);
  EXPECT_EQ(columns[Col(SU("fQty"))].TitleColor, 0x000000);     // required
  EXPECT_EQ(columns[Col(SU("sName"))].TitleColor, 0x808000);    // may stay empty
  EXPECT_EQ(columns[Col(SU("fAmount"))].Footer.ValueType, fvtSum);
  // No button was added to this edit; its lookup provider alone brings one.
  EXPECT_EQ(columns[Col(SU("sProduct"))].EditButtons.size(), 1);
  EXPECT_EQ(Grid()->Model()->data(Grid()->Model()->index(4, 0), Qt::DisplayRole).toString(), SU("5"));
}

TEST_F(GridEditor, UserEditsMoveRowStatesAndLoadingKeepsThem) {
  Editor->SetRecordset(VarFromRecordset(StoredLines()));
  EXPECT_FALSE(Editor->Changed());
  ASSERT_EQ(Rows(), 3 + 10);
  EXPECT_EQ(Cell(0, SU("rid")).toInt(), 11);
  EXPECT_EQ(Cell(0, SU("dDue")).toDate(), QDate(2026, 12, 20));
  EXPECT_TRUE(VarIsNull(Cell(1, SU("dDue"))));  // an empty date text stays empty
  for (int r = 0; r < 3; ++r) EXPECT_EQ(Editor->RowState(r), 1);
  EXPECT_EQ(Editor->RowState(3), 0);

  Type(1, SU("fQty"), 5.0);   // loaded row: 1 -> 3
  // Row 3 is left blank on purpose, so that the result has to close a gap between filled rows.
  Type(4, SU("sName"), SU("新行"));  // blank row: 0 -> 2
  Type(4, SU("fQty"), 1.0);   // 2 stays 2
  EXPECT_EQ(Editor->RowState(1), 3);
  EXPECT_EQ(Editor->RowState(4), 2);
  EXPECT_TRUE(Editor->Changed());

  // Row 3 cleared by the user: neither returned nor checked.
  Type(2, SU("sProduct"), QVariant());
  // Product and quantity were the only values this line had in edited columns, so the row now
  // counts as empty although its id 13 was loaded. Otherwise Validate would stop at the missing
  // quantity.
  Type(2, SU("fQty"), QVariant());
  EXPECT_TRUE(Editor->Validate());
  const TVelRecordsetPtr out = VarToRecordset(Editor->Recordset());
  ASSERT_EQ(out->RecordCount(), 3);
  EXPECT_EQ(out->ValueAt(0, out->FieldIndex(SU("rid"))).toInt(), 11);
  EXPECT_EQ(out->ValueAt(1, out->FieldIndex(SU("rid"))).toInt(), 12);
  EXPECT_EQ(out->ValueAt(1, out->FieldIndex(SU("__State__"))).toInt(), 3);
  EXPECT_TRUE(out->IsNullAt(2, out->FieldIndex(SU("rid"))));
  EXPECT_EQ(out->ValueAt(2, out->FieldIndex(SU("sName"))).toString(), SU("新行"));

  // Nothing to load resets.
  Editor->SetRecordset(QVariant());
  EXPECT_EQ(Rows(), 10);
  EXPECT_FALSE(Editor->Changed());
}

TEST_F(GridEditor, ValidateNamesTheFirstEmptyRequiredCaption) {
  Type(0, SU("sName"), SU("甲"));
  Type(0, SU("fQty"), 2.0);
  Type(1, SU("sName"), SU("乙"));  // no quantity
  // A name alone makes row 1 a filled row, so its missing quantity counts. The blank rows below it
  // lack a quantity too but are not checked.
  EXPECT_FALSE(Editor->Validate());
  ASSERT_EQ(Dialogs.Texts().size(), 1);
  EXPECT_EQ(Dialogs.Texts().first(), SU("数量不允许为空。"));
  Type(1, SU("fQty"), 1.0);
  EXPECT_TRUE(Editor->Validate());
  // A hidden required column is not checked.
  Type(2, SU("sName"), SU("丙"));
  Editor->SetVisible(SU("order_line_fQty"), false);
  EXPECT_FALSE(Grid()->Columns()[Col(SU("fQty"))].Visible);
  EXPECT_TRUE(Editor->Validate());
}

TEST_F(GridEditor, ChosenRowsFillTheCurrentAndTheFollowingBlankRows) {
  for (int r = 0; r < 4; ++r) Type(r, SU("sName"), SU("已有%1").arg(r + 1));
  Lookup->Answer = Products(3);
  Enter(4, SU("sProduct"));
  Editor->LookupButtonClick();
  EXPECT_EQ(Lookup->LastFunction, SU("产品资料"));
  // Rows 4 to 6 were blank and took all three records, so no row had to be added.
  EXPECT_EQ(Rows(), 10);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Cell(4 + i, SU("sProduct")).toString(), SU("P%1").arg(i + 1));
    EXPECT_EQ(Cell(4 + i, SU("sName")).toString(), SU("产品%1").arg(i + 1));
    EXPECT_DOUBLE_EQ(Cell(4 + i, SU("fPrice")).toDouble(), 1.5 * (i + 1));
    // Values written by a lookup count as edits, so each filled row moves from 0 to 2 as if it had
    // been typed.
    EXPECT_EQ(Editor->RowState(4 + i), 2);
  }
  EXPECT_EQ(Editor->RowState(7), 0);
}

TEST_F(GridEditor, TooFewBlankRowsForTheChosenRowsAppendsTheRest) {
  for (int r = 0; r < 10; ++r)
    if (r != 5) Type(r, SU("sName"), SU("已有%1").arg(r + 1));
  Lookup->Answer = Products(3);
  Enter(4, SU("sProduct"));
  Editor->LookupButtonClick();
  ASSERT_EQ(Rows(), 11);
  EXPECT_EQ(Cell(4, SU("sProduct")).toString(), SU("P1"));
  EXPECT_EQ(Cell(5, SU("sProduct")).toString(), SU("P2"));
  EXPECT_EQ(Cell(10, SU("sProduct")).toString(), SU("P3"));
  EXPECT_EQ(Cell(6, SU("sName")).toString(), SU("已有7"));  // filled rows are skipped
}

TEST_F(GridEditor, TheLookupWhereTakesTheRowsValuesQuoted) {
  TVelEditInfo* product = Editor->FindEditInfo(SU("sProduct"));
  // A null answer makes the lookup return false, so no case changes the row that the next one
  // reads.
  Lookup->Answer = nullptr;  // cancelled
  struct Case {
    const char* Name;
    QString Where, Expected;
  } cases[] = {
      {"one variable: every record", SU("sCode like '$sProduct%'"), QString()},
      {"the row's value, its quote doubled, the edit's own value empty", SU("sName = '$sName' and sCode like '$sProduct%'"),
       SU("sName = 'O''Neil' and sCode like '%'")},
  };
  Type(0, SU("sName"), SU("O'Neil"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    product->SetLookupWhere(c.Where);
    Enter(0, SU("sProduct"));
    Editor->LookupButtonClick();
    EXPECT_EQ(Lookup->LastWhere, c.Expected);
  }
  // Outside a literal only a number is taken: nothing is asked then.
  const int calls = Lookup->Calls;
  // Here $sName stands outside quotes and the row holds O'Neil, which is not a number. The editor
  // shows a dialog instead of asking, so Calls keeps its value.
  product->SetLookupWhere(SU("sName = $sName and x = '$sProduct'"));
  Editor->LookupButtonClick();
  EXPECT_EQ(Lookup->Calls, calls);
  EXPECT_EQ(Dialogs.Texts().size(), 1);
}

TEST_F(GridEditor, InsertingMovesTheRowsDownAndLeavesABlankRow) {
  for (int r = 0; r < 3; ++r) Type(r, SU("sName"), SU("行%1").arg(r + 1));
  // Set_Row counts from 1, so this is the row at index 0. The new row goes in before it, the three
  // names move to indexes 1 to 3, and the cursor stays on the new row.
  Grid()->Set_Row(1);
  Editor->InsertRow();
  ASSERT_EQ(Rows(), 11);
  EXPECT_TRUE(Editor->RowIsEmpty(0));
  EXPECT_EQ(Editor->RowState(0), 0);
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(Cell(r, SU("sName")).toString(), SU("行%1").arg(r));
  EXPECT_EQ(Editor->DataSet()->RecNo(), 1);
  EXPECT_EQ(Grid()->Model()->rowCount(), 11);
}

TEST_F(GridEditor, DeletingAsksOnlyForARowWithData) {
  Type(0, SU("sName"), SU("有数据"));
  Grid()->Set_Row(2);
  Editor->DeleteRow();  // empty: at once
  EXPECT_EQ(Rows(), 9);
  EXPECT_TRUE(Dialogs.Texts().isEmpty());
  Grid()->Set_Row(1);
  // The answer has to be queued before DeleteRow, because the question is asked and answered
  // inside that call.
  Dialogs.QueueAnswer(mrNo);
  Editor->DeleteRow();
  EXPECT_EQ(Rows(), 9);
  ASSERT_EQ(Dialogs.Texts().size(), 1);
  EXPECT_EQ(Dialogs.Texts().first(), SU("是否确定需要删除当前行？"));
  // Typing has already set the changed flag. It is cleared so that the last check proves the
  // deletion itself sets it.
  Editor->SetChanged(false);
  Dialogs.QueueAnswer(mrYes);
  Editor->DeleteRow();
  EXPECT_EQ(Rows(), 8);
  EXPECT_TRUE(Editor->Changed());
}

TEST_F(GridEditor, TheRowMenuBelongsToTheRowNumberColumnOfADataRow) {
  Type(2, SU("sName"), SU("有数据"));
  QAction* action = Editor->AddActionMenuItem(SU("复制行"), [] {});
  // Asking for the menu also moves the data set to that row: index 2 becomes RecNo 3, so the
  // menu's commands act on the row that was clicked.
  EXPECT_EQ(Editor->RowMenuFor(2, TVelGridEditor::SequenceColumn), Editor->PopupMenu());
  EXPECT_EQ(Editor->DataSet()->RecNo(), 3);
  EXPECT_TRUE(action->isEnabled());
  EXPECT_EQ(Editor->RowMenuFor(3, TVelGridEditor::SequenceColumn), Editor->PopupMenu());
  EXPECT_FALSE(action->isEnabled());  // an empty row
  EXPECT_EQ(Editor->RowMenuFor(2, Col(SU("sName"))), nullptr);
  EXPECT_EQ(Editor->RowMenuFor(-1, -1), nullptr);
  // Through the grid, at a point of the view.
  QTableView* view = Grid()->View();
  // visualRect gives viewport coordinates, the same ones RowMenuAt is handed here. Row 1 is
  // checked once on its number and once on its name.
  const QPoint onNumber = view->visualRect(Grid()->Model()->index(1, 0)).center();
  const QPoint onName = view->visualRect(Grid()->Model()->index(1, Col(SU("sName")))).center();
  EXPECT_EQ(Grid()->RowMenuAt(view, onNumber), Editor->PopupMenu());
  EXPECT_EQ(Grid()->RowMenuAt(view, onName), nullptr);
  QStringList captions;
  for (QAction* a : Editor->PopupMenu()->actions()) captions << a->text();
  EXPECT_EQ(captions, (QStringList{SU("插入行"), SU("删除行"), SU("复制行")}));
}

TEST_F(GridEditor, ReadOnlyShowsNoBlankRowsAndEditsNothing) {
  Editor->SetReadOnly(true);
  Editor->Reset();
  EXPECT_EQ(Rows(), 0);
  Editor->SetRecordset(VarFromRecordset(StoredLines()));
  EXPECT_EQ(Rows(), 3);
  EXPECT_EQ(Grid()->View()->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_FALSE(Grid()->Model()->flags(Grid()->Model()->index(0, Col(SU("sName")))) & Qt::ItemIsEditable);
  // The model refuses the write itself and does not depend on the view respecting the missing
  // editable flag.
  EXPECT_FALSE(Grid()->Model()->setData(Grid()->Model()->index(0, Col(SU("sName"))), SU("x"), Qt::EditRole));
  Grid()->Set_Row(1);
  // Inserting does nothing while read-only: the count stays at 3 and the first and last lines keep
  // their places.
  Editor->InsertRow();
  EXPECT_EQ(Rows(), 3);
  EXPECT_EQ(Cell(0, SU("sProduct")).toString(), SU("P1"));
  EXPECT_EQ(Cell(2, SU("sProduct")).toString(), SU("P3"));
  Editor->SetReadOnly(false);
  EXPECT_TRUE(Grid()->Model()->flags(Grid()->Model()->index(0, Col(SU("sName")))) & Qt::ItemIsEditable);
  EXPECT_FALSE(Grid()->Model()->flags(Grid()->Model()->index(0, 0)) & Qt::ItemIsEditable);
}

// Lines loaded for typing and then shown read-only (a confirmed voucher
// opened for viewing): the lines only; typing allowed again brings the ten
// blank rows back after them.
TEST_F(GridEditor, LinesLoadedThenShownReadOnlyLoseTheirBlankRows) {
  Editor->SetRecordset(VarFromRecordset(StoredLines()));
  EXPECT_EQ(Rows(), 3 + TVelGridEditor::BlankRowCount);
  Editor->SetReadOnly(true);
  EXPECT_EQ(Rows(), 3);
  EXPECT_EQ(Cell(0, SU("sProduct")).toString(), SU("P1"));
  EXPECT_EQ(Cell(2, SU("sProduct")).toString(), SU("P3"));
  EXPECT_FALSE(Editor->Changed());
  // Setting the same mode again must not take away further rows, since the blank ones are already
  // gone.
  Editor->SetReadOnly(true);
  EXPECT_EQ(Rows(), 3);
  Editor->SetReadOnly(false);
  EXPECT_EQ(Rows(), 3 + TVelGridEditor::BlankRowCount);
  EXPECT_EQ(VarToRecordset(Editor->Recordset())->RecordCount(), 3);
}

TEST_F(GridEditor, NumberCellsTakeWhatTheNumberEditsTake) {
  Host.show();
  struct Case {
    const char* Column;
    QString Typed, Shown;
  } cases[] = {
      {"fQty", SU("1.2.5"), SU("1.25")},
      {"fQty", SU("3a.b5"), SU("3.5")},
      {"iCount", SU("1.5"), SU("15")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Column);
    Enter(0, QString::fromLatin1(c.Column));
    // The open cell editor is a child of the view's viewport and carries the column's field name
    // as its object name, which is how it is found.
    QWidget* editor = Grid()->View()->viewport()->findChild<TVelCustomDBFloatEdit*>(QString::fromLatin1(c.Column));
    ASSERT_NE(editor, nullptr);
    if (QString::fromLatin1(c.Column) == SU("iCount")) { EXPECT_NE(qobject_cast<TVelIntegerEdit*>(editor), nullptr); }
    auto* line = static_cast<QLineEdit*>(editor);
    line->clear();
    QTest::keyClicks(editor, c.Typed);
    EXPECT_EQ(line->text(), c.Shown);
    Grid()->CloseEditor(false);
  }
}

TEST_F(GridEditor, EnterLooksTheTypedValueUpInALookupColumnAndMovesOnElsewhere) {
  Host.show();
  Editor->FindEditInfo(SU("sProduct"))->SetLookupWhere(SU("sCode like '$sProduct%'"));
  Lookup->Answer = Products(1);
  Enter(0, SU("sProduct"));
  auto* product = Grid()->View()->viewport()->findChild<TVelEdit*>(SU("sProduct"));
  ASSERT_NE(product, nullptr);
  QTest::keyClicks(product, SU("P"));
  // Enter looks up with the text still in the cell editor: the typed P replaces $sProduct and
  // gives 'P%'. The chosen record then overwrites it with P1 and fills the mapped name.
  QTest::keyClick(product, Qt::Key_Return);
  EXPECT_EQ(Lookup->LastWhere, SU("sCode like 'P%'"));
  EXPECT_EQ(Cell(0, SU("sProduct")).toString(), SU("P1"));
  EXPECT_EQ(Cell(0, SU("sName")).toString(), SU("产品1"));
  EXPECT_EQ(Editor->RowState(0), 2);
  // Widgets released with deleteLater stay alive until deferred deletes are handled. No event loop
  // runs here, so they are sent by hand before the next cell is opened.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Enter(0, SU("sName"));
  auto* name = Grid()->View()->viewport()->findChild<TVelEdit*>(SU("sName"));
  ASSERT_NE(name, nullptr);
  name->setText(SU("改名"));
  QTest::keyClick(name, Qt::Key_Return);
  EXPECT_EQ(Cell(0, SU("sName")).toString(), SU("改名"));
  EXPECT_EQ(Grid()->View()->currentIndex().column(), Col(SU("sUnit")));
}

TEST_F(GridEditor, EnteringAFormulaCellFillsItRoundedAsMoney) {
  Type(0, SU("fQty"), 1.0);
  Type(0, SU("fPrice"), 2.125);
  Enter(0, SU("fAmount"));
  // 2.125 lies exactly between 2.12 and 2.13 and goes to the even cent, 2.12. In the second row
  // 2.135 goes to 2.14 by the same rule, so one row rounds down and the other up.
  EXPECT_DOUBLE_EQ(Cell(0, SU("fAmount")).toDouble(), 2.12);
  EXPECT_EQ(Editor->EditingInfo(), Editor->FindEditInfo(SU("fAmount")));
  Type(1, SU("fQty"), 1.0);
  Type(1, SU("fPrice"), 2.135);
  Enter(1, SU("fPrice"));
  Enter(1, SU("fAmount"));
  EXPECT_DOUBLE_EQ(Cell(1, SU("fAmount")).toDouble(), 2.14);
  // A disabled edit's column takes no typing.
  Editor->SetEnabled(SU("order_line_sName"), false);
  EXPECT_FALSE(Grid()->Model()->flags(Grid()->Model()->index(0, Col(SU("sName")))) & Qt::ItemIsEditable);
}

TEST_F(GridEditor, SessionValuesHoldTheRowTheNewDictionaryValuesAndTheSums) {
  // This unit is already in the dictionary when row 0 uses it, while the one typed into row 1 is
  // not. Only the second may be reported as new.
  Cache.GetItem(SU("计量单位")).Add(SU("个"));
  Type(0, SU("sName"), SU("甲"));
  Type(0, SU("sUnit"), SU("个"));
  Type(0, SU("fQty"), 2.0);
  Type(0, SU("fAmount"), 3.5);
  Type(1, SU("sName"), SU("乙"));
  Type(1, SU("sUnit"), SU("箱"));
  Type(1, SU("fQty"), 3.0);
  Type(1, SU("fAmount"), 1.25);
  // Typing through the model does not move the cursor, so the current row is set explicitly. The
  // session's plain values, such as sName, come from it.
  Grid()->Set_Row(2);
  Grid()->Set_Row(1);
  const TVelParameters session(Editor->SessionParamstr());
  EXPECT_EQ(session.GetValue(SU("sName")).toString(), SU("甲"));
  EXPECT_EQ(session.GetValue(SU("sUnit")).toString(), SU("个"));
  // For summed columns the total replaces the current row's value: 2 + 3 gives 5, and 3.5 + 1.25
  // gives 4.75 for the amount.
  EXPECT_DOUBLE_EQ(session.GetValue(SU("fQty")).toDouble(), 5.0);  // the sum
  EXPECT_DOUBLE_EQ(session.GetValue(SU("fAmount")).toDouble(), 4.75);
  // These entries are numbered by filled row: the first is empty because its unit was known, the
  // second names the new unit, and there is no third because the other rows are blank.
  EXPECT_EQ(session.GetValue(SU("会话信息.数据字典字符串1")).toString(), QString());
  EXPECT_EQ(session.GetValue(SU("会话信息.数据字典字符串2")).toString().trimmed(), SU("计量单位=箱"));
  EXPECT_FALSE(session.Exists(SU("会话信息.数据字典字符串3")));
  TVelParameters row(Editor->RowParamStr());
  EXPECT_EQ(row.GetValue(SU("sName")).toString(), SU("甲"));
  EXPECT_EQ(row.GetValue(SU("__State__")).toInt(), 2);
}

// Money that ends in an exact half cent: the line's amount and the footer
// sum handed to the server round half to even, as money does elsewhere.
TEST_F(GridEditor, LineAndFooterSumsOfHalfCentsRoundHalfToEven) {
  const struct {
    QList<double> amounts;
    double line;  // the first line's amount as the editor gives it
    double sum;
  } cases[] = {
      {{0.125}, 0.12, 0.12}, {{0.135}, 0.14, 0.14},   {{0.145}, 0.14, 0.14},    {{0.0625, 0.0625}, 0.06, 0.12},
      {{2.675}, 2.68, 2.68}, {{-0.125}, -0.12, -0.12}, {{0.1251}, 0.13, 0.13},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(QString::number(k.amounts.first()).toStdString());
    auto lines = TVelRecordset::Create();
    lines->AddField(SU("order_line_rid"), TVelFieldType::ftInteger);
    lines->AddField(SU("order_line_fAmount"), TVelFieldType::ftFloat);
    for (int i = 0; i < k.amounts.size(); ++i) lines->AppendRecord({i + 1, k.amounts[i]});
    lines->First();
    Editor->SetRecordset(VarFromRecordset(lines));
    // GetValue reads the current row, so the first line is made current after each load.
    Grid()->Set_Row(1);
    EXPECT_DOUBLE_EQ(Editor->GetValue(SU("fAmount")).toDouble(), k.line);
    const TVelParameters session(Editor->SessionParamstr());
    EXPECT_DOUBLE_EQ(session.GetValue(SU("fAmount")).toDouble(), k.sum);
  }
}

TEST_F(GridEditor, DictionaryValuesReachTheColumnsPickList) {
  // The dictionary is changed after Initialize, so the pick list has to follow the cache and
  // cannot be a copy made once.
  Cache.Add(SU("计量单位"), SU("托"));
  EXPECT_TRUE(Grid()->Columns()[Col(SU("sUnit"))].PickList.contains(SU("托")));
  Type(0, SU("sName"), SU("甲"));
  Type(0, SU("sUnit"), SU("桶"));
  // The opposite direction: a unit typed into a row enters the shared dictionary when the
  // dictionaries are refreshed.
  Editor->RefreshDataDics();
  EXPECT_GE(Cache.GetItem(SU("计量单位")).IndexOf(SU("桶")), 0);
}

// An edit-button action that reads the row it was given and answers into
// its cell.
class TRowAction : public TVelEditAction {
  VEL_CLASS(TRowAction, TVelEditAction)
public:
  void Execute() override {
    // fQty comes from the clicked row and extra from the host's query callback, so one string
    // shows that both reached the action.
    Seen = FSessionParam.GetValue(SU("fQty")).toString() + u'/' + FSessionParam.GetValue(SU("extra")).toString();
    SetEditValue(SU("按钮写入"));
  }
  // Static because the editor creates the action from its class name and the test has no instance
  // to ask.
  static inline QString Seen;
};

TEST_F(GridEditor, CellButtonsNumberTheCellAndRunTheEditsActions) {
  // The button refers to its action only by the text TRowAction, so the class is registered before
  // an editor is built on it.
  VelClassRegistry().RegisterClass<TRowAction>();
  // The numbering edit and the edit with an action button, on a new editor.
  Form.Info.FindEdit(SU("sProduct"))->SetProviderType(dptSequenceNo);
  Form.Info.FindEdit(SU("sProduct"))->SetProvider(SU("HH[YYYY]####"));
  TVelEditInfo* name = Form.Info.FindEdit(SU("sName"));
  auto button = std::make_unique<TVelEditButtonInfo>(name);
  button->SetCaption(SU("写入"));
  button->SetButtonClassName(SU("TRowAction"));
  name->Buttons().Add(std::move(button));
  // The editor from SetUp was initialized before these changes to the form, so a new one is needed
  // to pick up the numbering and the button.
  Editor = std::make_unique<TVelGridEditor>(&Host, &Form.Info);
  Editor->SetOnQueryParameter([] {
    TVelParameters extra;
    extra.SetValue(SU("extra"), SU("宿主"));
    return extra.Str();
  });
  Editor->Initialize();
  Server.Answer(SU("sys_sequenceno"), SU("GetVocno"), [](const TVelFakeCall&) {
    TVelParameters answer;
    answer.SetValue(SU("Seqno"), SU("HH20260001"));
    return TVelCallResult{0, QString(), answer.Str(), 1};
  });
  EXPECT_EQ(Grid()->Columns()[Col(SU("sProduct"))].EditButtons.size(), 1);
  EXPECT_EQ(Grid()->Columns()[Col(SU("sName"))].EditButtons.size(), 1);
  // Row and button both count from 0: this is the only button of the second row, and the number
  // from the server's prepared answer lands in that cell.
  Grid()->EditButtonClick(1, Col(SU("sProduct")), 0);
  EXPECT_EQ(Cell(1, SU("sProduct")).toString(), SU("HH20260001"));
  EXPECT_EQ(Editor->RowState(1), 2);
  Type(2, SU("fQty"), 4.0);
  Grid()->EditButtonClick(2, Col(SU("sName")), 0);
  EXPECT_EQ(TRowAction::Seen, SU("4/宿主"));
  EXPECT_EQ(Cell(2, SU("sName")).toString(), SU("按钮写入"));
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
}

TEST(GridEditorButtons, ASeventhEditButtonIsRefused) {
  TVelDialogRecorder dialogs;
  TForm form;
  TVelEditInfo* name = form.Info.FindEdit(SU("sName"));
  for (int i = 0; i < 7; ++i) {
    auto b = std::make_unique<TVelEditButtonInfo>(name);
    b->SetCaption(SU("按钮%1").arg(i + 1));
    // Six of the names belong to no known action, yet the expected error is the one about the
    // number of buttons.
    b->SetButtonClassName(i == 0 ? SU("TVelEditTrace") : SU("TVelNoSuchAction"));
    name->Buttons().Add(std::move(b));
  }
  QWidget host;
  TVelGridEditor editor(&host, &form.Info);
  try {
    editor.Initialize();
    // Reached only if Initialize accepts the seven buttons. A try block is used instead of
    // EXPECT_THROW because the message is compared as well.
    ADD_FAILURE() << "no error";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), SU("编辑框最多只支持6个干涉按钮。"));
  }
}

// A filled editor drawn into VELMOR_SCREENSHOT_DIR when that is set.
TEST_F(GridEditor, AFilledEditorDrawsItsRowsAndSums) {
  Lookup->Answer = Products(3);
  Enter(0, SU("sProduct"));
  Editor->LookupButtonClick();
  Type(0, SU("fQty"), 2.0);
  Type(1, SU("fQty"), 1.0);
  Type(2, SU("fQty"), 4.0);
  // Each amount is computed when its cell is entered. With prices 1.5, 3.0 and 4.5 and quantities
  // 2, 1 and 4 the rows give 3, 3 and 18, hence the footer's 24.00.
  for (int r = 0; r < 3; ++r) Enter(r, SU("fAmount"));
  Grid()->CloseEditor(true);
  EXPECT_EQ(Grid()->FooterText(Col(SU("fAmount"))), SU("24.00"));
  const QString shots = qEnvironmentVariable("VELMOR_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    QDir().mkpath(shots);
    Host.show();
    EXPECT_TRUE(Host.grab().save(shots + SU("/grid-editor.png")));
  }
}

}  // namespace GridEditorTest
