// The record grid on 200,000 mixed rows of a SQLite file, beside the
// physical baseline of the same run:
//   - opening: the query into a recordset, attached to a grid shown at
//     1280x800 with a sum and a count footer and a sort marker, and the
//     first page painted, against a raw sqlite3 scan reading every column;
//   - paging: then 20 jumps over the result (the last page included), each
//     page of new rows painted by the window and into an image, against
//     the same jumps over the same rows in Qt's own table view (its texts
//     in memory, its default delegate);
//   - the two together against the raw scan, reported: the pages cost the
//     same whatever the number of rows, the scan grows with them;
//   - a title-click sort of a text column against SQLite's ORDER BY;
//   - the filter "name like '%12%' or code like '%12%'" against SQLite's
//     WHERE with the same LIKE;
//   - the same opening and paging through the schema-driven grid (columns
//     from a definition, a saved colour rule, "hBackColor" rows, sums, red
//     negatives) against a raw scan of its query and Qt's table view;
// and, reported beside them, a page painted near the end over one near the
// start, and the end to end time with the query through the in-process
// business server (the same kind of rows in the suite's operation log).
//
// Every figure is taken over several repetitions; the last benchmark prints
// the ratios of the medians. The two openings take their raw scan and the
// table view's paging in each repetition right before their own run, so
// that ours and the baselines come from the same minutes of a machine whose
// load moves.
#include "base/VelVariant.h"
#include "core/VelParameters.h"
#include "core/cio_sys_query.h"
#include "core/cio_sys_system.h"
#include "dorvane/VelDorvane.h"
#include "core/VelDataTypes.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/com/VelBusinessServer.h"
#include "platform/ado/VelConnection.h"

#include "../BenchDemoSuite.h"
#include "../BenchSmoke.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

const int Rows = VelBenchSize(200000, 2000);
const int Repetitions = VelBenchSize(5, 1);
const QString kStage = QStringLiteral(VELMOR_BENCH_STAGE_DIR);

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

std::map<std::string, std::vector<double>>& Times() {
  static std::map<std::string, std::vector<double>> times;
  return times;
}

double Median(const std::string& name) {
  std::vector<double> v = Times()[name];
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_editors";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

const char* const Columns = "id, code, name, qty, price, amount, day, remark";

// The table of mixed rows: integers, codes, names, numbers and dates (or,
// in a suite, operation log lines of the same kinds of values).
void FillTable(TVelConnection& c, const QString& create, const QString& insert, bool logRows) {
  if (!create.isEmpty()) c.ExecuteNative(create);
  TVelTransaction tr(c);
  for (int i = 0; i < Rows; ++i) {
    const QString code = QStringLiteral("P%1").arg(100000 + (qint64(i) * 7919) % Rows);
    const QString name = QStringLiteral("物料名称 %1").arg((qint64(i) * 104729) % 99991);
    const QString day = QDate(2026, 1, 1).addDays(i % 365).toString(Qt::ISODate);
    const QVariant remark = i % 5 ? QVariant(QStringLiteral("备注 %1").arg(i % 97)) : QVariant();
    if (logRows)
      c.ExecuteNative(insert, {code, QStringLiteral("系统"), name, QStringLiteral("查询"), remark, QStringLiteral("host"),
                               day + QStringLiteral(" 08:00:00")});
    else
      c.ExecuteNative(insert, {i, code, name, i % 1000, (i % 1000) * 0.25, (i % 977) * 1.5, day, remark});
  }
  tr.Commit();
}

struct TSuite {
  QTemporaryDir Dir;
  QString File = Dir.filePath(QStringLiteral("bench.mdb"));
  QString ConnectionString = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + File;
  TSuite() {
    TVelOpenOptions o;
    o.CreateFile = true;
    auto c = TVelConnection::Open(ConnectionString, o);
    FillTable(*c,
              QStringLiteral("CREATE TABLE t (id INTEGER NOT NULL, code TEXT(20) COLLATE NOCASE, name TEXT(60) COLLATE NOCASE, "
                             "qty INTEGER, price DOUBLE, amount DOUBLE, day DATE, remark TEXT(40) COLLATE NOCASE)"),
              QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?, ?, ?, ?, ?)"), false);
  }
  sqlite3* OpenRaw() const {
    sqlite3* db = nullptr;
    sqlite3_open_v2(File.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    return db;
  }
};

TSuite& Suite() {
  static TSuite s;
  return s;
}

// Reads every column of every row the statement gives.
qint64 RawScan(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  qint64 sum = 0;
  const int n = sqlite3_column_count(st);
  while (sqlite3_step(st) == SQLITE_ROW)
    for (int c = 0; c < n; ++c) {
      switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER: sum += sqlite3_column_int64(st, c); break;
        case SQLITE_FLOAT: sum += qint64(sqlite3_column_double(st, c)); break;
        case SQLITE_TEXT: sum += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0); break;
        default: break;
      }
    }
  sqlite3_finalize(st);
  return sum;
}

