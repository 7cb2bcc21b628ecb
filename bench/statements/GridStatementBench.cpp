// A grid statement of 200,000 rows and 7 columns (the demo company's
// 期间销售 over a date range holding every sale): from "刷新" until the grid
// holds the rows and the view has painted, through the in-process business
// server on a SQLite suite, beside a plain sqlite3 pass over the same
// columns (every cell read in its stored type, nothing made of it) in the
// same run. Reports statement/plain from the medians of the repetitions
// (goal: 4 or less: a grid makes a value of every cell, which alone costs
// 1.5 to 2 times the plain pass, and then its recordset, columns and view).
// A scan that makes a QString of every text cell is reported beside it:
// what the strings alone cost.
#include "../BenchDemoSuite.h"
#include "../BenchMedians.h"
#include "core/VelParameters.h"
#include "definitions/VelFunctionSchemaProvider.h"
#include "dorvane/VelDorvane.h"
#include "editors/widgets/VelDBGrid.h"
#include "statements/widgets/VelStatementClasses.h"
#include "statements/widgets/sys_period_statement_frm.h"
#include "runtime/widgets/VelRuntimeClasses.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int Rows = 200000;
constexpr int Repetitions = 3;
const QString kStage = QStringLiteral(VELMOR_BENCH_STAGE_DIR);
// The seven columns the statement shows, as the data's SQL names them.
const char* const kColumns[] = {"dSaleDate", "sRegion", "sCategory", "sCustomerName", "sProductName", "nQty", "nAmount"};

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_statements";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

void Exec(sqlite3* db, const QString& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) qFatal("%s: %s", qPrintable(sql), error);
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
    // 期间销售 shows the seven columns and its data reads only them.
    QStringList keep, select{QStringLiteral("ana_sales.rid AS [ana_sales_rid]")};
    for (const char* c : kColumns) {
      keep << QStringLiteral("'ana_sales_%1'").arg(QString::fromLatin1(c));
      select << QStringLiteral("ana_sales.%1 AS [ana_sales_%1]").arg(QString::fromLatin1(c));
    }
    Exec(db, QStringLiteral("DELETE FROM sys_element WHERE sDataName = 'ana_sales_period' AND sFullName NOT IN (%1)").arg(keep.join(',')));
    Exec(db, QStringLiteral("UPDATE sys_data SET sSqlString = 'SELECT %1 FROM ana_sales INNER JOIN (SELECT 1 AS k) vel_period ON "
                            "ana_sales.dSaleDate >= $begdate AND ana_sales.dSaleDate <= $enddate $wherestr' "
                            "WHERE sDataName = 'ana_sales_period'")
                 .arg(select.join(QStringLiteral(", "))));
    Exec(db, QStringLiteral("UPDATE sys_function_param SET sValue = '' WHERE sName = '默认分组字段'"));
    // 200,000 sales: the generated ones copied over and over.
    Exec(db, QStringLiteral("CREATE TEMP TABLE seed AS SELECT * FROM ana_sales"));
    Exec(db, QStringLiteral("DELETE FROM ana_sales"));
    const int seedRows = [&] {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM seed", -1, &st, nullptr);
      sqlite3_step(st);
      const int n = sqlite3_column_int(st, 0);
      sqlite3_finalize(st);
      return n;
    }();
    QStringList columns;
    sqlite3_stmt* info = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA table_info(ana_sales)", -1, &info, nullptr);
    while (sqlite3_step(info) == SQLITE_ROW) columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)));
    sqlite3_finalize(info);
    QStringList values = columns;
    values.replace(int(columns.indexOf(QStringLiteral("rid"))), QStringLiteral("rid + %1"));
    Exec(db, QStringLiteral("BEGIN"));
    for (int copy = 0; copy * seedRows < Rows; ++copy)
      Exec(db, QStringLiteral("INSERT INTO ana_sales (%1) SELECT %2 FROM seed ORDER BY rid LIMIT %3")
                   .arg(columns.join(','), values.join(',').arg(copy * 100000), QString::number(std::min(seedRows, Rows - copy * seedRows))));
    Exec(db, QStringLiteral("COMMIT"));
    sqlite3_close(db);
    VelDorvane::InstallLocal(run);
    TVelParameters g(VelBenchLogOn(QStringLiteral("Admin"), QStringLiteral("admin1")));
    g.SetValue(QStringLiteral("功能信息.所属系统"), QStringLiteral("经营分析"));
    g.SetValue(QStringLiteral("功能信息.功能名称"), QStringLiteral("经营分析-期间销售"));
    g.SetValue(QStringLiteral("数据信息.数据名称"), QStringLiteral("ana_sales_period"));
    Global = g.Str();
    RegisterRuntimeClasses();
    RegisterStatementClasses();
  }
};

