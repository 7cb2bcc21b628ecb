// The data loader window and the imports that open it: reading a workbook
// into the list, importing row by row (refused rows stay with their
// reason), 取消, and the spreadsheet and XML imports of 商品资料 on the demo
// suite, on both engines.
#include "ExchangeDemoFixture.h"
#include "VelTestActionGrid.h"
#include "VelTestFakeServer.h"
#include "VelTestJetWriter.h"
#include "base/VelError.h"
#include "core/widgets/dlg_multi_sel_frm.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/office/VelExcel.h"
#include "runtime/widgets/sys_data_loader_frm.h"
#include "workflow/widgets/VelLoadFromExcel.h"

#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Tests the data loader window alone and then through the imports that open it. The first half
// writes small workbooks, opens them in a loader on a hand-made schema and answers each row, or
// each step of rows, from a handler; the second half presses the real buttons on the demo suite
// and counts products in the database. A row that is stored leaves the list, and a refused one
// stays with its reason in LoadStatus, so most checks read what is left. Opening a file must come
// before Load, and answers are queued before the call that asks.
QString DL(const char* utf8) { return QString::fromUtf8(utf8); }

// A schema whose default grid lists code, name and quantity of table t,
// and a note the grid hides.
std::unique_ptr<TVelFunctionSchema> LoaderSchema() {
  auto schema = std::make_unique<TVelFunctionSchema>();
  auto grid = std::make_unique<TVelGridInfo>();
  grid->SetName(QStringLiteral("Default"));
  struct TCol {
    const char* Field;
    // Workbook columns are matched to the grid by this caption, so the sheets below use the same
    // words as headings.
    const char* Caption;
    TVelDataType Type;
    bool Visible;
  };
  // The float type is what makes a text in 数量 unreadable for the field. The hidden 备注 is there to
  // show that a missing hidden column is not asked about.
  for (const TCol& c : {TCol{"t_sCode", "编码", dtString, true}, TCol{"t_sName", "名称", dtString, true},
                        TCol{"t_nQty", "数量", dtFloat, true}, TCol{"t_sNote", "备注", dtString, false}}) {
    auto column = std::make_unique<TVelGridColumnInfo>();
    column->SetFullName(QString::fromLatin1(c.Field));
    column->SetCaption(DL(c.Caption));
    column->SetDataType(c.Type);
    column->SetLength(20);
    column->SetVisible(c.Visible);
    grid->AddColumn(std::move(column));
  }
  schema->Grids().Add(std::move(grid));
  return schema;
}

// A workbook of one sheet: the captions, then the rows.
void WriteSheet(const QString& file, const QStringList& captions, const QVector<QVariantList>& rows) {
  QVector<TVelSheetColumn> columns;
  for (const QString& c : captions) {
    TVelSheetColumn column;
    // One part makes a single heading row, so data row n stands in sheet row n + 1. The row
    // numbers in the expected messages follow from this.
    column.TitleParts = QStringList{c};
    columns << column;
  }
  // The exporter pulls each cell through the callback. A row shorter than the captions gives an
  // empty cell, not an index out of range.
  ASSERT_TRUE(ExportSheetToExcel(columns, int(rows.size()), [&](int r, int c) { return rows[r].value(c); }, file));
}

QVector<QVariantList> CodedRows(int count) {
  QVector<QVariantList> rows;
  // Row i holds Ci, 物品i and the quantity i, counted from 1, so a code also tells the row's place.
  for (int i = 1; i <= count; ++i) rows << QVariantList{DL("C%1").arg(i), DL("物品%1").arg(i), i};
  return rows;
}

// The texts of one field in list order, used to see both which rows stayed and why.
QStringList Column(const TVELDBGrids* grid, const char* field) {
  QStringList values;
  const TVelRecordsetPtr& rs = grid->DataSet();
  for (int r = 0; r < rs->RecordCount(); ++r) values << rs->TextAt(r, rs->FieldIndex(QString::fromLatin1(field)));
  return values;
}

class DataLoaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    FSchema = LoaderSchema();
    // The loader gets a bare pointer, and FSchema is declared before FLoader so that it is
    // destroyed after it. The schema is set before FormInit.
    FLoader.SetFunctionSchema(FSchema.get());
    FLoader.FormInit();
  }
  QString File(const char* name) const { return FDir.filePath(DL(name)); }

  TVelDialogRecorder FDialogs;
  QTemporaryDir FDir;
  std::unique_ptr<TVelFunctionSchema> FSchema;
  Tfrm_sys_data_loader FLoader;
};