void Record(benchmark::State& state, const std::string& name, double seconds) {
  state.SetIterationTime(seconds);
  Times()[name].push_back(seconds);
}

// One raw scan of the statement, its time kept under the name.
double TimeRawScan(sqlite3* db, const std::string& name, const char* sql) {
  const auto start = Clock::now();
  benchmark::DoNotOptimize(RawScan(db, sql));
  const double seconds = Seconds(start);
  Times()[name].push_back(seconds);
  return seconds;
}

void RunRaw(benchmark::State& state, const std::string& name, const QByteArray& sql) {
  sqlite3* db = Suite().OpenRaw();
  for (auto _ : state) state.SetIterationTime(TimeRawScan(db, name, sql.constData()));
  sqlite3_close(db);
}

// The grid as the benchmark opens it: shown at 1280x800, a count footer on
// the code, a sum footer on the amount, a sort marker on the quantity.
std::unique_ptr<TVELDBGrids> MakeGrid() {
  App();
  auto grid = std::make_unique<TVELDBGrids>();
  QVector<TVelGridColumn> columns;
  for (const char* f : {"id", "code", "name", "qty", "price", "amount", "day", "remark"}) {
    TVelGridColumn c;
    c.FieldName = QString::fromLatin1(f);
    c.Title = c.FieldName;
    c.Width = 140;
    columns << c;
  }
  columns[1].Footer.ValueType = fvtCount;
  columns[5].Footer.ValueType = fvtSum;
  columns[5].DispPrecision = 2;
  columns[3].SortMarker = smDownEh;
  grid->SetColumns(columns);
  grid->resize(1280, 800);
  grid->show();
  QApplication::processEvents();
  return grid;
}

QImage& Canvas() {
  static QImage image(1280, 800, QImage::Format_ARGB32_Premultiplied);
  return image;
}

// Paints what the grid shows now into an image.
void PaintPage(TVELDBGrids& grid) {
  QImage& image = Canvas();
  QPainter p(&image);
  grid.render(&p);
}

void ScrollTo(TVELDBGrids& grid, int row) {
  grid.View()->verticalScrollBar()->setValue(row);
  QApplication::processEvents();
}

// ---- Qt's own table view over the same rows ---------------------------

// The rows of t as the grid shows their texts (amounts with two decimals),
// read into memory once: the model hands them to the view as they are.
class TBareModel : public QAbstractTableModel {
public:
  TBareModel() {
    sqlite3* db = Suite().OpenRaw();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, (QByteArray("SELECT ") + Columns + " FROM t").constData(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::array<QString, 8> row;
      for (int c = 0; c < 8; ++c) {
        if (sqlite3_column_type(st, c) == SQLITE_NULL) continue;
        row[size_t(c)] = c == 5 ? QString::number(sqlite3_column_double(st, c), 'f', 2)
                                : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
      }
      FRows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(FRows.size()); }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 8; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::DisplayRole) return FRows[size_t(index.row())][size_t(index.column())];
    if (role == Qt::TextAlignmentRole) {
      const bool number = index.column() == 0 || (index.column() >= 3 && index.column() <= 5);
      return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return QVariant();
  }

private:
  std::vector<std::array<QString, 8>> FRows;
};

TBareModel& BareModel() {
  static TBareModel* model = new TBareModel;
  return *model;
}

// The 20 jumps of a grid's paging, each page painted by the window and into
// an image.
void Page(QAbstractItemView* view, const std::function<void()>& paintPage) {
  const int max = view->verticalScrollBar()->maximum();
  for (int k = 1; k <= 20; ++k) {
    view->verticalScrollBar()->setValue(int(qint64(max) * k / 20));
    QApplication::processEvents();
    paintPage();
  }
}

