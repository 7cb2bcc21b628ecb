/*
 * Drives a TVelDBGrid on a real, shown window and checks what it ends up with: columns, painted
 * cells, footers, menus, link clicks and saved formats. A test hands a definition to Initialize,
 * which builds the columns, and then gives rows to SetRecordset, which checks them against those
 * columns, so the order matters. Results are read back through the inner grid's model, its footer
 * texts or the call log of a fake server. Menu tests call MenuAt with a point first, because that
 * call also selects the column the menu items then act on. Dialogs are caught by a recorder, which
 * can also answer modal ones queued beforehand.
 */
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelClassRegistry.h"
#include "core/VelDataTypes.h"
#include "core/widgets/dlg_integer_input_box_frm.h"
#include "controls/VelEdit.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelGridCellAction.h"
#include "platform/ado/VelConnection.h"
#include "VelGridPixels.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace DBGridTest {

QString U(const char* s) { return QString::fromUtf8(s); }

// The link action of the tests: remembers what it was given.
class TTestGridLinkAction : public TVelGridCellAction {
  // The class name given here is the text a definition passes to SetActionClassName, so renaming
  // the class means changing Definition() as well.
  VEL_CLASS(TTestGridLinkAction, TVelGridCellAction)

public:
  // The grid makes the action from its class name and the test never holds the object, so the
  // results are kept in statics. They outlive a test: one that counts Runs has to set it to zero
  // first.
  static inline QString Code;
  static inline QString Global;
  static inline int Runs = 0;
  void Execute() override {
    ++Runs;
    // The clicked row arrives as a parameter string with its field names as keys, so t_code tells
    // which row was clicked.
    Code = TVelParameters(RecordParamstr()).GetValue(QStringLiteral("t_code")).toString();
    Global = TVelParameters(GlobalParamstr()).GetValue(U("功能信息.功能名称")).toString();
  }
};

// Stands for an action that breaks off: the error thrown in Execute has to come out of the click
// as one dialog, not as an exception in the test.
class TFailingGridLinkAction : public TVelGridCellAction {
  VEL_CLASS(TFailingGridLinkAction, TVelGridCellAction)

public:
  void Execute() override { throw EVelError(U("链接失败了")); }
};

// Builds one column definition of 80 pixels, visible, with numeric types aligned right and others
// left. The saved-format test expects exactly these widths and alignments for columns the format
// doesn't mention.
std::unique_ptr<TVelGridColumnInfo> Def(const char* name, const char* caption, TVelDataType type, int index) {
  auto c = std::make_unique<TVelGridColumnInfo>();
  c->SetFullName(U(name));
  c->SetCaption(U(caption));
  c->SetDataType(type);
  c->SetIndex(index);
  c->SetWidth(80);
  c->SetVisible(true);
  c->SetAlignment(IsNumericDataType(type) ? taRightJustify : taLeftJustify);
  return c;
}

// 编码 (a link), 名称, 数量 (summed, red below zero, blank at zero, 2
// decimals), 金额 (currency), 两倍 (a sum formula), 序 (orderno); no sorting.
std::unique_ptr<TVelGridInfo> Definition() {
  auto grid = std::make_unique<TVelGridInfo>();
  grid->SetName(QStringLiteral("Default"));
  // With sorting not allowed the grid marks the t_orderno column ascending itself, and that is
  // what orders the rows in these tests.
  grid->SetAllowSort(false);
  auto code = Def("t_code", "编码", dtString, 0);
  code->SetIsHyperlink(true);
  // Looked up by name when a cell is clicked; SetUp has to have registered the class by then.
  code->HyperlinkInfo().SetActionClassName(QStringLiteral("TTestGridLinkAction"));
  grid->AddColumn(std::move(code));
  grid->AddColumn(Def("t_name", "名称", dtString, 1));
  auto qty = Def("t_qty", "数量", dtFloat, 2);
  qty->SetSumType(fvtSum);
  qty->SetPrecision(2);
  qty->SetRedWhenNegative(true);
  qty->SetHideWhenZero(true);
  grid->AddColumn(std::move(qty));
  grid->AddColumn(Def("t_amt", "金额", dtCurrency, 3));
  auto twice = Def("t_twice", "两倍", dtFloat, 4);
  // The footer is worked out from the other column's sum, not from t_twice's own values, which are
  // 0 in Rows(): 199.5 * 2 gives 399.
  twice->SetSumFormula(QStringLiteral("[t_qty] * 2"));
  grid->AddColumn(std::move(twice));
  grid->AddColumn(Def("t_orderno", "序", dtInteger, 5));
  return grid;
}

