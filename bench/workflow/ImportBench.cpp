// 2,000 rows of a workbook imported through the data loader and the
// spreadsheet import (TVelLoadFromExcel): the workbook opened into the
// loader's list, then 装入 row by row (the values converted by the
// function's elements, one insert call of the in-process business server
// each, the stored row appended to the function's grid). Beside it, in the
// same run, 2,000 single-row INSERT transactions straight through sqlite3
// (and libpq) on the same database. 3 passes each; the import reports
// ratio_to_raw, its median over the raw median (goal: 6 or below on each
// engine).
//
// SQLite always; PostgreSQL when VELMOR_TEST_PG holds a server's libpq
// conninfo.
#include "../BenchScratchSuite.h"
#include "../BenchSmoke.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelGridActionAdapter.h"
#include "runtime/widgets/sys_data_loader_frm.h"
#include "workflow/widgets/VelLoadFromExcel.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>
#include <vector>
#include <xlsxwriter.h>

namespace VelImportBench {

// Shared by the raw passes and the workbook, so both sides of the ratio store the same number of
// rows; the check after an import compares against it too.
const int Records = VelBenchSize(2000, 50);
const int Passes = VelBenchSize(3, 1);

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// The raw INSERT and the suite's dictionary rows name these columns, so a renamed or added column
// has to be carried through to both.
const char* const kCreate =
    "CREATE TABLE bench_item (rid INTEGER NOT NULL PRIMARY KEY, orderno INTEGER, sCode VARCHAR(20), sName VARCHAR(60), "
    "iQty INTEGER, hCreater VARCHAR(30), hCDate VARCHAR(10), hModifier VARCHAR(30), hMDate VARCHAR(10), hSysTime VARCHAR(30), "
    "hSeqStamp INTEGER)";
// Five placeholders take rid, orderno, code, name and quantity, in that order; the six remaining
// columns are literals, so a raw row fills the table's eleven columns.
const char* const kRawInsert =
    "INSERT INTO bench_item (rid, orderno, sCode, sName, iQty, hCreater, hCDate, hModifier, hMDate, hSysTime, hSeqStamp) "
    "VALUES (?, ?, ?, ?, ?, 'raw', '2026-12-14', 'raw', '2026-12-14', '2026-12-14 05:00:00', 0)";

// One description of a column, read three times: for the sys_element rows, for the in-memory
// schema and for the workbook's captions. A length of 0 marks the integer column.
struct TElement {
  const char* field;
  const char* caption;
  const char* type;
  int length;
};
// The order is also the workbook's column order: Workbook() writes caption c into column c, then
// code, name and number into columns 0, 1 and 2. Reordering here means reordering there.
const TElement kElements[] = {{"sCode", "编号", "字符串", 20}, {"sName", "名称", "字符串", 60}, {"iQty", "数量", "整数", 0}};

// The suite with 基准-装入 over bench_item (empty), served in-process.
struct Suite : TVelBenchScratchSuite {
  // The function is described twice and both must agree: the callback given to the base creates
  // the table and its dictionary rows in the database, while the body builds the same data,
  // elements and grid as objects for the action.
  explicit Suite(bool pg)
      : TVelBenchScratchSuite(pg, QStringLiteral(VELMOR_BENCH_SOURCE_DIR), QStringLiteral("bench_import"), [](TVelConnection& c) {
          c.ExecuteNative(QString::fromLatin1(kCreate));
          VelSuiteBuilder::InsertRow(c, "sys_data", {{"sDataName", "bench_item"}, {"sKind", S("实体")}, {"sTableName", "bench_item"}});
          int order = 0;
          // The pre-increment numbers the elements 1, 2, 3 in the order of kElements.
          for (const TElement& e : kElements)
            VelSuiteBuilder::InsertRow(c, "sys_element",
                                       {{"sDataName", "bench_item"}, {"sTableName", "bench_item"}, {"sFieldName", e.field},
                                        {"sFullName", QString("bench_item_") + e.field}, {"sCaption", S(e.caption)},
                                        {"sDataType", S(e.type)}, {"sGroup", S("基本")}, {"iMaxLength", e.length}, {"orderno", ++order}});
          VelSuiteBuilder::InsertRow(c, "sys_function",
                                     {{"sSystem", S("基准")}, {"sFunction", S("基准-装入")}, {"sDataName", "bench_item"}, {"sEnabled", S("是")}});
        }) {
    // info and dir belong to the base, which is fully constructed before this body runs.
    VelDorvane::Install(std::make_shared<TVelFixedSuiteLocator>(info, dir.path()));
    auto data = std::make_unique<TVelDataInfo>();
    data->SetName(QStringLiteral("bench_item"));
    data->SetTableName(QStringLiteral("bench_item"));
    auto grid = std::make_unique<TVelGridInfo>();
    grid->SetName(QStringLiteral("Default"));
    // Element and grid column are tied by their full name, e.g. bench_item_sCode. The column
    // copies it from the element, so the element is moved into the data last; after the move el is
    // null.
    for (const TElement& e : kElements) {
      auto el = std::make_unique<TVelElementInfo>();
      el->SetTableName(QStringLiteral("bench_item"));
      el->SetFieldName(QString::fromLatin1(e.field));
      el->SetFullName(QStringLiteral("bench_item_") + el->FieldName());
      el->SetCaption(S(e.caption));
      el->SetDataType(S(e.type));
      el->SetSection(S("基本"));
      el->SetMaxLength(e.length);
      auto column = std::make_unique<TVelGridColumnInfo>();
      column->SetFullName(el->FullName());
      column->SetCaption(el->Caption());
      column->SetVisible(true);
      column->SetLength(e.length);
      // Lengths 20 and 60 give dtString, the 0 of iQty gives dtInteger.
      column->SetDataType(e.length > 0 ? dtString : dtInteger);
      grid->AddColumn(std::move(column));
      data->AddElement(std::move(el));
    }
    schema.Datas().Add(std::move(data));
    schema.Grids().Add(std::move(grid));
    global.AddParamstr(FunctionGlobal(S("基准-装入"), QStringLiteral("bench_item")));
    global.SetValue(S("帐套信息.帐套位置"), QString());
  }