// Qt's table view paging over the same rows, shown as the grid is (1280x800,
// columns of 140, rows of the grid's height); its time kept under the name.
void TimeBarePages(const std::string& name, int rowHeight) {
  QTableView view;
  view.setModel(&BareModel());
  view.verticalHeader()->setDefaultSectionSize(rowHeight);
  for (int c = 0; c < 8; ++c) view.setColumnWidth(c, 140);
  view.resize(1280, 800);
  view.show();
  QApplication::processEvents();
  const auto start = Clock::now();
  Page(&view, [&] {
    QPainter p(&Canvas());
    view.render(&p);
  });
  Times()[name].push_back(Seconds(start));
}

void BM_GridOpenAndScroll(benchmark::State& state) {
  auto connection = TVelConnection::Open(Suite().ConnectionString);
  sqlite3* db = Suite().OpenRaw();
  const QByteArray raw = QByteArray("SELECT ") + Columns + " FROM t";
  for (auto _ : state) {
    TimeRawScan(db, "raw_scan", raw.constData());
    auto grid = MakeGrid();
    TimeBarePages("bare_pages", grid->View()->verticalHeader()->defaultSectionSize());
    const auto start = Clock::now();
    TVelRecordsetPtr rs = connection->Query(QStringLiteral("SELECT ") + QString::fromLatin1(Columns) + QStringLiteral(" FROM t"));
    grid->Set_RecordSet(VarFromRecordset(rs));
    PaintPage(*grid);
    const double open = Seconds(start);
    Page(grid->View(), [&] { PaintPage(*grid); });
    const double total = Seconds(start);
    Times()["grid_open"].push_back(open);
    Times()["grid_pages"].push_back(total - open);
    Record(state, "grid_open_scroll", total);
    if (grid->FooterText(1) != QString::number(Rows)) state.SkipWithError("count footer wrong");
    state.PauseTiming();
    grid.reset();
    rs.reset();
    state.ResumeTiming();
  }
  sqlite3_close(db);
}

// ---- through the schema-driven grid ------------------------------------

// The same rows with a row colour column (every 50th row 红色, every 77th
// 蓝色), as the schema grid reads them: a table of its own, made once.
const char* const ColourQuery = "SELECT id, code, name, qty, price, amount, day, remark, hBackColor FROM tc";

void MakeColourTable() {
  static const bool made = [] {
    auto c = TVelConnection::Open(Suite().ConnectionString);
    c->ExecuteNative(QStringLiteral("CREATE TABLE tc (id INTEGER NOT NULL, code TEXT(20) COLLATE NOCASE, name TEXT(60) COLLATE NOCASE, "
                                    "qty INTEGER, price DOUBLE, amount DOUBLE, day DATE, remark TEXT(40) COLLATE NOCASE, "
                                    "hBackColor TEXT(10))"));
    c->ExecuteNative(QString::fromUtf8("INSERT INTO tc SELECT id, code, name, qty, price, amount, day, remark, "
                                       "CASE WHEN id % 50 = 0 THEN '红色' WHEN id % 77 = 0 THEN '蓝色' ELSE '' END FROM t"));
    return true;
  }();
  (void)made;
}

// Answers the saved format of the benchmark's grid (one colour rule) and
// nothing else.
class TFormatServer : public IVelBusinessServer {
public:
  TVelCallResult Invoke(const QString&, const QString& methodName, const QVariant&, const QVariant&, const QVariant&) override {
    TVelCallResult r;
    if (methodName.compare(QLatin1String("LoadGridFormat"), Qt::CaseInsensitive) != 0) return r;
    auto rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("sConfig"), TVelFieldType::ftWideString, 0);
    rs->AppendRecord({QString::fromUtf8("<Grid><RowColorTransformers><RowColorTransformer Express=\"amount\" "
                                        "Comparer=\"大于\" Value1=\"1400\" Color=\"10092543\"/></RowColorTransformers></Grid>")});
    r.rstrs = VarFromRecordset(rs);
    r.result = 1;
    return r;
  }
};