// Four records in the shape of Definition(). With withName false the t_name field is left out, to
// try a recordset that lacks a column's field.
TVelRecordsetPtr Rows(bool withName = true) {
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("t_code"), TVelFieldType::ftWideString, 20);
  if (withName) rs->AddField(QStringLiteral("t_name"), TVelFieldType::ftWideString, 20);
  rs->AddField(QStringLiteral("t_qty"), TVelFieldType::ftFloat);
  rs->AddField(QStringLiteral("t_amt"), TVelFieldType::ftCurrency);
  rs->AddField(QStringLiteral("t_twice"), TVelFieldType::ftFloat);
  rs->AddField(QStringLiteral("t_orderno"), TVelFieldType::ftInteger);
  // Not a column of the definition: the grid reads the row's background colour from this field.
  rs->AddField(QStringLiteral("hBackColor"), TVelFieldType::ftWideString, 10);
  const struct {
    const char* code;
    double qty;
    const char* color;
  } rows[] = {{"A1", -3, "红色"}, {"A2", 0, ""}, {"A3", 2.5, "蓝色"}, {"A4", 200, "8421376"}};
  // Counts down, so A1 gets orderno 3 and A4 gets 0. Sorted ascending, the grid shows A4, A3, A2,
  // A1, the reverse of the order appended; row numbers in the tests mean this sorted order.
  int n = 3;
  for (const auto& r : rows) {
    QVariantList values{U(r.code)};
    if (withName) values << U("名") + U(r.code);
    values << r.qty << 1.5 << 0.0 << n-- << U(r.color);
    rs->AppendRecord(values);
  }
  rs->First();
  return rs;
}

// The fake server answers LoadGridFormat with this format text.
void AnswerFormat(TVelTestFakeServer& server, const QString& text) {
  // The text is captured by value because the answer is produced later, when the grid asks, after
  // this function has returned.
  server.Answer(QStringLiteral("sys_format"), QStringLiteral("LoadGridFormat"), [text](const TVelFakeCall&) {
    auto rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("sConfig"), TVelFieldType::ftWideString, 0);
    rs->AppendRecord({text});
    TVelCallResult r;
    r.result = 1;
    r.rstrs = VarFromRecordset(rs);
    return r;
  });
}

class DBGridTest : public ::testing::Test {
protected:
  void SetUp() override {
    // SetUp runs for each test but the class registry lasts for the whole process, so the two
    // actions are registered just once.
    static bool registered = false;
    if (!registered) {
      VelClassRegistry().RegisterClass<TTestGridLinkAction>();
      VelClassRegistry().RegisterClass<TFailingGridLinkAction>();
      registered = true;
    }
    FHost = std::make_unique<QWidget>();
    new QVBoxLayout(FHost.get());
    FGrid = TVelDBGrid::CreateOnParent(FHost.get());
    FHost->resize(900, 400);
    FHost->show();
    // Pixel positions are only meaningful on an exposed window; a failed assertion here also keeps
    // the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FHost.get()));
  }
  void TearDown() override {
    // The grid was created on the host, so it goes before the host does.
    FGrid.reset();
    FHost.reset();
  }

  // The function name has to be set before the grid is initialized, as it forms the first half of
  // the name a format is loaded under: 表格测试 and the definition's Default give 表格测试-Default. Tests
  // that keep the default name create a fake server first; those passing an empty name initialize
  // without one.
  void Initialize(const TVelGridInfo& grid, const char* function = "表格测试") {
    TVelParameters global;
    global.SetValue(U("功能信息.功能名称"), U(function));
    FGrid->SetGlobalParamstr(global.Str());
    FGrid->Initialize(&grid);
    // Lets pending layout events run, so that columns have their final places before a test asks
    // for points.
    QApplication::processEvents();
  }