TEST_F(DataLoaderTest, RefusedRowsStayWithTheirReasons) {
  WriteSheet(File("十行.xlsx"), {DL("编码"), DL("名称"), DL("数量")}, CodedRows(10));
  FLoader.OpenFile(File("十行.xlsx"));
  EXPECT_EQ(FDialogs.Texts(), QStringList()) << "one sheet and every visible column: no question";
  ASSERT_EQ(FLoader.Grid()->_RowCount(), 10);
  EXPECT_TRUE(FLoader.LoadButton()->isEnabled());
  QStringList sent;
  // The handler plays the server: it gets one row's values and reports back through the two
  // references. The error text ends up in the row's LoadStatus.
  FLoader.SetOnLoad([&](QObject*, TVelParameters& row, bool& success, QString& error) {
    const QString code = row.GetValue(QStringLiteral("t_sCode")).toString();
    sent << code;
    // LoadStatus belongs to the list and is no value of the record, so it must not be passed on
    // with the row.
    EXPECT_FALSE(row.Exists(QStringLiteral("LoadStatus")));
    success = code != DL("C3") && code != DL("C7");
    if (!success) error = DL("%1 不合格").arg(code);
  });
  FLoader.Load();
  EXPECT_EQ(sent.size(), 10);
  EXPECT_EQ(FLoader.LoadedCount(), 8);
  EXPECT_EQ(FLoader.FailedCount(), 2);
  EXPECT_EQ(Column(FLoader.Grid(), "t_sCode"), (QStringList{DL("C3"), DL("C7")}));
  EXPECT_EQ(Column(FLoader.Grid(), "LoadStatus"), (QStringList{DL("C3 不合格"), DL("C7 不合格")}));
  // No answer was queued and the rows were still sent, so the recorder's own answer lets the
  // question pass.
  EXPECT_EQ(FDialogs.Texts(), (QStringList{DL("将列表中的数据导入到数据库中吗?"), DL("数据导入完毕：导入 8 条，失败 2 条。")}));
  EXPECT_FALSE(FLoader.CancelButton()->isVisible());

  // A second press sends only what stayed.
  sent.clear();
  // The stored rows are gone from the list, so nothing is sent twice; C3 and C7 get another try.
  FLoader.Load();
  EXPECT_EQ(sent, (QStringList{DL("C3"), DL("C7")}));
}

TEST_F(DataLoaderTest, CancelStopsBeforeTheNextRow) {
  WriteSheet(File("十行.xlsx"), {DL("编码"), DL("名称"), DL("数量")}, CodedRows(10));
  FLoader.OpenFile(File("十行.xlsx"));
  QStringList sent;
  FLoader.SetOnLoad([&](QObject*, TVelParameters& row, bool& success, QString&) {
    sent << row.GetValue(QStringLiteral("t_sCode")).toString();
    // Clicked from inside the handler, while row 5 is in work. The request is only noticed between
    // rows, so C5 is still stored and C6 becomes the first row left.
    if (sent.size() == 5) FLoader.CancelButton()->click();
    success = true;
  });
  FLoader.Load();
  EXPECT_EQ(sent.size(), 5) << "row 5 finishes, no further row";
  EXPECT_EQ(FLoader.Grid()->_RowCount(), 5);
  EXPECT_EQ(Column(FLoader.Grid(), "t_sCode").first(), DL("C6"));
  EXPECT_EQ(FDialogs.Texts(), QStringList{DL("将列表中的数据导入到数据库中吗?")}) << "no final message";
  EXPECT_TRUE(FLoader.OpenButton()->isEnabled());
}