// The definition: the eight columns, a sum and an average, red negatives,
// decimals and the ascending marker on the quantity.
std::unique_ptr<TVelGridInfo> BenchGridInfo() {
  auto grid = std::make_unique<TVelGridInfo>();
  grid->SetName(QStringLiteral("Default"));
  const struct {
    const char* name;
    TVelDataType type;
    TVelFooterValueType sum;
  } columns[] = {{"id", dtInteger, fvtNon},  {"code", dtString, fvtNon},     {"name", dtString, fvtNon}, {"qty", dtInteger, fvtSum},
                 {"price", dtFloat, fvtAvg}, {"amount", dtCurrency, fvtSum}, {"day", dtDate, fvtNon},    {"remark", dtString, fvtNon}};
  int i = 0;
  for (const auto& c : columns) {
    auto col = std::make_unique<TVelGridColumnInfo>();
    col->SetFullName(QString::fromLatin1(c.name));
    col->SetCaption(col->FullName());
    col->SetDataType(c.type);
    col->SetSumType(c.sum);
    col->SetIndex(i++);
    col->SetWidth(140);
    col->SetVisible(true);
    col->SetPrecision(c.type == dtFloat ? 2 : 0);
    col->SetRedWhenNegative(IsNumericDataType(c.type));
    if (QLatin1String(c.name) == QLatin1String("qty")) {
      col->SetSortMarker(smUpEh);  // 升序
      col->SetSortIndex(1);
    }
    grid->AddColumn(std::move(col));
  }
  return grid;
}

void BM_SchemaGridOpenAndScroll(benchmark::State& state) {
  App();
  MakeColourTable();
  auto server = std::make_shared<TFormatServer>();
  TVelBusinessServerFactory previous = VelBusinessServer::SetLocalFactory([server] { return server; });
  auto connection = TVelConnection::Open(Suite().ConnectionString);
  sqlite3* db = Suite().OpenRaw();
  const std::unique_ptr<TVelGridInfo> info = BenchGridInfo();
  TVelParameters global;
  global.SetValue(QStringLiteral("功能信息.功能名称"), QStringLiteral("性能测试"));
  for (auto _ : state) {
    TimeRawScan(db, "raw_scan_colour", ColourQuery);
    QWidget host;
    new QVBoxLayout(&host);
    std::unique_ptr<TVelDBGrid> grid = TVelDBGrid::CreateOnParent(&host);
    grid->SetGlobalParamstr(global.Str());
    grid->Initialize(info.get());
    host.resize(1280, 800);
    host.show();
    QApplication::processEvents();
    if (grid->RowColorTransformers().size() != 1) state.SkipWithError("no colour rule");
    TVELDBGrids& control = *grid->DBGrid();
    TimeBarePages("bare_pages_schema", control.View()->verticalHeader()->defaultSectionSize());
    const auto start = Clock::now();
    TVelRecordsetPtr rs = connection->Query(QString::fromUtf8(ColourQuery));
    grid->SetRecordset(VarFromRecordset(rs));
    PaintPage(control);
    const double open = Seconds(start);
    Page(control.View(), [&] { PaintPage(control); });
    const double total = Seconds(start);
    Times()["schema_grid_open"].push_back(open);
    Times()["schema_grid_pages"].push_back(total - open);
    Record(state, "schema_grid_open_scroll", total);
    if (control.FooterText(1) != QString::number(Rows)) state.SkipWithError("row count footer wrong");
    state.PauseTiming();
    grid.reset();
    rs.reset();
    state.ResumeTiming();
  }
  sqlite3_close(db);
  VelBusinessServer::SetLocalFactory(std::move(previous));
}

// A page near the start and one near the end, painted alone.
void BM_PageStartAndEnd(benchmark::State& state) {
  auto connection = TVelConnection::Open(Suite().ConnectionString);
  auto grid = MakeGrid();
  grid->Set_RecordSet(VarFromRecordset(connection->Query(QStringLiteral("SELECT ") + QString::fromLatin1(Columns) + QStringLiteral(" FROM t"))));
  const int max = grid->View()->verticalScrollBar()->maximum();
  for (auto _ : state) {
    double start = 0, end = 0;
    for (int k = 0; k < 20; ++k) {
      ScrollTo(*grid, 10 + k);
      auto t = Clock::now();
      PaintPage(*grid);
      start += Seconds(t);
      ScrollTo(*grid, max - 10 - k);
      t = Clock::now();
      PaintPage(*grid);
      end += Seconds(t);
    }
    Times()["page_start"].push_back(start / 20);
    Times()["page_end"].push_back(end / 20);
    state.SetIterationTime(start + end);
  }
}