TSuite& Suite() {
  static TSuite s;
  return s;
}

TVelManualTimes gTimes;

QByteArray ScanSql() {
  QStringList names;
  for (const char* c : kColumns) names << QString::fromLatin1(c);
  return QStringLiteral("SELECT %1 FROM ana_sales").arg(names.join(QStringLiteral(", "))).toUtf8();
}

// The baseline the goal reads: the plain sqlite3 pass.
void BM_PlainScan(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(Suite().SuiteFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  const QByteArray sql = ScanSql();
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(VelBenchPlainScan(db, sql.constData()));
    gTimes.Record(state, "plain_scan", Seconds(start));
  }
  sqlite3_close(db);
}

// The same scan making a QString of every text cell (reported only).
void BM_RawScan(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(Suite().SuiteFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  const QByteArray sql = ScanSql();
  for (auto _ : state) {
    const auto start = Clock::now();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    // Numbers as numbers, texts as QStrings: no cell converted to another type.
    std::vector<QString> texts;
    std::vector<double> numbers;
    texts.reserve(size_t(Rows) * 5);
    numbers.reserve(size_t(Rows) * 2);
    while (sqlite3_step(st) == SQLITE_ROW)
      for (int c = 0; c < 7; ++c) {
        const int type = sqlite3_column_type(st, c);
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
          numbers.push_back(sqlite3_column_double(st, c));
        else
          texts.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c)));
      }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(texts.data());
    benchmark::DoNotOptimize(numbers.data());
    gTimes.Record(state, "raw_scan", Seconds(start));
  }
  sqlite3_close(db);
}

void BM_GridStatement(benchmark::State& state) {
  const QVariant global = Suite().Global;
  TVelFunctionSchemaProvider provider;
  provider.SetGlobalParamstr(global);
  const auto schema = provider.Get(QStringLiteral("经营分析-期间销售"));
  for (auto _ : state) {
    Tfrm_sys_period_statement window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.SetGlobalParamstr(global);
    window.SetFunctionSchema(schema);
    window.FormInit();
    window.SessionParam().SetValue(TVelGridStatementForm::GroupByOption(), QString());
    window.SetDateRange(QDateTime(QDate(2000, 1, 1), QTime()), QDateTime(QDate(2100, 12, 31), QTime()));
    window.resize(1000, 600);
    window.show();
    QApplication::processEvents();
    const auto start = Clock::now();
    const bool done = window.RefreshData();  // what 刷新 runs
    QApplication::processEvents();           // the rows painted
    gTimes.Record(state, "grid_statement", Seconds(start));
    if (!done || window.DBGrid()->RowCount() != Rows) {
      state.SkipWithError("the rows did not all come");
      break;
    }
  }
}

void BM_Report(benchmark::State& state) {
  for (auto _ : state) {
  }
  const double plain = gTimes.Median("plain_scan");
  const double raw = gTimes.Median("raw_scan");
  const double ours = gTimes.Median("grid_statement");
  const double ratio = plain > 0 ? ours / plain : 0;
  std::printf("\ngrid statement (median) = %.1f ms, plain sqlite3 pass (median) = %.1f ms, "
              "scan into QStrings (median) = %.1f ms\n",
              ours * 1000, plain * 1000, raw * 1000);
  std::printf("statement / plain       = %.2f (goal <= 4)\n", ratio);
  std::printf("QString scan / plain    = %.2f (reported)\n\n", plain > 0 ? raw / plain : 0);
  state.counters["statement_over_plain"] = ratio;
}

}  // namespace

BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_RawScan)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_GridStatement)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_Report)->Iterations(1);