TEST_F(DataLoaderTest, StepsOfRowsKeepEachRowsOutcomeAndStopOnCancel) {
  // 250 rows, row 4 refused by the reader: steps of 100, 100 and 50 rows.
  QVector<QVariantList> rows = CodedRows(250);
  // Index 3 is C4, in sheet row 5. A word in the quantity column is refused when the file is read,
  // long before Load.
  rows[3][2] = DL("很多");
  WriteSheet(File("多行.xlsx"), {DL("编码"), DL("名称"), DL("数量")}, rows);
  FLoader.OpenFile(File("多行.xlsx"));
  ASSERT_EQ(FLoader.Grid()->_RowCount(), 250);
  bool single = false;
  // With both handlers set, the one for steps is used and this one must stay silent.
  FLoader.SetOnLoad([&](QObject*, TVelParameters&, bool&, QString&) { single = true; });
  QVector<int> steps;
  QStringList sent;
  FLoader.SetOnLoadRows([&](QObject*, std::deque<TVelLoadRow>& step) {
    // The first step covers rows 1 to 100 but holds 99, since C4 is left out without another row
    // moving up.
    steps << int(step.size());
    // Raised in the third step, before any of its rows gets an outcome, so C201 to C250 all fail
    // with this text.
    if (steps.size() == 3) throw EVelError(DL("服务器不可用"));
    for (TVelLoadRow& row : step) {
      const QString code = row.Values.GetValue(QStringLiteral("t_sCode")).toString();
      sent << code;
      EXPECT_FALSE(row.Values.Exists(QStringLiteral("LoadStatus")));
      // Every tenth row refused.
      row.Success = !code.endsWith(QLatin1Char('0'));
      if (!row.Success) row.ErrorMsg = code + DL(" 重复");
    }
  });
  FLoader.Load();
  EXPECT_FALSE(single);
  EXPECT_EQ(steps, (QVector<int>{99, 100, 50})) << "the reader's refusal is no row of a step";
  EXPECT_FALSE(sent.contains(DL("C4")));
  // 99 and 100 rows were sent in the first two steps, and 20 of them were refused: 179 stored.
  EXPECT_EQ(FLoader.LoadedCount(), 199 - 20);
  // C4 from the reader, the 20 refused codes and the 50 rows of the failed step make the 71 rows
  // left.
  EXPECT_EQ(FLoader.FailedCount(), 1 + 20 + 50);
  const QStringList left = Column(FLoader.Grid(), "t_sCode");
  const QStringList status = Column(FLoader.Grid(), "LoadStatus");
  ASSERT_EQ(left.size(), 71);
  EXPECT_EQ(left.mid(0, 3), (QStringList{DL("C4"), DL("C10"), DL("C20")})) << "refused rows stay in their order";
  EXPECT_EQ(status.at(0), DL("第 5 行 C 列“数量”：不是数字"));
  EXPECT_EQ(status.at(1), DL("C10 重复"));
  // Index 0 is C4 and 1 to 20 are the refused codes, so the failed step starts at 21.
  EXPECT_EQ(left.at(21), DL("C201"));
  EXPECT_EQ(status.at(21), DL("服务器不可用")) << "a step's error is each of its rows' reason";

  // 取消 during a step: that step finishes, no further one begins.
  FLoader.OpenFile(File("多行.xlsx"));
  steps.clear();
  FDialogs.Clear();
  FLoader.SetOnLoadRows([&](QObject*, std::deque<TVelLoadRow>& step) {
    steps << int(step.size());
    FLoader.CancelButton()->click();
    for (TVelLoadRow& row : step) row.Success = true;
  });
  FLoader.Load();
  EXPECT_EQ(steps, QVector<int>{99});
  // 250 less the 99 stored: C4 and everything from C101 on.
  EXPECT_EQ(FLoader.Grid()->_RowCount(), 151);
  EXPECT_EQ(Column(FLoader.Grid(), "t_sCode").mid(0, 2), (QStringList{DL("C4"), DL("C101")}));
  EXPECT_EQ(FDialogs.Texts(), QStringList{DL("将列表中的数据导入到数据库中吗?")}) << "no final message";
}

// 涂抹 in a function whose data object has no unique elements (its
// constraint is the one that matches nothing): the import says there is no
// unique constraint and asks the server nothing.
TEST(LoaderUpdateTest, WithoutUniqueElementsItSaysSoAndLocatesNothing) {
  // Only queries are counted, because locating the record to update would need one.
  TVelTestFakeServer server;
  int asked = 0;
  server.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [&](const TVelFakeCall&) {
    ++asked;
    TVelCallResult r;
    r.result = 1;
    return r;
  });
  const std::unique_ptr<TVelFunctionSchema> schema = LoaderSchema();
  TVelTestActionGrid grid;
  TVelLoadFromExcel action;
  TVelParameters global;
  global.SetValue(DL("帐套信息.帐套位置"), QString());
  // Taken from an empty schema, so it is the text the data object itself gives when no element is
  // unique.
  global.SetValue(DL("数据信息.唯一字符串"), TVelFunctionSchema().DefaultDataObject()->UniqueString());
  action.SetGlobalParamstr(global.Str());
  TVelParameters session;
  session.SetValue(DL("会话信息.操作表名"), QStringLiteral("t"));
  action.SetSessionParamstr(session.Str());
  action.SetDBGrid(&grid);
  action.SetFunctionSchema(schema.get());
  TVelDialogRecorder dialogs;
  // Starts as true, so the false checked at the end must have been set by UpdateRow.
  bool success = true;
  QString message;
  // Called in place of showing the loader while Execute is still running. UpdateRow is tried from
  // here, when the action has its window open, and the loader is then cancelled.
  dialogs.QueueModal([&](QObject* o) {
    if (!qobject_cast<Tfrm_sys_data_loader*>(o)) return int(mrCancel);
    TVelParameters row;
    row.SetValue(QStringLiteral("t_sCode"), DL("C1"));
    action.UpdateRow(row, success, message);
    return int(mrCancel);
  });
  QVariant rec;
  action.Execute(rec);
  EXPECT_FALSE(success);
  EXPECT_EQ(message, DL("未发现唯一性约束的定义，无法进行此操作。"));
  EXPECT_EQ(asked, 0);
}