void BM_RawOrderBy(benchmark::State& state) {
  RunRaw(state, "raw_order_by", QByteArray("SELECT ") + Columns + " FROM t ORDER BY name");
}

void BM_GridTitleSort(benchmark::State& state) {
  auto connection = TVelConnection::Open(Suite().ConnectionString);
  TVelRecordsetPtr rows = connection->Query(QStringLiteral("SELECT ") + QString::fromLatin1(Columns) + QStringLiteral(" FROM t"));
  for (auto _ : state) {
    auto grid = MakeGrid();
    grid->SetSortMarker(3, smNoneEh);
    grid->Set_RecordSet(VarFromRecordset(rows));
    PaintPage(*grid);
    const auto start = Clock::now();
    grid->TitleBtnClick(2);  // name, ascending
    PaintPage(*grid);
    Record(state, "grid_title_sort", Seconds(start));
    if (rows->Sort().trimmed() != QStringLiteral("name ASC")) state.SkipWithError("not sorted");
    grid->TitleBtnClick(2);
    grid->TitleBtnClick(2);  // back to no marker
  }
}

const char* const LikeWhere = "name like '%12%' or code like '%12%'";

void BM_RawWhereLike(benchmark::State& state) {
  RunRaw(state, "raw_where_like", QByteArray("SELECT ") + Columns + " FROM t WHERE " + LikeWhere);
}

void BM_GridFilter(benchmark::State& state) {
  auto connection = TVelConnection::Open(Suite().ConnectionString);
  TVelRecordsetPtr rows = connection->Query(QStringLiteral("SELECT ") + QString::fromLatin1(Columns) + QStringLiteral(" FROM t"));
  for (auto _ : state) {
    auto grid = MakeGrid();
    grid->Set_RecordSet(VarFromRecordset(rows));
    PaintPage(*grid);
    const auto start = Clock::now();
    grid->Set_Filter(QString::fromLatin1(LikeWhere));
    grid->Set_Filtered(true);
    PaintPage(*grid);
    Record(state, "grid_filter", Seconds(start));
    grid->Set_Filtered(false);
  }
}

// ---- through the business server ------------------------------------