  // Hidden columns are listed too, which is why the check column's √ heads every expected list.
  QStringList Titles() const {
    QStringList out;
    for (const TVelGridColumn& c : FGrid->DBGrid()->Columns()) out << c.Title;
    return out;
  }
  // Looked up by field each time rather than kept as a constant, since a saved format can move
  // columns.
  int Col(const char* field) const { return FGrid->FindColumnByFieldName(U(field)); }
  // Asks the model directly for what the view would paint; rows count from 0 in displayed order,
  // after sorting.
  QVariant Data(int row, int column, int role = Qt::DisplayRole) const {
    TVelGridModel* m = FGrid->DBGrid()->Model();
    return m->data(m->index(row, column), role);
  }
  // The middle of a column's title, data row or footer, in the grid's pixels.
  QPoint TitlePoint(int column) const {
    // The header gives positions relative to its own viewport, while MenuAt takes the grid's
    // pixels, hence the mapping.
    QHeaderView* h = FGrid->DBGrid()->View()->horizontalHeader();
    return h->viewport()->mapTo(FGrid->DBGrid(), QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
  }
  QPoint DataPoint(int column, int row = 0) const {
    TVelGridView* v = FGrid->DBGrid()->View();
    const QRect r = v->visualRect(FGrid->DBGrid()->Model()->index(row, column));
    return v->viewport()->mapTo(FGrid->DBGrid(), r.center());
  }
  QPoint FooterPoint(int column) const {
    // The footer has no sections to ask, so x is taken from the title above and only y from the
    // middle of the footer.
    const QPoint title = TitlePoint(column);
    QWidget* footer = FGrid->DBGrid()->Footer();
    return QPoint(title.x(), footer->mapTo(FGrid->DBGrid(), QPoint(0, footer->height() / 2)).y());
  }

  // Members are destroyed in reverse order: grid, host, then the recorder, which therefore covers
  // the whole life of both.
  TVelDialogRecorder FDialogs;
  std::unique_ptr<QWidget> FHost;
  std::unique_ptr<TVelDBGrid> FGrid;
};

TEST_F(DBGridTest, ColumnsComeFromTheDefinitionBehindTheCheckAndRowNumberColumns) {
  auto grid = Definition();
  Initialize(*grid, "");
  EXPECT_EQ(Titles(), (QStringList{U("√"), U("序号"), U("编码"), U("名称"), U("数量"), U("金额"), U("两倍"), U("序")}));
  EXPECT_EQ(FGrid->DBGrid()->FrozenCols(), 2);
  // The check column exists from the start but stays hidden until SetShowCheckColumn; it counts
  // among the two frozen columns all the same.
  EXPECT_FALSE(FGrid->DBGrid()->Columns()[0].Visible);
  // No sorting allowed: the orderno column is marked ascending.
  EXPECT_EQ(FGrid->DBGrid()->Columns()[Col("t_orderno")].SortMarker, smDownEh);
  EXPECT_EQ(FGrid->DBGrid()->Columns()[Col("t_amt")].DisplayFormat, U("￥0.00"));
  // An empty dataset of the columns' shape.
  ASSERT_NE(FGrid->DataSet(), nullptr);
  EXPECT_TRUE(FGrid->DataSet()->HasField(QStringLiteral("t_qty")));
  EXPECT_EQ(FGrid->RowCount(), 0);
  // Null data to append and an update at row -1 are ignored without an error.
  FGrid->AppendRecord(VarNull());
  FGrid->UpdateRecord(QVariant(), -1);
  EXPECT_EQ(FGrid->RowCount(), 0);
  // The cast chooses the overload for a definition; a bare nullptr would not say which Initialize
  // is meant.
  EXPECT_THROW(FGrid->Initialize(static_cast<const TVelGridInfo*>(nullptr)), EVelError);
  // Index -1, no column at all, counts as fixed, so callers can refuse both cases with one test.
  EXPECT_TRUE(FGrid->IsFixedColumn(0) && FGrid->IsFixedColumn(1) && FGrid->IsFixedColumn(-1));
  EXPECT_FALSE(FGrid->IsFixedColumn(Col("t_code")));
  EXPECT_TRUE(FGrid->IsNumericColumn(Col("t_amt")));
  EXPECT_FALSE(FGrid->IsNumericColumn(Col("t_name")));
}

TEST_F(DBGridTest, RowsAreSortedByTheMarkersAndMissingFieldsAreNamed) {
  auto grid = Definition();
  Initialize(*grid, "");
  FGrid->SetRecordset(VarFromRecordset(Rows()));
  ASSERT_EQ(FGrid->RowCount(), 4);
  EXPECT_EQ(Data(0, Col("t_code")).toString(), U("A4"));  // orderno 0 first
  try {
    // The visible t_name column has no field in these rows. The message names it by caption and
    // field, and the four rows shown before are gone afterwards, while the eight columns stay.
    FGrid->SetRecordset(VarFromRecordset(Rows(false)));
    FAIL() << "no error";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), U("返回的记录集缺少字段：\r名称(t_name)"));
  }
  EXPECT_EQ(FGrid->RowCount(), 0);
  EXPECT_EQ(Titles().size(), 8);
  // A hidden column is not checked.
  FGrid->DBGrid()->Columns()[Col("t_name")].Visible = false;
  FGrid->SetRecordset(VarFromRecordset(Rows(false)));
  EXPECT_EQ(FGrid->RowCount(), 4);
  // Appending adds to the rows already there, 4 + 4, and it too accepts the absent field of the
  // hidden column.
  FGrid->AppendRecord(VarFromRecordset(Rows(false)));
  EXPECT_EQ(FGrid->RowCount(), 8);
}

TEST_F(DBGridTest, CheckColumnShowsWithoutRebuildAndGivesTheTickedRows) {
  auto grid = Definition();
  Initialize(*grid, "");
  FGrid->SetRecordset(VarFromRecordset(Rows()));
  EXPECT_FALSE(FGrid->HasCheckedRecord());  // not shown
  // The address of the column array. If showing the check column built the columns anew, the array
  // would move and settings made by the user would be lost.
  const TVelGridColumn* before = FGrid->DBGrid()->Columns().constData();
  FGrid->SetShowCheckColumn(true);
  EXPECT_EQ(FGrid->DBGrid()->Columns().constData(), before);
  EXPECT_TRUE(FGrid->DBGrid()->Columns()[0].Visible);
  EXPECT_EQ(FGrid->DBGrid()->FrozenCols(), 2);
  EXPECT_FALSE(FGrid->HasCheckedRecord());
  FGrid->DBGrid()->ToggleCheck(1);
  EXPECT_TRUE(FGrid->HasCheckedRecord());
  const TVelRecordsetPtr checked = VarToRecordset(FGrid->CheckedRecord());
  ASSERT_EQ(checked->RecordCount(), 1);
  // No row was set before this, so the test relies on ToggleCheck(1) having made row 1 the current
  // one. Moving to row 3 and back shows that the position is really restored.
  FGrid->SavePosition();
  FGrid->Set_Row(3);
  FGrid->RestorePosition();
  EXPECT_EQ(FGrid->_Row(), 1);
}