TEST_F(DataLoaderTest, AnEmptyListAndNoHandlerDoNothing) {
  bool called = false;
  FLoader.SetOnLoad([&](QObject*, TVelParameters&, bool&, QString&) { called = true; });
  // No file was opened. Load returns before the question, which is why no text is recorded either.
  FLoader.Load();
  EXPECT_FALSE(called);
  EXPECT_TRUE(FDialogs.Texts().isEmpty());
  EXPECT_FALSE(FLoader.LoadButton()->isEnabled());
}

TEST_F(DataLoaderTest, MissingColumnsAreAskedAndRefusedCellsNeverSent) {
  // 数量 is missing (asked), 备注 is hidden (neither asked nor reported).
  WriteSheet(File("缺列.xlsx"), {DL("编码"), DL("名称")}, {{DL("A1"), DL("甲")}});
  // Queued first, because OpenFile asks while it reads.
  FDialogs.QueueAnswer(mrNo);
  FLoader.OpenFile(File("缺列.xlsx"));
  ASSERT_EQ(FDialogs.Texts().size(), 1);
  EXPECT_EQ(FDialogs.Texts().first(), DL("文件中缺少字段：数量\n是否继续？"));
  EXPECT_EQ(FLoader.Grid()->_RowCount(), 0) << "No leaves the list as it was";

  // A quantity the field refuses: the row is marked and not sent.
  FDialogs.Clear();
  WriteSheet(File("错.xlsx"), {DL("编码"), DL("名称"), DL("数量")},
             {{DL("B1"), DL("乙"), 2}, {DL("B2"), DL("丙"), DL("很多")}});
  FLoader.OpenFile(File("错.xlsx"));
  ASSERT_EQ(FLoader.Grid()->_RowCount(), 2);
  QStringList sent;
  // Accepts whatever arrives, so a row left in the list can only have been stopped before the
  // handler.
  FLoader.SetOnLoad([&](QObject*, TVelParameters& row, bool& success, QString&) {
    sent << row.GetValue(QStringLiteral("t_sCode")).toString();
    success = true;
  });
  FLoader.Load();
  EXPECT_EQ(sent, QStringList{DL("B1")});
  // B2 is the second data row, so it stands in sheet row 3. Its message comes from reading the
  // file, and Load leaves it as it is.
  EXPECT_EQ(Column(FLoader.Grid(), "LoadStatus"), QStringList{DL("第 3 行 C 列“数量”：不是数字")});

  // A file the loader cannot read: its message, and the list stays.
  FDialogs.Clear();
  // No such file was written; the message is about its format. B2 from the file before is still
  // listed.
  FLoader.OpenFile(File("无.csv"));
  EXPECT_EQ(FDialogs.Texts(), QStringList{DL("无法进行当前格式的文件导入。")});
  EXPECT_EQ(FLoader.Grid()->_RowCount(), 1);
}

// ---- the imports of 商品资料 on the demo suite ----------------------------------------

class ProductImportTest : public TVelExchangeDemoTest {
protected:
  QStringList Functions() const override { return {DL("基础资料-商品资料")}; }
};