struct TServerSuite {
  QTemporaryDir Dir;
  QVariant Global;
  QString SuiteFile;
  TServerSuite() {
    const QString run = Dir.path() + QLatin1Char('/');
    // The staged suites, each in its folder with its settings.
    SuiteFile = VelBenchCopyStagedSuites(kStage, run);
    {
      auto c = TVelConnection::Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + SuiteFile);
      FillTable(*c, QString(),
                QStringLiteral("INSERT INTO sys_log (sUserName, sSystem, sFunction, sAction, sParameter, sHost, sTime) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                true);
    }
    VelDorvane::InstallLocal(run);
    Global = VelBenchLogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  }
};

TServerSuite& ServerSuite() {
  static TServerSuite s;
  return s;
}

void BM_RawLogScan(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(ServerSuite().SuiteFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(RawScan(db, "SELECT * FROM sys_log"));
    Record(state, "raw_log_scan", Seconds(start));
  }
  sqlite3_close(db);
}

void BM_EndToEndThroughServer(benchmark::State& state) {
  const QVariant global = ServerSuite().Global;
  for (auto _ : state) {
    auto grid = MakeGrid();
    grid->SetColumns({});
    grid->SetFrozenCols(0);
    const auto start = Clock::now();
    Tcio_sys_query proxy{QString()};
    TVelParameters session;
    session.SetValue(QStringLiteral("sqlstr"), QStringLiteral("SELECT * FROM sys_log"));
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    if (proxy.QueryBySQL(global, QVariant(), session.Str(), rstno, rststr, rstrs) != 1) {
      state.SkipWithError(qPrintable(rststr));
      break;
    }
    grid->Set_RecordSet(rstrs);
    PaintPage(*grid);
    Record(state, "end_to_end", Seconds(start));
    if (grid->_RowCount() < Rows) state.SkipWithError("rows missing");
  }
}

void BM_Report(benchmark::State& state) {
  for (auto _ : state) {
  }
  auto ratio = [](const char* ours, const char* base) { return Median(base) > 0 ? Median(ours) / Median(base) : 0; };
  std::printf("\nmedians of %d repetitions (ms): raw scan %.1f, grid open+scroll %.1f, raw ORDER BY %.1f, title sort %.1f, "
              "raw WHERE LIKE %.1f, grid filter %.1f, page start %.2f, page end %.2f, raw log scan %.1f, end to end %.1f\n",
              Repetitions, Median("raw_scan") * 1e3, Median("grid_open_scroll") * 1e3, Median("raw_order_by") * 1e3,
              Median("grid_title_sort") * 1e3, Median("raw_where_like") * 1e3, Median("grid_filter") * 1e3,
              Median("page_start") * 1e3, Median("page_end") * 1e3, Median("raw_log_scan") * 1e3, Median("end_to_end") * 1e3);
  std::printf("open / raw scan             = %.2f (goal <= 1.5; %.1f ms / %.1f ms)\n", ratio("grid_open", "raw_scan"),
              Median("grid_open") * 1e3, Median("raw_scan") * 1e3);
  std::printf("pages / Qt's table view     = %.2f (goal <= 1; %.1f ms / %.1f ms)\n", ratio("grid_pages", "bare_pages"),
              Median("grid_pages") * 1e3, Median("bare_pages") * 1e3);
  std::printf("open+scroll / raw scan      = %.2f (reported)\n", ratio("grid_open_scroll", "raw_scan"));
  std::printf("schema grid open / raw scan of its query = %.2f (goal <= 1.5; %.1f ms / %.1f ms)\n",
              ratio("schema_grid_open", "raw_scan_colour"), Median("schema_grid_open") * 1e3, Median("raw_scan_colour") * 1e3);
  std::printf("schema grid pages / Qt's table view = %.2f (goal <= 1; %.1f ms / %.1f ms)\n",
              ratio("schema_grid_pages", "bare_pages_schema"), Median("schema_grid_pages") * 1e3,
              Median("bare_pages_schema") * 1e3);
  std::printf("schema grid open+scroll / raw scan of its query = %.2f (reported; %.1f ms / %.1f ms)\n",
              ratio("schema_grid_open_scroll", "raw_scan_colour"), Median("schema_grid_open_scroll") * 1e3,
              Median("raw_scan_colour") * 1e3);
  std::printf("title sort / ORDER BY       = %.2f (goal <= 2)\n", ratio("grid_title_sort", "raw_order_by"));
  std::printf("filter / WHERE LIKE         = %.2f (goal <= 2)\n", ratio("grid_filter", "raw_where_like"));
  std::printf("page near end / near start  = %.2f (about 1)\n", ratio("page_end", "page_start"));
  std::printf("end to end / raw log scan   = %.2f (reported)\n\n", ratio("end_to_end", "raw_log_scan"));
  state.counters["open_ratio"] = ratio("grid_open", "raw_scan");
  state.counters["pages_ratio"] = ratio("grid_pages", "bare_pages");
  state.counters["schema_open_ratio"] = ratio("schema_grid_open", "raw_scan_colour");
  state.counters["schema_pages_ratio"] = ratio("schema_grid_pages", "bare_pages_schema");
  state.counters["open_scroll_ratio"] = ratio("grid_open_scroll", "raw_scan");
  state.counters["schema_open_scroll_ratio"] = ratio("schema_grid_open_scroll", "raw_scan_colour");
  state.counters["sort_ratio"] = ratio("grid_title_sort", "raw_order_by");
  state.counters["filter_ratio"] = ratio("grid_filter", "raw_where_like");
  state.counters["page_end_over_start"] = ratio("page_end", "page_start");
}

}  // namespace

#define VEL_GRID_BENCH(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->ReportAggregatesOnly(true)
VEL_GRID_BENCH(BM_GridOpenAndScroll);
VEL_GRID_BENCH(BM_SchemaGridOpenAndScroll);
VEL_GRID_BENCH(BM_PageStartAndEnd);
VEL_GRID_BENCH(BM_RawOrderBy);
VEL_GRID_BENCH(BM_GridTitleSort);
VEL_GRID_BENCH(BM_RawWhereLike);
VEL_GRID_BENCH(BM_GridFilter);
VEL_GRID_BENCH(BM_RawLogScan);
VEL_GRID_BENCH(BM_EndToEndThroughServer);
BENCHMARK(BM_Report)->Iterations(1);
