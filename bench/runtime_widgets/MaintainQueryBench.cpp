// The maintain window's query: 200,000 customer rows (the demo company's
// 客户资料 shape) queried through the in-process business server into the
// window's grid (QueryData: the data call, the recordset, the columns and
// the rows shown), beside a plain sqlite3 pass over what its query reads
// (every column of the table, in the window's order: orderno, then rid;
// every cell read in its stored type, nothing made of it) in the same run.
// Reports maintain/plain from the medians of the repetitions (goal: within
// 4). The data viewer "明细" fills with the same rows through QueryByData
// (the data object bas_customer, every column in the table's order):
// viewer/plain against the plain pass of every column, goal within 3. A
// scan that makes a QString of every cell is reported beside them: what
// the strings alone cost; the goals are the ones once set against that
// scan, now against the pass without strings.
#include "../BenchDemoSuite.h"
#include "core/VelParameters.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelFunctionSchemaProvider.h"
#include "dorvane/VelDorvane.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/ado/VelConnection.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "runtime/widgets/sys_data_viewer_frm.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "../BenchSmoke.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <sqlite3.h>
#include <vector>

namespace {

const int Rows = VelBenchSize(200000, 2000);
const int Repetitions = VelBenchSize(3, 1);
const QString kStage = QStringLiteral(VELMOR_BENCH_STAGE_DIR);

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_runtime_widgets";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

struct TSuite {
  QTemporaryDir Dir;
  QString SuiteFile;
  QVariant Global;
  TSuite() {
    App();
    const QString run = Dir.path() + QLatin1Char('/');
    SuiteFile = VelBenchCopyStagedSuites(kStage, run);
    sqlite3* db = nullptr;
    sqlite3_open(SuiteFile.toUtf8().constData(), &db);
    // Every row copies the system columns of the first demo customer and
    // gets its own values in the columns the list shows.
    const QStringList own{"rid", "sCode", "sName", "sArea", "sLevel", "sContact", "sPhone", "sAddress", "nCreditLimit"};
    QStringList columns, values;
    sqlite3_stmt* info = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA table_info(bas_customer)", -1, &info, nullptr);
    while (sqlite3_step(info) == SQLITE_ROW) {
      const QString column = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)));
      columns << column;
      const int at = int(own.indexOf(column));
      values << (at >= 0 ? QStringLiteral("?%1").arg(at + 1) : column);
    }
    sqlite3_finalize(info);
    const QByteArray insert = QStringLiteral("INSERT INTO bas_customer (%1) SELECT %2 FROM bas_customer WHERE rid = "
                                             "(SELECT MIN(rid) FROM bas_customer)")
                                  .arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")))
                                  .toUtf8();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, insert.constData(), -1, &st, nullptr);
    if (!st) qFatal("insert: %s", sqlite3_errmsg(db));
    const char* areas[] = {"华东\\上海", "华东\\江苏", "华南\\广东", "华北\\北京"};
    const char* levels[] = {"A", "B", "C"};
    for (int i = 1; i <= Rows; ++i) {
      const QByteArray code = "KH" + QByteArray::number(i).rightJustified(6, '0');
      const QByteArray name = QStringLiteral("客户%1文具贸易有限公司").arg(i).toUtf8();
      const QByteArray contact = QStringLiteral("联系人%1").arg(i % 997).toUtf8();
      const QByteArray phone = "021-5566 " + QByteArray::number(1000 + i % 9000);
      const QByteArray address = QStringLiteral("上海市闵行区虹梅南路 %1 号").arg(i).toUtf8();
      sqlite3_bind_int(st, 1, 1000000 + i);
      sqlite3_bind_text(st, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 4, areas[i % 4], -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 5, levels[i % 3], -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 6, contact.constData(), int(contact.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 7, phone.constData(), int(phone.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 8, address.constData(), int(address.size()), SQLITE_TRANSIENT);
      sqlite3_bind_double(st, 9, double(i % 50) * 1000);
      if (sqlite3_step(st) != SQLITE_DONE) qFatal("insert: %s", sqlite3_errmsg(db));
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "DELETE FROM bas_customer WHERE rid < 1000000; COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    VelDorvane::InstallLocal(run);
    TVelParameters g(VelBenchLogOn(QStringLiteral("Admin"), QStringLiteral("admin1")));
    g.SetValue(QStringLiteral("功能信息.所属系统"), QStringLiteral("基础资料"));
    g.SetValue(QStringLiteral("功能信息.功能名称"), QStringLiteral("基础资料-客户资料"));
    Global = g.Str();
    RegisterRuntimeClasses();
  }
};

TSuite& Suite() {
  static TSuite s;
  return s;
}

std::map<std::string, std::vector<double>> gSeconds;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void Record(benchmark::State& state, const char* name, double seconds) {
  gSeconds[name].push_back(seconds);
  state.SetIterationTime(seconds);
}

// Every column of the customer table, as the windows' queries read them
// (each named), in the table's order; the maintain window's order is
// added to it for its baseline.
QByteArray SelectEveryColumn(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('bas_customer')", -1, &st, nullptr);
  QByteArray columns;
  while (sqlite3_step(st) == SQLITE_ROW)
    columns += (columns.isEmpty() ? "" : ", ") + QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  if (columns.isEmpty()) qFatal("bas_customer has no columns");
  return "SELECT " + columns + " FROM bas_customer";
}
const char* const kMaintainOrder = " ORDER BY orderno, rid";

// The baselines the goals read: the plain sqlite3 pass of every column, in
// the table's order and in the maintain window's.
void BM_PlainScan(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(Suite().SuiteFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  const QByteArray select = SelectEveryColumn(db);
  const QByteArray ordered = select + kMaintainOrder;
  for (auto _ : state) {
    auto start = Clock::now();
    benchmark::DoNotOptimize(VelBenchPlainScan(db, select.constData()));
    const double plain = Seconds(start);
    start = Clock::now();
    benchmark::DoNotOptimize(VelBenchPlainScan(db, ordered.constData()));
    const double inOrder = Seconds(start);
    gSeconds["plain_scan"].push_back(plain);
    gSeconds["plain_scan_ordered"].push_back(inOrder);
    state.SetIterationTime(plain + inOrder);
  }
  sqlite3_close(db);
}

// The same scan making a QString of every cell (reported only).
void BM_RawScan(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(Suite().SuiteFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  const QByteArray select = SelectEveryColumn(db);
  for (auto _ : state) {
    const auto start = Clock::now();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, select.constData(), -1, &st, nullptr);
    const int columns = sqlite3_column_count(st);
    std::vector<QString> texts;
    texts.reserve(size_t(Rows) * size_t(columns));
    while (sqlite3_step(st) == SQLITE_ROW)
      for (int c = 0; c < columns; ++c)
        texts.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c)));
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(texts.data());
    Record(state, "raw_scan", Seconds(start));
  }
  sqlite3_close(db);
}