TEST_F(DBGridTest, CellsArePaintedByRowColourSignAndLink) {
  auto grid = Definition();
  Initialize(*grid, "");
  FGrid->SetRecordset(VarFromRecordset(Rows()));
  // Rows by orderno: A4 (200, "8421376"), A3 (2.5, 蓝色), A2 (0), A1 (-3, 红色).
  const int qty = Col("t_qty"), seq = 1;
  EXPECT_EQ(Data(0, seq).toString(), U("1"));
  EXPECT_EQ(Data(3, seq).toString(), U("4"));
  EXPECT_EQ(Data(3, qty).toString(), U("-3.00"));
  EXPECT_EQ(Data(3, qty, Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
  EXPECT_EQ(Data(2, qty).toString(), QString());  // zero hidden
  EXPECT_EQ(Data(1, qty).toString(), U("2.50"));
  // 红色 colours the row, but gives way to the red figure, which stays readable.
  EXPECT_EQ(Data(3, seq, Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
  EXPECT_FALSE(Data(3, qty, Qt::BackgroundRole).isValid());
  EXPECT_EQ(Data(1, qty, Qt::BackgroundRole).value<QColor>(), QColor(0, 0, 255));  // 蓝色
  EXPECT_FALSE(Data(0, qty, Qt::BackgroundRole).isValid());  // a colour number is no colour name
  const int code = Col("t_code");
  EXPECT_EQ(Data(0, code, Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));
  EXPECT_TRUE(Data(0, code, Qt::FontRole).value<QFont>().underline());
  // A shown column whose field the rows lack.
  FGrid->DBGrid()->Columns()[Col("t_twice")].FieldName = QStringLiteral("t_gone");
  FGrid->DBGrid()->ColumnsChanged();
  EXPECT_EQ(Data(0, Col("t_gone")).toString(), U("字段丢失"));
  EXPECT_EQ(Data(0, Col("t_gone"), Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
  // The row-number column's footer counts the rows; the formula doubles the sum.
  EXPECT_EQ(FGrid->DBGrid()->FooterText(seq), U("4"));
  EXPECT_EQ(FGrid->DBGrid()->FooterText(qty), U("199.50"));
}

// Row colours and signed numbers read the same from the texts a query
// keeps (a real SQLite file) as from appended values: colour names with
// spaces around them, other texts, empty and Null colours, signs.
TEST_F(DBGridTest, RowsFromAQueryPaintAsAppendedRows) {
  // The index in this table becomes t_orderno, so B1 is row 0 and B8 row 7 once sorted. Blanks and
  // a tab around a colour name are dropped; 绿色 and 蓝 are not among the names that colour a row.
  const struct {
    const char* code;
    double qty;
    const char* color;  // nullptr: Null
  } rows[] = {{"B1", -2.5, "红色"}, {"B2", 0, " 蓝色 "}, {"B3", 7, "红色 "}, {"B4", -0.0, ""}, {"B5", 12.25, nullptr},
              {"B6", 3, "绿色"},    {"B7", -1, "蓝"},     {"B8", 0.5, "\t红色"}};
  // Declared before the connection, so the directory is removed only after the connection has been
  // destroyed.
  QTemporaryDir dir;
  const QString connection = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + dir.filePath(QStringLiteral("g.mdb"));
  TVelOpenOptions create;
  create.CreateFile = true;
  auto c = TVelConnection::Open(connection, create);
  c->ExecuteNative(QStringLiteral("CREATE TABLE g (t_code TEXT(20), t_name TEXT(20), t_qty DOUBLE, t_amt DOUBLE, t_twice DOUBLE, "
                                  "t_orderno INTEGER, hBackColor TEXT(10))"));
  auto appended = TVelRecordset::Create();
  appended->AddField(QStringLiteral("t_code"), TVelFieldType::ftWideString, 20);
  appended->AddField(QStringLiteral("t_name"), TVelFieldType::ftWideString, 20);
  appended->AddField(QStringLiteral("t_qty"), TVelFieldType::ftFloat);
  appended->AddField(QStringLiteral("t_amt"), TVelFieldType::ftFloat);
  appended->AddField(QStringLiteral("t_twice"), TVelFieldType::ftFloat);
  appended->AddField(QStringLiteral("t_orderno"), TVelFieldType::ftInteger);
  appended->AddField(QStringLiteral("hBackColor"), TVelFieldType::ftWideString, 10);
  int n = 0;
  for (const auto& r : rows) {
    // An invalid QVariant stands for Null, which has to paint like the empty text of B4.
    const QVariant color = r.color ? QVariant(U(r.color)) : QVariant();
    // One list feeds both the table and the appended recordset, so a difference in the painted
    // result can only come from how the values are read back.
    const QVariantList values{U(r.code), U(r.code), r.qty, 1.0, 0.0, n++, color};
    c->ExecuteNative(QStringLiteral("INSERT INTO g VALUES (?, ?, ?, ?, ?, ?, ?)"), values);
    appended->AppendRecord(values);
  }
  appended->First();
  auto grid = Definition();
  Initialize(*grid, "");
  // Writes text, background and foreground of each cell into a list that can be compared whole. It
  // starts at column 1, leaving out the hidden check column. A cell without a colour prints as
  // #000000, so the checks after the comparison ask isValid as well.
  auto look = [&](const QVariant& rs) {
    FGrid->SetRecordset(rs);
    QStringList out;
    for (int row = 0; row < FGrid->RowCount(); ++row)
      for (int column = 1; column < FGrid->DBGrid()->Columns().size(); ++column)
        out << QStringLiteral("%1,%2 %3 %4 %5")
                   .arg(row)
                   .arg(column)
                   .arg(Data(row, column).toString(), Data(row, column, Qt::BackgroundRole).value<QColor>().name(),
                        Data(row, column, Qt::ForegroundRole).value<QColor>().name());
    return out;
  };
  const QStringList fromQuery = look(VarFromRecordset(c->Query(QStringLiteral("SELECT * FROM g"))));
  const QStringList fromValues = look(VarFromRecordset(appended));
  // Eight rows by seven columns; this also keeps two empty lists from passing as equal.
  ASSERT_EQ(fromQuery.size(), 8 * 7);
  EXPECT_EQ(fromQuery, fromValues);
  // Rows by orderno: the colour names, trimmed, colour their rows (the
  // row numbers show it; a red figure keeps the grid's own).
  EXPECT_EQ(Data(0, 1, Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
  EXPECT_FALSE(Data(0, Col("t_qty"), Qt::BackgroundRole).isValid());
  EXPECT_EQ(Data(1, Col("t_qty"), Qt::BackgroundRole).value<QColor>(), QColor(0, 0, 255));
  EXPECT_EQ(Data(2, 1, Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
  EXPECT_EQ(Data(7, 1, Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
  for (const int row : {3, 4, 5, 6}) EXPECT_FALSE(Data(row, Col("t_qty"), Qt::BackgroundRole).isValid()) << row;
  EXPECT_EQ(Data(0, Col("t_qty")).toString(), U("-2.50"));
  EXPECT_EQ(Data(0, Col("t_qty"), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
  EXPECT_EQ(Data(3, Col("t_qty")).toString(), QString());  // -0 is zero: hidden
  EXPECT_FALSE(Data(3, Col("t_qty"), Qt::ForegroundRole).isValid());
}

TEST_F(DBGridTest, RowNumbersWiderThanTheirColumnLookAsTheStylesPaintThem) {
  // Rows enough for row numbers wider than the row-number column (elided
  // there), beside coloured rows, red negatives and hidden zeros.
  auto rs = Rows();
  // Chosen by n % 5, so coloured, uncoloured and unrecognised rows alternate; as figures repeat
  // every 7 rows, the combinations of colour, sign and zero keep changing.
  const char* const colours[] = {"红色", "", "蓝色", "", "8421376"};
  // Starts at 4 because Rows() already uses orderno 0 to 3. That makes 10050 rows, with quantities
  // from -3 to 3, hidden wherever n % 7 is 3.
  for (int n = 4; n < 10050; ++n)
    rs->AppendRecord({QStringLiteral("C%1").arg(n), U("名%1").arg(n), double(n % 7 - 3), 1.5, 0.0, n, U(colours[n % 5])});
  rs->First();
  auto grid = Definition();
  Initialize(*grid, "");
  FGrid->SetRecordset(VarFromRecordset(rs));
  TVELDBGrids& control = *FGrid->DBGrid();
  // Secures the premise of the test: with a smaller font or a wider column nothing would be elided
  // and the comparison would prove little.
  ASSERT_GT(QFontMetrics(control.View()->font()).horizontalAdvance(QStringLiteral("10000")), control.View()->columnWidth(1));
  // The start, the change from four to five digits, and the end of the rows.
  for (const int row : {0, 9990, 10040}) {
    control.View()->verticalScrollBar()->setValue(row);
    QApplication::processEvents();
    ExpectOwnPaintingLikeTheStyles(control, "row " + std::to_string(row));
  }
}

TEST_F(DBGridTest, SumFormulaFootersAndAFormulaThatFails) {
  auto grid = Definition();
  Initialize(*grid, "");
  FGrid->SetRecordset(VarFromRecordset(Rows()));
  EXPECT_EQ(FGrid->DBGrid()->FooterText(Col("t_twice")).toDouble(), 399.0);
  EXPECT_TRUE(FDialogs.Texts().isEmpty());
  // Changing the definition has no effect on columns already built, so the grid is initialized
  // again.
  grid->FindColumn(U("t_twice"))->SetSumFormula(QStringLiteral("[t_qty] * * 2"));
  Initialize(*grid, "");
  FGrid->SetRecordset(VarFromRecordset(Rows()));
  EXPECT_EQ(FGrid->DBGrid()->FooterText(Col("t_twice")), QString());
  ASSERT_EQ(FDialogs.Texts().size(), 1);
  EXPECT_TRUE(FDialogs.Texts()[0].startsWith(U("“两倍”的合计公式无法计算"))) << FDialogs.Texts()[0].toStdString();
  // The same failing formula is evaluated again for new rows, but the user is not told a second
  // time.
  FGrid->SetRecordset(VarFromRecordset(Rows()));
  EXPECT_EQ(FDialogs.Texts().size(), 1);  // said once
}

TEST_F(DBGridTest, TitleMenuActsOnTheColumnUnderTheMouse) {
  auto grid = Definition();
  Initialize(*grid, "");
  FGrid->SetRecordset(VarFromRecordset(Rows()));
  QApplication::processEvents();
  const int qty = Col("t_qty"), name = Col("t_name");
  EXPECT_EQ(FGrid->MenuAt(TitlePoint(qty)), FGrid->TitleMenu());
  // MenuAt does more than return a menu: it also selects the column, and the items enable and
  // check themselves for it.
  EXPECT_EQ(FGrid->SelectedColumnIndex(), qty);
  EXPECT_TRUE(FGrid->HideColMenuItem()->isEnabled());
  EXPECT_TRUE(FGrid->SetPrecisionMenuItem()->isEnabled());
  EXPECT_TRUE(FGrid->SortMenuItem(smNoneEh)->isChecked());
  // The marker names run against intuition: smUpEh is descending and smDownEh ascending, as the
  // orderno column shows.
  FGrid->SortMenuItem(smUpEh)->trigger();  // 降序
  EXPECT_EQ(FGrid->DBGrid()->Columns()[qty].SortMarker, smUpEh);
  EXPECT_TRUE(FGrid->SortMenuItem(smUpEh)->isChecked());
  FGrid->MenuAt(TitlePoint(name));
  EXPECT_FALSE(FGrid->SetPrecisionMenuItem()->isEnabled());
  FGrid->HideColMenuItem()->trigger();
  EXPECT_FALSE(FGrid->DBGrid()->Columns()[name].Visible);
  // The row-number column: no hiding, no sorting.
  FGrid->MenuAt(TitlePoint(1));
  EXPECT_EQ(FGrid->SelectedColumnIndex(), 1);
  EXPECT_FALSE(FGrid->HideColMenuItem()->isEnabled());
  EXPECT_FALSE(FGrid->SortMenuItem(smDownEh)->isEnabled());
  // Decimals through "请输入精度".
  FGrid->MenuAt(TitlePoint(qty));
  // Queued before the trigger, because the trigger does not return until the modal dialog is
  // closed. If another dialog turns up it is cancelled, so the test fails rather than hangs.
  FDialogs.QueueModal([](QObject* o) {
    auto* f = qobject_cast<Tfrm_dlg_integer_input_box*>(o);
    EXPECT_NE(f, nullptr);
    if (!f) return int(mrCancel);
    EXPECT_EQ(f->windowTitle(), U("请输入精度"));
    f->FControl1->Set_Value(3);
    return int(mrOk);
  });
  FGrid->SetPrecisionMenuItem()->trigger();
  EXPECT_EQ(FGrid->DBGrid()->Columns()[qty].DispPrecision, 3);
  // Row 1 is A3 with 2.5 both by orderno and by quantity descending, so the sorting chosen above
  // does not matter here.
  EXPECT_EQ(Data(1, qty).toString(), U("2.500"));
  // Outside every column: nothing selected.
  EXPECT_EQ(FGrid->MenuAt(QPoint(-5, -5)), nullptr);
  EXPECT_EQ(FGrid->SelectedColumnIndex(), -1);
  // Data rows: the form kind's menu.
  QMenu rowsMenu;
  // The grid has menus of its own for titles and footers; for data rows it hands out the one given
  // here.
  FGrid->SetPopupMenu(&rowsMenu);
  EXPECT_EQ(FGrid->MenuAt(DataPoint(qty)), &rowsMenu);
}

TEST_F(DBGridTest, FooterMenuChangesTheSumKindOfNumericColumns) {
  auto grid = Definition();
  Initialize(*grid, "");
  FGrid->SetRecordset(VarFromRecordset(Rows()));
  QApplication::processEvents();
  const int qty = Col("t_qty");
  ASSERT_EQ(FGrid->MenuAt(FooterPoint(qty)), FGrid->FooterMenu());
  EXPECT_TRUE(FGrid->FooterMenuItem(fvtAvg)->isEnabled());
  EXPECT_TRUE(FGrid->FooterMenuItem(fvtSum)->isChecked());
  FGrid->FooterMenuItem(fvtAvg)->trigger();
  EXPECT_EQ(FGrid->DBGrid()->Columns()[qty].Footer.ValueType, fvtAvg);
  // 199.5 / 4 is 49.875, which the two decimals turn into 49.87 or 49.88; the tolerance allows
  // either rounding.
  EXPECT_NEAR(FGrid->DBGrid()->FooterText(qty).toDouble(), 49.875, 0.006);
  // A formula already decides this footer, so its sum kind can't be chosen, although the column is
  // numeric.
  FGrid->MenuAt(FooterPoint(Col("t_twice")));  // a formula
  EXPECT_FALSE(FGrid->FooterMenuItem(fvtSum)->isEnabled());
  FGrid->MenuAt(FooterPoint(Col("t_name")));  // no number
  EXPECT_FALSE(FGrid->FooterMenuItem(fvtNon)->isEnabled());
  FGrid->MenuAt(FooterPoint(1));  // the row numbers
  EXPECT_FALSE(FGrid->FooterMenuItem(fvtCount)->isEnabled());
}

TEST_F(DBGridTest, ColumnDialogSetsTheVisibleColumns) {
  auto grid = Definition();
  Initialize(*grid, "");
  FDialogs.QueueModal([](QObject* o) {
    auto* f = qobject_cast<TfrmVelDBGridColumnSelect*>(o);
    EXPECT_NE(f, nullptr);
    if (!f) return int(mrCancel);
    EXPECT_EQ(f->windowTitle(), U("列显示特性"));
    // The list has an entry for each column, hidden or not, in column order, so item 3 is
    // Columns()[3], 名称.
    EXPECT_EQ(f->List()->count(), 8);
    EXPECT_EQ(f->List()->item(0)->checkState(), Qt::Unchecked);  // the check column
    f->List()->item(3)->setCheckState(Qt::Unchecked);
    return int(QDialog::Accepted);
  });
  FGrid->MenuAt(TitlePoint(2));
  FGrid->ColConfigColMenuItem()->trigger();
  EXPECT_FALSE(FGrid->DBGrid()->Columns()[3].Visible);
  EXPECT_TRUE(FGrid->DBGrid()->Columns()[2].Visible);
}

TEST_F(DBGridTest, LinkCellsRunTheirActionWithTheRowsFields) {
  TVelTestFakeServer server;  // no saved format
  auto grid = Definition();
  Initialize(*grid);
  FGrid->SetRecordset(VarFromRecordset(Rows()));
  QApplication::processEvents();
  // Static, so it may hold runs from an earlier test.
  TTestGridLinkAction::Runs = 0;
  const int code = Col("t_code");
  // A real mouse click, to take the whole way from the view to the action. Row 1 is A3.
  QTest::mouseClick(FGrid->DBGrid()->View()->viewport(), Qt::LeftButton, {},
                    FGrid->DBGrid()->View()->visualRect(FGrid->DBGrid()->Model()->index(1, code)).center());
  EXPECT_EQ(TTestGridLinkAction::Runs, 1);
  EXPECT_EQ(TTestGridLinkAction::Code, U("A3"));
  EXPECT_EQ(TTestGridLinkAction::Global, U("表格测试"));
  // Other columns run nothing; unknown and failing actions give a message.
  FGrid->CellClick(1, Col("t_name"));
  EXPECT_EQ(TTestGridLinkAction::Runs, 1);
  // The failing action has to come last: the messages are cleared on each turn, and the check
  // after the loop reads the one left over.
  for (const char* name : {"TNoSuchLinkAction", "TFailingGridLinkAction"}) {
    grid->FindColumn(U("t_code"))->HyperlinkInfo().SetActionClassName(U(name));
    Initialize(*grid);
    FGrid->SetRecordset(VarFromRecordset(Rows()));
    QApplication::processEvents();
    // Cleared just before the click, so that the single message counted can only come from the
    // click.
    FDialogs.Clear();
    QTest::mouseClick(FGrid->DBGrid()->View()->viewport(), Qt::LeftButton, {},
                      FGrid->DBGrid()->View()->visualRect(FGrid->DBGrid()->Model()->index(1, code)).center());
    ASSERT_EQ(FDialogs.Texts().size(), 1) << name;
  }
  EXPECT_TRUE(FDialogs.Texts()[0].contains(U("链接失败了")));
}

TEST_F(DBGridTest, MultiColumnDefinitionsSpreadOverThePeriods) {
  auto grid = std::make_unique<TVelGridInfo>();
  grid->SetName(QStringLiteral("Default"));
  grid->AddColumn(Def("t_code", "编码", dtString, 0));
  auto qty = Def("t_qty", "数量", dtFloat, 1);
  // One definition stands for several fields: t_qty_01 and t_qty_02 each become a column, with the
  // suffix after the bar in the title. The columns are therefore known only once a recordset
  // arrives, and one without data is an error here.
  qty->SetMultiColumn(true);
  grid->AddColumn(std::move(qty));
  Initialize(*grid, "");
  EXPECT_TRUE(FGrid->MultiColumnMode());
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("t_code"), TVelFieldType::ftWideString, 20);
  rs->AddField(QStringLiteral("t_qty_01"), TVelFieldType::ftFloat);
  rs->AddField(QStringLiteral("t_qty_02"), TVelFieldType::ftFloat);
  rs->AppendRecord({U("A"), 1.0, 2.0});
  FGrid->SetRecordset(VarFromRecordset(rs));
  EXPECT_EQ(Titles(), (QStringList{U("√"), U("序号"), U("编码"), U("数量|01"), U("数量|02")}));
  EXPECT_EQ(Data(0, 4).toString(), U("2"));
  EXPECT_THROW(FGrid->SetRecordset(QVariant()), EVelError);
  // Created only now, so the call count covers SaveFormat alone.
  TVelTestFakeServer server;
  FGrid->SaveFormat();  // not in multi-column mode
  EXPECT_EQ(server.CallCount(), 0);
}

TEST_F(DBGridTest, SavedFormatIsMergedAndSavedAgainWithItsRules) {
  TVelTestFakeServer server;
  // Names only two of the six columns. These come first, in the format's order and with its
  // caption, width and precision; the others follow as the schema defines them.
  AnswerFormat(server, U("<?xml version=\"1.0\" encoding=\"GB2312\"?><Grid><RowColorTransformers>"
                       "<RowColorTransformer Express=\"t_qty\" Comparer=\"大于\" Value1=\"100\" Value2=\"\" Color=\"65280\"/>"
                       "</RowColorTransformers><Columns>"
                       "<Column Name=\"t_qty\" Caption=\"件数\" Width=\"90\" Precision=\"1\" Alignment=\"右对齐\" Sort=\"\" SortIndex=\"-1\" SumType=\"合计\" Visible=\"是\"/>"
                       "<Column Name=\"t_name\" Caption=\"名称\" Width=\"60\" Precision=\"0\" Alignment=\"左对齐\" Sort=\"\" SortIndex=\"-1\" SumType=\"\" Visible=\"否\"/>"
                       "</Columns></Grid>"));
  auto grid = Definition();
  Initialize(*grid);
  ASSERT_GE(server.CallCount(), 1);
  EXPECT_EQ(TVelParameters(server.Calls()[0].Session).GetValue(QStringLiteral("sName")).toString(), U("表格测试-Default"));
  // The format is merged into a copy, as the definition may serve other grids.
  EXPECT_EQ(grid->FindColumn(U("t_qty"))->Caption(), U("数量"));  // the schema's own definition is untouched
  EXPECT_EQ(Titles().mid(0, 5), (QStringList{U("√"), U("序号"), U("件数"), U("名称"), U("编码")}));
  EXPECT_FALSE(FGrid->DBGrid()->Columns()[Col("t_name")].Visible);
  FGrid->SetRecordset(VarFromRecordset(Rows()));
  // The rule wins over "hBackColor"; rows below 100 keep theirs.
  EXPECT_EQ(Data(0, Col("t_code"), Qt::BackgroundRole).value<QColor>(), QColor(0, 255, 0));
  // A1's quantity of -3 does not meet the rule's 100, so its own 红色 still applies.
  EXPECT_EQ(Data(3, Col("t_code"), Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
  // Drops the loading call, so that the one call counted next is the save.
  server.ClearCalls();
  FGrid->SaveFormat();
  ASSERT_EQ(server.CallCount(), 1);
  const TVelFakeCall call = server.LastCall();
  EXPECT_EQ(call.Method, QStringLiteral("SaveGridFormat"));
  const TVelParameters session(call.Session);
  EXPECT_EQ(session.GetValue(QStringLiteral("sName")).toString(), U("表格测试-Default"));
  // Compared as a whole, so order, tabs and attribute order count too. Hidden columns are written
  // with 否, and t_orderno carries 升序 with index 1, which came from the grid's own marking and not
  // from the loaded format.
  EXPECT_EQ(session.GetValue(QStringLiteral("GridXml")).toString(),
            U("<?xml version=\"1.0\" encoding=\"GB18030\"?>\n"
              "<Grid>\n"
              "\t<RowColorTransformers>\n"
              "\t\t<RowColorTransformer Express=\"t_qty\" Comparer=\"大于\" Value1=\"100\" Value2=\"\" Color=\"65280\"/>\n"
              "\t</RowColorTransformers>\n"
              "\t<Columns>\n"
              "\t\t<Column Name=\"t_qty\" Caption=\"件数\" Width=\"90\" Precision=\"1\" Alignment=\"右对齐\" Sort=\"\" SortIndex=\"-1\" SumType=\"合计\" Visible=\"是\"/>\n"
              "\t\t<Column Name=\"t_name\" Caption=\"名称\" Width=\"60\" Precision=\"0\" Alignment=\"左对齐\" Sort=\"\" SortIndex=\"-1\" SumType=\"\" Visible=\"否\"/>\n"
              "\t\t<Column Name=\"t_code\" Caption=\"编码\" Width=\"80\" Precision=\"0\" Alignment=\"左对齐\" Sort=\"\" SortIndex=\"-1\" SumType=\"\" Visible=\"是\"/>\n"
              "\t\t<Column Name=\"t_amt\" Caption=\"金额\" Width=\"80\" Precision=\"0\" Alignment=\"右对齐\" Sort=\"\" SortIndex=\"-1\" SumType=\"\" Visible=\"是\"/>\n"
              "\t\t<Column Name=\"t_twice\" Caption=\"两倍\" Width=\"80\" Precision=\"0\" Alignment=\"右对齐\" Sort=\"\" SortIndex=\"-1\" SumType=\"\" Visible=\"是\"/>\n"
              "\t\t<Column Name=\"t_orderno\" Caption=\"序\" Width=\"80\" Precision=\"0\" Alignment=\"右对齐\" Sort=\"升序\" SortIndex=\"1\" SumType=\"\" Visible=\"是\"/>\n"
              "\t</Columns>\n"
              "</Grid>\n"))
      << session.GetValue(QStringLiteral("GridXml")).toString().toStdString();
}

TEST_F(DBGridTest, AFormatThatDoesNotParseLeavesTheSchemaColumns) {
  TVelTestFakeServer server;
  // The Column element is never closed, so this is not well-formed XML. Had any of it been used,
  // 数量 would stand first behind the row numbers; the titles in schema order show that it was
  // dropped whole, and without a message.
  AnswerFormat(server, U("<Grid><Columns><Column Name=\"t_qty\" Visible=\"否\"></Grid>"));
  auto grid = Definition();
  Initialize(*grid);
  EXPECT_EQ(Titles(), (QStringList{U("√"), U("序号"), U("编码"), U("名称"), U("数量"), U("金额"), U("两倍"), U("序")}));
  EXPECT_TRUE(FDialogs.Texts().isEmpty());
}

}  // namespace DBGridTest