TEST_P(ProductImportTest, AWorkbookWithARefusedCellStoresTheOtherRows) {
  // Counted first, so the checks speak of what was added and not of how many products the demo
  // has.
  const int before = Products();
  const int listed = FWindow->Grid()->_RowCount();
  // Press runs the button and hands the loader it opens to the lambda; the checks inside happen
  // while that window is open.
  Press("装入", [&](Tfrm_sys_data_loader& loader) {
    loader.OpenFile(File("商品-有错误.xlsx"));
    ASSERT_EQ(loader.Grid()->_RowCount(), 4);
    loader.Load();
    EXPECT_EQ(Column(loader.Grid(), "bas_product_sCode"), QStringList{DL("CW0002")});
    EXPECT_EQ(Column(loader.Grid(), "LoadStatus"), QStringList{DL("第 3 行 F 列“标准售价”：不是数字")});
  });
  EXPECT_EQ(Products(), before + 3);
  EXPECT_EQ(Products("sCode = 'CW0004' AND nPrice = 18 AND sUnit = '个'"), 1);
  EXPECT_EQ(FWindow->Grid()->_RowCount(), listed + 3) << "stored rows join the list";

  // The same codes again: refused by the key, with its caption.
  Dialogs.Clear();
  Press("装入", [&](Tfrm_sys_data_loader& loader) {
    loader.OpenFile(File("商品-有错误.xlsx"));
    loader.Load();
    // All four rows stay this time: three are refused because their codes were stored a moment
    // ago, and CW0002 still has its unreadable price.
    ASSERT_EQ(loader.Grid()->_RowCount(), 4);
    EXPECT_EQ(Column(loader.Grid(), "LoadStatus").at(0), DL("已经存在“商品编号”相同的记录。"));
  });
  EXPECT_EQ(Products(), before + 3);
}

TEST_P(ProductImportTest, RowsTheServerRefusesInAStepLeaveNothingAndTheOthersStay) {
  // Row 3 repeats row 1's code, row 4's name is longer than its element.
  WriteSheet(File("一批.xlsx"), {DL("商品编号"), DL("商品名称"), DL("单位"), DL("标准售价")},
             {{DL("DA0001"), DL("甲"), DL("个"), 1},
              {DL("DA0002"), DL("乙"), DL("个"), 2},
              {DL("DA0001"), DL("丙"), DL("个"), 3},
              {DL("DA0003"), QString(300, QLatin1Char('x')), DL("个"), 4},
              {DL("DA0004"), DL("丁"), DL("个"), 5}});
  const int before = Products();
  Press("装入", [&](Tfrm_sys_data_loader& loader) {
    loader.OpenFile(File("一批.xlsx"));
    ASSERT_EQ(loader.Grid()->_RowCount(), 5);
    loader.Load();
    // DA0001, DA0002 and DA0004 are stored. A refused row in the middle of a step must not take
    // the rows around it along.
    EXPECT_EQ(loader.LoadedCount(), 3);
    EXPECT_EQ(Column(loader.Grid(), "bas_product_sCode"), (QStringList{DL("DA0001"), DL("DA0003")}));
    const QStringList status = Column(loader.Grid(), "LoadStatus");
    ASSERT_EQ(status.size(), 2);
    EXPECT_EQ(status.at(0), DL("已经存在“商品编号”相同的记录。"));
    // For the name that is too long, only the presence of a reason is checked.
    EXPECT_FALSE(status.at(1).isEmpty());
  });
  EXPECT_EQ(Products(), before + 3);
  EXPECT_EQ(Products("sCode = 'DA0001' AND sName = '甲'"), 1) << "the refused repeat left nothing";
  EXPECT_EQ(Products("sCode = 'DA0004' AND nPrice = 5"), 1) << "the row after the refusals is stored";
  // The stored rows joined the list with the ids the suite gave them.
  const TVelRecordsetPtr& listed = FWindow->Grid()->DataSet();
  QStringList joined;
  for (int r = 0; r < listed->RecordCount(); ++r) {
    const QString code = listed->TextAt(r, listed->FieldIndex(QStringLiteral("bas_product_sCode")));
    // The list also holds the demo's own products, which are passed over by their code.
    if (!code.startsWith(DL("DA"))) continue;
    joined << code;
    // The rid in the list must be the one stored under the same code. Were the returned ids
    // matched by position without regard to the refused rows, DA0004 would carry a wrong one.
    EXPECT_EQ(listed->ValueAt(r, listed->FieldIndex(QStringLiteral("bas_product_rid"))).toLongLong(),
              Conn().QueryValue(DL("SELECT rid FROM bas_product WHERE sCode = ?"), {code}).toLongLong());
  }
  // Sorted, so the order in which the rows joined plays no part here.
  joined.sort();
  EXPECT_EQ(joined, (QStringList{DL("DA0001"), DL("DA0002"), DL("DA0004")}));
}