  // Opens its own connection per call. LoaderImport compares the counts before and after a pass,
  // so rows left by earlier passes do no harm: 6,000 before must become 8,000 after a pass of
  // 2,000.
  int Count() const { return TVelConnection::Open(info.ConnectionString, info.OpenOptions)->QueryValue(QStringLiteral("SELECT COUNT(*) FROM bench_item")).toInt(); }
  // The start value of the raw passes' rid; COALESCE turns the NULL that MAX gives on an empty
  // table into 0.
  qint64 MaxRid() const {
    return TVelConnection::Open(info.ConnectionString, info.OpenOptions)->QueryValue(QStringLiteral("SELECT COALESCE(MAX(rid), 0) FROM bench_item")).toLongLong();
  }

  TVelFunctionSchema schema;
  TVelParameters global;
};

Suite& TheSuite(bool pg) { return VelBenchSuite<Suite>(pg); }

// Index 0 is SQLite, 1 is PostgreSQL. The raw benchmarks fill their entry after their last pass
// and LoaderImport reads it, so raw has to run first; otherwise the baseline is still 0.
double RawMedian[2] = {0, 0};

// Kind, pass and row make the code distinct across passes and between the two sides: ("X", 2, 15)
// gives X2-15, while raw rows begin with R.
QByteArray Code(const char* kind, int pass, int i) { return QByteArray(kind) + QByteArray::number(pass) + "-" + QByteArray::number(i); }

// The workbook of one pass: 编号, 名称, 数量.
QString Workbook(const Suite& s, bool pg, int pass) {
  // Engine and pass are part of the name, so no pass overwrites another's workbook.
  const QString file = s.dir.filePath(QStringLiteral("import-%1-%2.xlsx").arg(pg).arg(pass));
  lxw_workbook* wb = workbook_new(QFile::encodeName(file).constData());
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
  // Row 0 holds the captions and the data fills rows 1 to Records, hence the inclusive bound of
  // the next loop.
  for (int c = 0; c < 3; ++c) worksheet_write_string(ws, 0, lxw_col_t(c), kElements[c].caption, nullptr);
  for (int i = 1; i <= Records; ++i) {
    worksheet_write_string(ws, lxw_row_t(i), 0, Code("X", pass, i).constData(), nullptr);
    worksheet_write_string(ws, lxw_row_t(i), 1, "基准名称", nullptr);
    worksheet_write_number(ws, lxw_row_t(i), 2, i, nullptr);
  }
  // libxlsxwriter assembles the file and frees wb here, so the path is of use to a reader from
  // this point on.
  workbook_close(wb);
  return file;
}

// Answers every box with OK and works the loader when it shows: the
// workbook opened, then 装入.
class TLoaderDriver : public IVelDialogHandler {
public:
  // Registers itself as the dialog handler and keeps the one before it, which the destructor puts
  // back. Drivers must therefore end in the reverse order of their creation.
  explicit TLoaderDriver(QString File) : FFile(std::move(File)) { FPrevious = VelDialogs::SetHandler(this); }
  ~TLoaderDriver() override { VelDialogs::SetHandler(FPrevious); }
  int MessageBox(const TVelMessageRequest&) override { return mrOk; }
  // Does the user's work synchronously inside the modal call. The rows are stored by the time it
  // returns, so mrCancel merely ends the dialog; a dialog of another type is cancelled untouched.
  int ExecModal(QObject* dialog) override {
    if (auto* loader = qobject_cast<Tfrm_sys_data_loader*>(dialog)) {
      loader->OpenFile(FFile);
      // Taken between opening and loading, so it counts what came out of the workbook,
      // independently of what Load() then stores.
      Read = loader->Grid()->_RowCount();
      loader->Load();
      Loaded = loader->LoadedCount();
    }
    return mrCancel;
  }
  int Read = 0;
  int Loaded = 0;

private:
  QString FFile;
  IVelDialogHandler* FPrevious = nullptr;
};

void RawSqlite(benchmark::State& state) {
  Suite& s = TheSuite(false);
  sqlite3* db = VelBenchOpenSqlite(s);
  std::vector<double> passes;
  int pass = 0;
  // Read once, ahead of the timed loop, so the query is no part of a pass.
  qint64 rid = s.MaxRid();
  for (auto _ : state) {
    ++pass;
    // The lambda captures pass by reference and so sees its current number, which keeps the codes
    // of successive passes apart.
    passes.push_back(VelBenchRawSqlitePass(state, db, kRawInsert, Records, rid, [&](int i) { return Code("R", pass, i); }, "基准名称"));
  }
  sqlite3_close(db);
  // Published after the loop, when the passes are complete, for LoaderImport to divide by.
  RawMedian[0] = VelBenchMedian(passes);
  VelBenchReport(state, passes, 0);
}

void RawLibpq(benchmark::State& state) {
  // Leaves before the PostgreSQL suite or a connection is made.
  if (VelBenchSkipWithoutPg(state)) return;
  Suite& s = TheSuite(true);
  PGconn* db = PQconnectdb(s.pgConninfo.constData());
  std::vector<double> passes;
  int pass = 0;
  qint64 rid = s.MaxRid();
  for (auto _ : state) {
    ++pass;
    passes.push_back(VelBenchRawLibpqPass(state, db, kRawInsert, Records, rid, [&](int i) { return Code("R", pass, i); }, "基准名称"));
  }
  PQfinish(db);
  RawMedian[1] = VelBenchMedian(passes);
  VelBenchReport(state, passes, 0);
}

// Runs the whole import action once per pass. Execute() shows the loader, the driver's ExecModal
// opens the workbook and loads it, and control comes back here to check the result.
void LoaderImport(benchmark::State& state, bool pg) {
  if (pg && VelBenchSkipWithoutPg(state)) return;
  Suite& s = TheSuite(pg);
  std::vector<double> passes;
  int pass = 0;
  for (auto _ : state) {
    ++pass;
    // Writing the workbook, counting the rows and setting up the grid and action stay outside the
    // benchmark's time.
    state.PauseTiming();
    const QString file = Workbook(s, pg, pass);
    const int before = s.Count();
    TVELDBGrids grid;
    TVelGridActionAdapter adapter(&grid);
    TVelLoadFromExcel action;
    action.SetGlobalParamstr(s.global.Str());
    TVelParameters session;
    session.SetValue(S("会话信息.操作表名"), QStringLiteral("bench_item"));
    action.SetSessionParamstr(session.Str());
    action.SetFunctionSchema(&s.schema);
    action.SetDBGrid(&adapter);
    action.SetGrantControl(false);
    action.Initialize();
    // Has to exist before Execute() asks for its dialog. Declared last, it is destroyed first and
    // restores the previous handler while the action and grid still live.
    TLoaderDriver driver(file);
    state.ResumeTiming();
    const auto start = TVelBenchClock::now();
    QVariant rec;
    action.Execute(rec);
    // The pass's own clock stops here, before the checking query below, which therefore does not
    // enter the median.
    passes.push_back(VelBenchSeconds(start));
    // Three separate checks: rows read from the workbook, rows the loader reports as stored, and
    // rows the table really gained.
    if (driver.Read != Records || driver.Loaded != Records || s.Count() != before + Records)
      state.SkipWithError("not every row was read and stored");
  }
  VelBenchReport(state, passes, RawMedian[pg ? 1 : 0]);
}

void LoaderSqlite(benchmark::State& state) { LoaderImport(state, false); }
void LoaderPostgreSQL(benchmark::State& state) { LoaderImport(state, true); }

// The initializer is there for its side effect: it registers the benchmarks before main() runs
// them. The raw one of an engine comes first because its median is the loader's baseline.
const bool Registered = VelBenchRegisterRawFirst<Suite>(Passes, {"ImportBench/RawSqlite", RawSqlite, "ImportBench/LoaderSqlite", LoaderSqlite},
                                                        {"ImportBench/RawLibpq", RawLibpq, "ImportBench/LoaderPostgreSQL", LoaderPostgreSQL});

}  // namespace VelImportBench
