/*
 * Drives a pivot model through its public calls and checks grid rows, cell texts, record mappings
 * and the parameters it hands out. A test first loads parameters and builds one column per pivot
 * value, then feeds in recordsets and reads the result by row id and column name. Selection goes
 * the other way: the model asks a fake grid for the current column, the selected block and the
 * user's choice among several records. The last test covers the free functions for day lists and
 * day captions, which need no model.
 */
#include "base/VelError.h"
#include "core/VelParameters.h"
#include "definitions/VelFunctionSchema.h"
#include "runtime/VelPivotModel.h"

#include <gtest/gtest.h>

namespace {

const QString T = QStringLiteral("hr_shift");
// Field names carry the table prefix, so F("sShift") is hr_shift_sShift.
QString F(const char* s) { return T + QLatin1Char('_') + QString::fromUtf8(s); }

// The grid side as a plain object: a current cell and a selected block.
struct FakeGrid : IVelPivotGrid {
  QString Field;
  QList<int> Rows;
  QStringList Fields;
  // A zero-based position in the records offered, not a record id; a negative value stands for a
  // cancelled choice.
  int Chosen = -1;
  int ChoiceCount = 0;
  QString SelectedField() const override { return Field; }
  // With no current field the call fails and leaves both output lists as they were.
  bool SelectedCells(QList<int>& R, QStringList& C) override {
    if (Field.isEmpty()) return false;
    R = Rows;
    C = Fields;
    return true;
  }
  bool ChooseRecord(const TVelRecordsetPtr& Records, int& Row) override {
    ChoiceCount = Records->RecordCount();
    Row = Chosen;
    return Chosen >= 0;
  }
};

std::unique_ptr<TVelGridInfo> ShiftGrid() {
  auto grid = std::make_unique<TVelGridInfo>();
  grid->SetName(QStringLiteral("Default"));
  for (const char* f : {"sEmployee", "sDept", "dDay", "sKind", "sShift"}) {
    auto c = std::make_unique<TVelGridColumnInfo>();
    c->SetFullName(F(f));
    c->SetCaption(QString::fromUtf8(f));
    c->SetVisible(true);
    grid->AddColumn(std::move(c));
  }
  return grid;
}

// Values are matched to fields by position, so each row must list rid, employee, department, day,
// kind and shift in that order.
QVariant Records(const QList<QVariantList>& rows) {
  auto rs = TVelRecordset::Create();
  for (const char* f : {"rid", "sEmployee", "sDept", "dDay", "sKind", "sShift"})
    rs->AddField(F(f), QByteArray(f) == "rid" ? TVelFieldType::ftInteger : TVelFieldType::ftWideString, 50);
  for (const QVariantList& r : rows) rs->AppendRecord(r);
  return VarFromRecordset(rs);
}

// GoogleTest builds a new fixture for each test, so repository contents and row ids never carry
// over from one test to the next.
struct PivotFixture : ::testing::Test {
  TVelPivotModel model;
  FakeGrid grid;
  std::unique_ptr<TVelGridInfo> info = ShiftGrid();