// One row of a step the server refuses (the demo's own code SP0001), first,
// in the middle or last: the others are stored and join the function's
// list, the refused one does not, and the counters the import closes with
// count the stored rows alone.
TEST_P(ProductImportTest, ARowTheServerRefusesInAStepIsNotListedAsStored) {
  const struct Case {
    const char* What;
    int Refused;  // its row in the sheet, from 0
  } cases[] = {{"first", 0}, {"in the middle", 1}, {"last", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    QVector<QVariantList> rows;
    QStringList stored;
    for (int i = 0; i < 3; ++i) {
      // The refused position is part of each code: the first pass stores DR01 and DR02, the second
      // DR10 and DR12, the third DR20 and DR21. No pass meets a code stored by an earlier one.
      const QString code = i == c.Refused ? DL("SP0001") : DL("DR%1%2").arg(c.Refused).arg(i);
      if (i != c.Refused) stored << code;
      rows << QVariantList{code, DL("新品%1").arg(i), DL("个"), i + 1};
    }
    const QString file = File("一步.xlsx");
    WriteSheet(file, {DL("商品编号"), DL("商品名称"), DL("单位"), DL("标准售价")}, rows);
    // Both counts are read again in each pass, because every pass adds two products.
    const int before = Products();
    const int listed = FWindow->Grid()->_RowCount();
    Dialogs.Clear();
    Press("装入", [&](Tfrm_sys_data_loader& loader) {
      loader.OpenFile(file);
      ASSERT_EQ(loader.Grid()->_RowCount(), 3);
      loader.Load();
      EXPECT_EQ(loader.LoadedCount(), 2);
      EXPECT_EQ(loader.FailedCount(), 1);
      EXPECT_EQ(Column(loader.Grid(), "bas_product_sCode"), QStringList{DL("SP0001")});
      EXPECT_EQ(Column(loader.Grid(), "LoadStatus"), QStringList{DL("已经存在“商品编号”相同的记录。")});
      // The closing message is the last text recorded. An empty recorder would give an empty text
      // here and fail the check without an index error.
      EXPECT_EQ(Dialogs.Texts().value(Dialogs.Texts().size() - 1), DL("数据导入完毕：导入 2 条，失败 1 条。"));
    });
    EXPECT_EQ(Products(), before + 2);
    const QStringList codes = Column(FWindow->Grid(), "bas_product_sCode");
    // New rows are appended, so everything past the old count is what this import added, in sheet
    // order.
    EXPECT_EQ(codes.mid(listed), stored) << "only the stored rows join the list";
    EXPECT_EQ(Products("sCode = 'SP0001'"), 1);
  }
}

TEST_P(ProductImportTest, SmearTakesOnlyTheChosenFieldsOfLocatedRecords) {
  Press("装入", [&](Tfrm_sys_data_loader& loader) {
    loader.OpenFile(File("商品-新品.xlsx"));
    loader.Load();
  });
  // These five have to be stored first, as the update below needs an existing record to locate.
  ASSERT_EQ(Products("sCode LIKE 'XP%'"), 5);
  // A changed price and name for XP0001, and a code nobody has.
  WriteSheet(File("改价.xlsx"), {DL("商品编号"), DL("商品名称"), DL("标准售价")},
             {{DL("XP0001"), DL("改了名字"), 13.5}, {DL("ZZ9999"), DL("无此商品"), 1}});
  Press("装入", [&](Tfrm_sys_data_loader& loader) {
    // Asks about the button relative to its window, so the answer does not depend on whether the
    // window itself is on screen.
    EXPECT_TRUE(loader.UpdateButton()->isVisibleTo(&loader)) << "the button's 允许涂抹=是";
    loader.OpenFile(File("改价.xlsx"));
    ASSERT_EQ(loader.Grid()->_RowCount(), 2);
    QStringList offered;
    // Queued before the click that opens the choice. It ticks 标准售价 alone and leaves through the
    // window's own OK button, so the result is the one the window sets.
    Dialogs.QueueModal([&](QObject* o) {
      auto* f = qobject_cast<Tfrm_dlg_multi_sel*>(o);
      EXPECT_NE(f, nullptr);
      if (!f) return int(mrCancel);
      EXPECT_EQ(f->windowTitle(), DL("涂抹"));
      for (int i = 0; i < f->lst_items->count(); ++i) {
        offered << f->lst_items->item(i)->text();
        if (f->lst_items->item(i)->text() == DL("标准售价")) f->lst_items->item(i)->setCheckState(Qt::Checked);
      }
      f->btn_ok->click();
      return f->result();
    });
    loader.UpdateButton()->click();
    EXPECT_TRUE(offered.contains(DL("商品名称")));
    EXPECT_FALSE(offered.contains(DL("装入状态")));
    // The function's record form names the chosen field.
    EXPECT_EQ(loader.OverrideFields(), QStringList{QStringLiteral("nPrice")});
    // XP0001 was located and leaves the list as a stored row would; ZZ9999 stays with the reason
    // that no record matches.
    ASSERT_EQ(loader.Grid()->_RowCount(), 1) << "the located row is done";
    EXPECT_EQ(loader.Grid()->GetFieldValue(QStringLiteral("LoadStatus")).toString(),
              DL("未在数据库中发现与当前记录相对应的信息，无法进行此操作。"));
  });
  EXPECT_EQ(Products("sCode = 'XP0001' AND nPrice = 13.5 AND sName = '荧光笔'"), 1) << "only 标准售价 changed";
}

TEST_P(ProductImportTest, XmlRecordsGetDefaultsForWhatTheyLeaveOut) {
  const QString xml = File("商品.xml");
  QFile f(xml);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The elements are named after the fields without the table's prefix. XM0002 leaves out the
  // price and both records leave out sSpec, and the entity in the first name has to arrive as a
  // plain ampersand.
  f.write(DL("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<货品><条><sCode>XM0001</sCode><sName>订书机 &amp; 钉</sName>"
             "<nPrice>9.5</nPrice></条><条><sCode>XM0002</sCode><sName>胶水</sName></条></货品>")
              .toUtf8());
  f.close();
  // Kept outside the lambda for the second half of the test. The action belongs to the function's
  // window, which stays open after Press.
  TVelLoadFromXml* action = nullptr;
  Press("XML装入", [&](Tfrm_sys_data_loader& loader) {
    action = dynamic_cast<TVelLoadFromXml*>(FWindow->ButtonManager()->ActionOf(DL("XML装入")));
    ASSERT_NE(action, nullptr);
    // Called directly with the path, so no file has to be chosen in a dialog.
    action->ReadXmlFile(xml, loader.Grid());
    ASSERT_EQ(loader.Grid()->_RowCount(), 2);
    EXPECT_EQ(Column(loader.Grid(), "bas_product_nPrice"), (QStringList{DL("9.5"), DL("0")}));
    EXPECT_EQ(Column(loader.Grid(), "bas_product_sSpec"), (QStringList{QString(), QString()}));
    // Column shows Null and an empty text alike, so this check makes sure that the default is an
    // empty text. The last product query relies on it with sSpec = ''.
    EXPECT_FALSE(loader.Grid()->DataSet()->IsNullAt(1, loader.Grid()->DataSet()->FieldIndex(DL("bas_product_sSpec"))));
    loader.Load();
    EXPECT_EQ(loader.Grid()->_RowCount(), 0) << Column(loader.Grid(), "LoadStatus").join(QLatin1Char('|')).toStdString();
  });
  EXPECT_EQ(Products("sCode = 'XM0001' AND sName = '订书机 & 钉' AND nPrice = 9.5"), 1);
  EXPECT_EQ(Products("sCode = 'XM0002' AND nPrice = 0 AND sSpec = ''"), 1);

  // A document type is refused before anything is read.
  ASSERT_NE(action, nullptr);
  // The same path is written over, and the action reads the new content on its next call.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x \"y\">]><a><b><sCode>&x;</sCode></b></a>");
  f.close();
  // A loader of its own, because the one opened by the button is only used inside Press. It needs
  // the same two steps before use, schema and FormInit.
  Tfrm_sys_data_loader loader;
  loader.SetFunctionSchema(FWindow->FunctionSchema().get());
  loader.FormInit();
  try {
    action->ReadXmlFile(xml, loader.Grid());
    ADD_FAILURE() << "no error";
  } catch (const EVelError& e) {
    EXPECT_TRUE(e.Message().contains(DL("文档类型声明"))) << e.Message().toStdString();
  }
}

TEST_P(ProductImportTest, ADatabaseTableWithQuotedNamesLoadsAfterTheQuestion) {
  const QString mdb = File("商品.mdb");
  // The bytes are kept before the import so that the end of the test can show the file unchanged.
  const QByteArray original = [&] {
    QFile f(mdb);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  Press("Access装入", [&](Tfrm_sys_data_loader& loader) {
    auto* action = dynamic_cast<TVelLoadFromAccess*>(FWindow->ButtonManager()->ActionOf(DL("Access装入")));
    ASSERT_NE(action, nullptr);
    // The table has no 成本价, so reading it stops at a question; yes lets the two rows load.
    Dialogs.QueueAnswer(mrYes);
    action->ReadDatabaseFile(mdb, loader.Grid());
    ASSERT_EQ(Dialogs.Texts().size(), 1);
    EXPECT_TRUE(Dialogs.Texts().first().startsWith(DL("找不到列 "))) << Dialogs.Texts().first().toStdString();
    EXPECT_TRUE(Dialogs.Texts().first().contains(DL("成本价")));
    EXPECT_TRUE(Dialogs.Texts().first().endsWith(DL(" 是否继续？")));
    ASSERT_EQ(loader.Grid()->_RowCount(), 2);
    loader.Load();
    EXPECT_EQ(loader.Grid()->_RowCount(), 0) << loader.Grid()->GetFieldValue(QStringLiteral("LoadStatus")).toString().toStdString();

    // A file of the old Jet format is read through its staged copy; one
    // that only looks like one is refused with the reader's message.
    const QString jet = File("旧商品.mdb");
    QString error;
    ASSERT_TRUE(VelWriteLegacyProductsFile(jet, &error)) << error.toStdString();
    // The recorder already holds texts from the first file and its Load, so the new question is
    // counted from here.
    const qsizetype asked = Dialogs.Texts().size();
    Dialogs.QueueAnswer(mrYes);
    action->ReadDatabaseFile(jet, loader.Grid());
    ASSERT_EQ(Dialogs.Texts().size(), asked + 1);
    EXPECT_TRUE(Dialogs.Texts().last().contains(DL("成本价"))) << Dialogs.Texts().last().toStdString();
    // The first file's rows had left the list when they were stored, so these two come from the
    // old file alone.
    ASSERT_EQ(loader.Grid()->_RowCount(), 2);
    EXPECT_EQ(Column(loader.Grid(), "bas_product_sCode"), (QStringList{DL("JK0001"), DL("JK0002")}));
    const QString fake = File("旧.mdb");
    QFile f(fake);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length is given because the text holds zero bytes, and the first of them would end it at
    // once: 4 bytes, 15 letters and blanks, and a closing zero make 20.
    f.write(QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(200, '\0'));
    f.close();
    try {
      action->ReadDatabaseFile(fake, loader.Grid());
      ADD_FAILURE() << "no error";
    } catch (const EVelError& e) {
      EXPECT_TRUE(e.Message().startsWith(DL("无法读取 Access 数据库 "))) << e.Message().toStdString();
    }
    // The failed read must not clear the list first: JK0001 and JK0002 are still there.
    EXPECT_EQ(loader.Grid()->_RowCount(), 2) << "the list read before stays";
  });
  EXPECT_EQ(Products("sCode IN ('YP0001', 'YP0002')"), 2);
  EXPECT_EQ(Products("sCode = 'YP0001' AND nPrice = 4.5 AND sSpec = 'A4 蓝色'"), 1);
  QFile f(mdb);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), original) << "the user's file is only read";
}