void BM_MaintainQuery(benchmark::State& state) {
  const QVariant global = Suite().Global;
  TVelFunctionSchemaProvider provider;
  provider.SetGlobalParamstr(global);
  const auto schema = provider.Get(QStringLiteral("基础资料-客户资料"));
  for (auto _ : state) {
    Tfrm_sys_maintain window;
    window.SetGlobalParamstr(global);
    window.SetFunctionSchema(schema);
    window.FormInit();
    window.DelayTimer()->stop();
    window.resize(1000, 600);
    window.show();
    QApplication::processEvents();
    const auto start = Clock::now();
    const bool done = window.QueryData();
    QApplication::processEvents();  // the rows painted
    Record(state, "maintain_query", Seconds(start));
    if (!done || window.Grid()->_RowCount() != Rows) {
      state.SkipWithError("the rows did not all come");
      break;
    }
  }
}

void BM_DataViewerQuery(benchmark::State& state) {
  const QVariant global = Suite().Global;
  for (auto _ : state) {
    Tfrm_sys_data_viewer viewer;
    viewer.SetGlobalParamstr(global);
    viewer.SetDataName(QStringLiteral("bas_customer"));
    viewer.FormInit();
    viewer.resize(1000, 600);
    viewer.show();
    viewer.DelayTimer()->stop();
    QApplication::processEvents();
    const auto start = Clock::now();
    const bool done = viewer.Query();
    QApplication::processEvents();  // the rows painted
    Record(state, "viewer_query", Seconds(start));
    if (!done || viewer.DBGrid()->RowCount() != Rows) {
      state.SkipWithError("the rows did not all come");
      break;
    }
  }
}

void BM_Report(benchmark::State& state) {
  for (auto _ : state) {
  }
  const double plain = Median(gSeconds["plain_scan"]);
  const double inOrder = Median(gSeconds["plain_scan_ordered"]);
  const double raw = Median(gSeconds["raw_scan"]);
  const double ours = Median(gSeconds["maintain_query"]);
  const double ratio = inOrder > 0 ? ours / inOrder : 0;
  std::printf("\nmaintain query (median) = %.1f ms, plain sqlite3 pass in its order (median) = %.1f ms, "
              "plain pass (median) = %.1f ms, scan into QStrings (median) = %.1f ms\n",
              ours * 1000, inOrder * 1000, plain * 1000, raw * 1000);
  std::printf("maintain / plain        = %.2f (goal <= 4)\n", ratio);
  std::printf("QString scan / plain    = %.2f (reported)\n\n", plain > 0 ? raw / plain : 0);
  state.counters["maintain_over_plain"] = ratio;
  const double viewer = Median(gSeconds["viewer_query"]);
  const double viewerRatio = plain > 0 ? viewer / plain : 0;
  std::printf("data viewer (median)    = %.1f ms\n", viewer * 1000);
  std::printf("viewer / plain          = %.2f (goal <= 3)\n\n", viewerRatio);
  state.counters["viewer_over_plain"] = viewerRatio;
}

}  // namespace

BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_RawScan)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_MaintainQuery)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_DataViewerQuery)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_Report)->Iterations(1);