  void Load(const QString& pivots, const QStringList& values, const QString& calc = F("sDept")) {
    model.Grid = &grid;
    // A parameter that is absent from this table reads as an empty string through the lambda
    // below.
    const QHash<QString, QString> params{{QStringLiteral("显示字段"), F("sShift")},
                                         {QStringLiteral("分组字段"), F("sEmployee")},
                                         {QStringLiteral("多栏字段"), pivots},
                                         {QStringLiteral("计算字段"), calc}};
    // Parameters must come before BuildColumns, because they name the fields from which the
    // columns are made. The lambda refers to the local table and is valid only until Load returns.
    model.LoadParameters([&](const QString& n) { return params.value(n); }, T);
    model.BuildColumns(*info, values);
  }
  // The name of a pivot column is the display field plus the pivot value, for example
  // hr_shift_sShift_2013-03-01.
  QString Col(const QString& v) const { return F("sShift") + QLatin1Char('_') + v; }
};

TEST_F(PivotFixture, TwoRecordsInOneCellLeaveOneByOne) {
  Load(F("dDay"), {QStringLiteral("2013-03-01"), QStringLiteral("2013-03-02")});
  // Both records share employee and day, so they fall into one row and one cell, whose text joins
  // their shifts with a comma.
  model.AddToRepository(Records({{1, "张三", "门店", "2013-03-01", "", "A"}, {2, "张三", "门店", "2013-03-01", "", "B"}}));
  ASSERT_EQ(model.GridData()->RecordCount(), 1);
  const int row = model.RowIdAt(0);
  EXPECT_EQ(model.CellText(row, Col("2013-03-01")), QStringLiteral("A,B"));
  // Removal goes by rid: taking out 1 turns "A,B" into "B", and taking out 2 leaves the cell empty
  // with no mapping or inner record behind.
  model.RemoveFromRepository(1);
  EXPECT_EQ(model.CellText(row, Col("2013-03-01")), QStringLiteral("B"));
  model.RemoveFromRepository(2);
  EXPECT_EQ(model.CellText(row, Col("2013-03-01")), QString());
  EXPECT_TRUE(model.RidMappings().isEmpty());
  EXPECT_EQ(model.InnerDataSet()->RecordCount(), 0);
}

TEST_F(PivotFixture, RecordOutsideEveryColumnKeepsRowAndCalcValues) {
  Load(F("dDay"), {QStringLiteral("2013-03-01")});
  // April 9 has no column here. The record still creates its group row and fills the department,
  // but it gets no mapping because there is no cell to tie it to.
  model.AddToRepository(Records({{7, "李四", "仓库", "2013-04-09", "", "早班"}}));
  ASSERT_EQ(model.GridData()->RecordCount(), 1);
  EXPECT_EQ(VelCellText(*model.GridData(), 0, F("sEmployee")), QStringLiteral("李四"));
  EXPECT_EQ(VelCellText(*model.GridData(), 0, F("sDept")), QStringLiteral("仓库"));
  EXPECT_EQ(model.CellText(model.RowIdAt(0), Col("2013-03-01")), QString());
  EXPECT_TRUE(model.RidMappings().isEmpty());
}

TEST_F(PivotFixture, TwoPivotFieldsSplitTheValue) {
  // The C++ literal holds a single backslash, which separates the parts in the order of the pivot
  // fields: 2013 for dDay, A for sKind. The caption shows a bar instead, while the field name
  // keeps the backslash.
  Load(F("dDay") + QStringLiteral(";") + F("sKind"), {QStringLiteral("2013\\A")});
  const TVelPivotColumnInfo* c = model.PivotColumnInfos().front().get();
  EXPECT_EQ(c->ColumnCaption(), QStringLiteral("2013|A"));
  EXPECT_EQ(c->ColumnFieldName(), Col("2013\\A"));
  EXPECT_EQ(c->GetValue(F("dDay")).toString(), QStringLiteral("2013"));
  EXPECT_EQ(c->GetValue(F("sKind")).toString(), QStringLiteral("A"));
  // The kind is a lower-case "a", yet the record lands in column A, so matching pivot values
  // ignores case.
  model.AddToRepository(Records({{3, "王五", "", "2013", "a", "晚班"}}));
  EXPECT_EQ(model.CellText(model.RowIdAt(0), Col("2013\\A")), QStringLiteral("晚班"));
}

TEST_F(PivotFixture, ValidityRangeMarksEarlierCellsInvalid) {
  QStringList days;
  for (int d = 1; d <= 7; ++d) days << QStringLiteral("2013-03-0%1").arg(d);
  Load(F("dDay"), days);
  auto rows = TVelRecordset::Create();
  rows->AddField(F("sEmployee"), TVelFieldType::ftWideString, 20);
  rows->AddField(QStringLiteral("hBegValue"), TVelFieldType::ftWideString, 20);
  // The start value is inclusive: days 1 to 4 are locked for this row, and days 5 to 7 can be
  // edited.
  rows->AppendRecord({QStringLiteral("张三"), QStringLiteral("2013-03-05")});
  // The result is an error text, so an empty string means success.
  EXPECT_TRUE(model.LoadGroupByRows(rows).isEmpty());
  for (int d = 1; d <= 7; ++d)
    EXPECT_EQ(model.IsCellEditableAt(0, Col(days[d - 1])), d >= 5) << d;
  // Group and calculated columns stay locked whatever the validity range says.
  EXPECT_FALSE(model.IsCellEditableAt(0, F("sEmployee")));
  EXPECT_FALSE(model.IsCellEditableAt(0, F("sDept")));
  auto missing = TVelRecordset::Create();
  missing->AddField(QStringLiteral("x"), TVelFieldType::ftInteger);
  EXPECT_EQ(model.LoadGroupByRows(missing), QStringLiteral("分组数据中缺少字段：") + F("sEmployee"));
}

TEST_F(PivotFixture, ReadOnlyPivotShowsButOffersNothing) {
  Load(F("dDay"), {QStringLiteral("2013-03-01")});
  model.ReadOnlyPivot = true;
  model.AddToRepository(Records({{1, "张三", "", "2013-03-01", "", "A"}}));
  EXPECT_EQ(model.CellText(model.RowIdAt(0), Col("2013-03-01")), QStringLiteral("A"));
  grid.Field = Col("2013-03-01");
  grid.Rows = {model.RowIdAt(0)};
  grid.Fields = {grid.Field};
  QList<int> ids;
  // True only says that the selection could be read; in read-only mode the id list is still empty,
  // so a caller has to check both.
  EXPECT_TRUE(model.GetSelectedRepositoryIds(ids));
  EXPECT_TRUE(ids.isEmpty());
  QVariant p;
  EXPECT_FALSE(model.GetRepositoryParameters(p));
}

TEST_F(PivotFixture, RowIdsGoOnAfterClearAndNewRecordsetIsAdopted) {
  Load(F("dDay"), {QStringLiteral("2013-03-01")});
  model.AddToRepository(Records({{1, "张三", "", "2013-03-01", "", "A"}, {2, "李四", "", "2013-03-01", "", "B"}}));
  EXPECT_EQ(model.InnerRowId(), 2);
  // Clearing drops the rows and the inner dataset but not the row counter. The next row therefore
  // gets id 3, and an old id cannot point at a new row.
  model.ClearRepository();
  EXPECT_EQ(model.GridData()->RecordCount(), 0);
  EXPECT_EQ(model.InnerDataSet(), nullptr);
  model.AddToRepository(Records({{5, "王五", "", "2013-03-01", "", "C"}}));
  EXPECT_EQ(model.RowIdAt(0), 3);
  EXPECT_EQ(model.InnerDataSet()->RecordCount(), 1);
  EXPECT_FALSE(model.GetRecordParamStr(5).isNull());
  EXPECT_TRUE(model.GetRecordParamStr(1).isNull());
}

TEST_F(PivotFixture, UpdateMovesTheRecordToItsNewCell) {
  Load(F("dDay"), {QStringLiteral("2013-03-01"), QStringLiteral("2013-03-02")});
  model.AddToRepository(Records({{1, "张三", "", "2013-03-01", "", "A"}}));
  // Same rid, new employee and day: the old row stays with an empty cell, a second row appears,
  // and the single mapping now points to that one.
  model.UpdateToRepository(Records({{1, "李四", "", "2013-03-02", "", "C"}}));
  ASSERT_EQ(model.GridData()->RecordCount(), 2);
  EXPECT_EQ(model.CellText(model.RowIdAt(0), Col("2013-03-01")), QString());
  EXPECT_EQ(model.CellText(model.RowIdAt(1), Col("2013-03-02")), QStringLiteral("C"));
  ASSERT_EQ(model.RidMappings().size(), 1);
  EXPECT_EQ(model.RidMappings().front().RowId, model.RowIdAt(1));
  EXPECT_EQ(model.InnerDataSet()->RecordCount(), 1);
}

TEST_F(PivotFixture, RepeatedPivotValueIsRefused) {
  try {
    // Both values would produce the column name hr_shift_sShift_x, so building must throw and name
    // that column.
    Load(F("dDay"), {QStringLiteral("x"), QStringLiteral("x")});
    FAIL() << "no error";
  } catch (const EVelError& e) {
    EXPECT_TRUE(e.Message().contains(Col("x"))) << e.Message().toStdString();
  }
}

TEST_F(PivotFixture, ParameterAndColumnChecks) {
  struct Case {
    QHash<QString, QString> params;
    const char* message;
  };
  const QString d = QStringLiteral("显示字段"), g = QStringLiteral("分组字段"), p = QStringLiteral("多栏字段");
  // Each of the first three cases supplies what the one before lacked, which pins the order of the
  // checks: display, group, then pivot field. The last has all three but names two sources for the
  // pivot values, which exclude each other.
  const Case cases[] = {
      {{}, "未定义显示字段，请在参数“显示字段”中进行定义。"},
      {{{d, F("sShift")}}, "未定义分组字段，请在参数“分组字段”中进行定义。"},
      {{{d, F("sShift")}, {g, F("sEmployee")}}, "未定义多栏字段，请在参数“多栏字段”中进行定义。"},
      {{{d, F("sShift")}, {g, F("sEmployee")}, {p, F("dDay")}, {QStringLiteral("多栏数据查询逻辑"), QStringLiteral("q")},
        {QStringLiteral("多栏数据来源字典"), QStringLiteral("d")}},
       "“多栏数据来源逻辑”与“多栏数据来源字典”不能同时指定"},
  };
  for (const Case& c : cases) {
    // A fresh model per case keeps parameters loaded earlier from satisfying a later check.
    TVelPivotModel m;
    try {
      m.LoadParameters([&](const QString& n) { return c.params.value(n); }, T);
      ADD_FAILURE() << c.message;
    } catch (const EVelError& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
    }
  }
  TVelPivotModel m;
  // A group field unknown to the grid passes LoadParameters, which sees no column list, and is
  // caught only in BuildColumns.
  const QHash<QString, QString> ok{{d, F("sShift")}, {g, F("sMissing")}, {p, F("dDay")}};
  m.LoadParameters([&](const QString& n) { return ok.value(n); }, T);
  EXPECT_THROW(m.BuildColumns(*info, {QStringLiteral("1")}), EVelError);
}

TEST_F(PivotFixture, SelectionGivesIdsAndASeveralRecordCellAsksWhichOne) {
  Load(F("dDay"), {QStringLiteral("2013-03-01"), QStringLiteral("2013-03-02")});
  model.AddToRepository(Records({{1, "张三", "", "2013-03-01", "", "A"},
                                 {2, "张三", "", "2013-03-01", "", "B"},
                                 {3, "李四", "", "2013-03-02", "", "C"}}));
  grid.Field = Col("2013-03-01");
  // The block is two rows by two columns; ids come from the filled cells, and the two empty ones
  // add nothing.
  grid.Rows = {model.RowIdAt(0), model.RowIdAt(1)};
  grid.Fields = {Col("2013-03-01"), Col("2013-03-02")};
  QList<int> ids;
  ASSERT_TRUE(model.GetSelectedRepositoryIds(ids));
  EXPECT_EQ(ids, (QList<int>{1, 2, 3}));

  // The single-cell calls below combine this located row with the grid's current field.
  model.LocateRow(model.RowIdAt(0));
  EXPECT_TRUE(model.HasRepositoryItemSelected());
  QVariant p;
  // Position 1 picks the second of the two records in the cell, the one with shift B.
  grid.Chosen = 1;
  ASSERT_TRUE(model.GetRepositoryParameters(p));
  EXPECT_EQ(grid.ChoiceCount, 2);
  const TVelParameters chosen(p);
  // Each value can be read by its short name and by its prefixed one.
  EXPECT_EQ(chosen.GetValue(QStringLiteral("sShift")).toString(), QStringLiteral("B"));
  EXPECT_EQ(chosen.GetValue(F("sShift")).toString(), QStringLiteral("B"));
  grid.Chosen = -1;
  EXPECT_FALSE(model.GetRepositoryParameters(p));

  grid.Field = Col("2013-03-02");
  EXPECT_FALSE(model.HasRepositoryItemSelected());  // the 张三 row has no record there
  // An empty cell still yields parameters: the employee comes from the located row and the day
  // from the column.
  const TVelParameters cell(model.GetCellParamStr(grid.Field));
  EXPECT_EQ(cell.GetValue(QStringLiteral("sEmployee")).toString(), QStringLiteral("张三"));
  EXPECT_EQ(cell.GetValue(QStringLiteral("dDay")).toString(), QStringLiteral("2013-03-02"));
  TVelParameters session;
  model.AddPivotSessionParameters(session);
  // Every entry ends with a line break, including the last.
  EXPECT_EQ(session.GetValue(QStringLiteral("PivotConfig_GroupByColumns")).toString(), F("sEmployee") + QStringLiteral("\r\n"));
  EXPECT_EQ(session.GetValue(QStringLiteral("PivotConfig_PivotMappings")).toString(),
            Col("2013-03-01") + QStringLiteral("=2013-03-01\r\n") + Col("2013-03-02") + QStringLiteral("=2013-03-02\r\n"));
  EXPECT_EQ(session.GetValue(QStringLiteral("会话信息.操作表名")).toString(), T);
  EXPECT_EQ(session.GetValue(QStringLiteral("sEmployee")).toString(), QStringLiteral("张三"));
}

TEST(PivotDays, WeekOfMarchWithAndWithoutRestDays) {
  // March 1, 2013 is a Friday, so skipping rest days drops the 2nd and 3rd and leaves five of
  // seven days, both ends included. A reversed range gives an empty list.
  const QDate b(2013, 3, 1), e(2013, 3, 7);
  EXPECT_EQ(VelPivotDays(b, e, true, VelIsWeekDay),
            (QStringList{"2013-03-01", "2013-03-04", "2013-03-05", "2013-03-06", "2013-03-07"}));
  EXPECT_EQ(VelPivotDays(b, e, false, VelIsWeekDay).size(), 7);
  EXPECT_TRUE(VelPivotDays(e, b, false, VelIsWeekDay).isEmpty());
  // The caption is the two-digit day of the month; with the flag set, the weekday character goes
  // on a line above it, as for Sunday the 3rd.
  EXPECT_EQ(VelPivotDayCaption(QStringLiteral("2013-03-01"), false), QStringLiteral("01"));
  EXPECT_EQ(VelPivotDayCaption(QStringLiteral("2013-03-03"), true), QStringLiteral("日\r\n03"));
  EXPECT_EQ(VelPivotDayCaption(QStringLiteral("2013-03-04"), true), QStringLiteral("一\r\n04"));
}

}  // namespace