TEST_P(ProductImportTest, TheServerRefusesAUserWithout增加) {
  // demo keeps 装入 on 商品资料 but loses 增加.
  Conn().Execute(DL("UPDATE sys_grant SET sGrant = ? WHERE sUserName = ? AND sFunction = ?"),
                 {DL("查询\r\n装入"), DL("演示用户"), DL("基础资料\\商品资料")});
  // Logged on again and the function opened anew, so that both the session and the window start
  // from the changed grant.
  Demo = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  FWindow = Open(Demo, DL("基础资料-商品资料"));
  ASSERT_NE(FWindow, nullptr);
  const int before = Products();
  Press("装入", [&](Tfrm_sys_data_loader& loader) {
    loader.OpenFile(File("商品-新品.xlsx"));
    loader.Load();
    // All five rows stay with a reason that names the missing right, and the count of products
    // below does not move.
    ASSERT_EQ(loader.Grid()->_RowCount(), 5);
    EXPECT_TRUE(loader.Grid()->GetFieldValue(QStringLiteral("LoadStatus")).toString().contains(DL("增加")))
        << loader.Grid()->GetFieldValue(QStringLiteral("LoadStatus")).toString().toStdString();
  });
  EXPECT_EQ(Products(), before);
}

// Tests written with TEST_P run only where they are instantiated; without this line none of the
// product imports would be run on any engine.
VEL_INSTANTIATE_DB_TEST(ProductImportTest);

}  // namespace
