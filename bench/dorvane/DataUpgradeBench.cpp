// One upgrade item run by the data upgrader (TVelDataUpgrader): 200,000
// rows (VELMOR_BENCH_UPGRADE_ROWS sets how many) of an older SQLite file
// inserted into a SQLite suite's sys_barcode, their system names renamed,
// a savepoint per row. Beside it, in the same run, its yardstick: a plain
// copy of the same rows through one prepared INSERT in one transaction
// (raw sqlite3). Goal: the upgrader at most 3 times that. Each reports
// median_ms and ratio_to_raw.
#include "../BenchScratchSuite.h"
#include "../BenchSmoke.h"
#include "admin/VelDataUpgrader.h"
#include "dorvane/schema/VelSuiteBuilder.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace UpgradeBench {

int Rows() {
  const int env = qEnvironmentVariableIntValue("VELMOR_BENCH_UPGRADE_ROWS");
  return VelBenchSize(env > 0 ? env : 200000, 3000);
}
const int PassCount = VelBenchSize(3, 1);

QString Jet(const QString& file) { return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file; }

// The old file with its rows and the new suite with its item, made once.
struct TFiles {
  QTemporaryDir dir;
  QString old, suite;
  TFiles() : old(dir.filePath("old.db")), suite(dir.filePath("suite.db")) {
    TVelOpenOptions o;
    o.CreateFile = true;
    TVelConnectionPtr c = TVelConnection::Open(Jet(old), o);
    c->ExecuteNative("CREATE TABLE old_barcode (rid INTEGER, sName VARCHAR(60), sRule VARCHAR(255), sSystem VARCHAR(60))");
    TVelRecordsetPtr rs = c->QueryNative("SELECT * FROM old_barcode");
    TVelTransaction tx(*c);
    for (int from = 1; from <= Rows(); from += 10000) {
      rs->EmptyDataSet();
      for (int i = from; i < from + 10000 && i <= Rows(); ++i)
        rs->AppendRecord({i, QStringLiteral("B%1").arg(i), QString::fromUtf8("[编码:6][批号:5]"), QString::fromUtf8(i % 2 ? "旧库存" : "销售管理")});
      c->BulkInsert("old_barcode", rs->FieldNames(), *rs);
    }
    tx.Commit();
    TVelConnectionPtr s = TVelConnection::Open(Jet(suite), o);
    VelSuiteBuilder::CreateSchema(*s);
    s->ExecuteNative("INSERT INTO sys_function_rename (rid, sOldSystem, sNewSystem) VALUES (1, ?, ?)",
                     {QString::fromUtf8("旧库存"), QString::fromUtf8("库存管理")});
    s->ExecuteNative("INSERT INTO sys_migration (rid, sSystem, sFunction, sTable, sSql, sProductName, orderno) VALUES (1, ?, ?, ?, ?, ?, 1)",
                     {QString::fromUtf8("系统管理"), QString::fromUtf8("条码规则"), QStringLiteral("sys_barcode"),
                      QStringLiteral("SELECT rid, sName AS sBarCodeName, sRule AS sBarCodeRule, sSystem FROM old_barcode"),
                      QStringLiteral("V4.31.001-V5.00.001")});
  }
};

TFiles& Files() {
  static TFiles files;
  return files;
}

double Raw = 0;

void EmptyTarget() {
  TVelConnectionPtr s = TVelConnection::Open(Jet(Files().suite));
  s->ExecuteNative("DELETE FROM sys_barcode");
}

void PreparedCopy(benchmark::State& state) {
  std::vector<double> passes;
  for (auto _ : state) {
    EmptyTarget();
    sqlite3 *from = nullptr, *to = nullptr;
    sqlite3_open(Files().old.toUtf8().constData(), &from);
    sqlite3_open(Files().suite.toUtf8().constData(), &to);
    const auto start = TVelBenchClock::now();
    sqlite3_stmt *read = nullptr, *write = nullptr;
    sqlite3_prepare_v2(from, "SELECT rid, sName, sRule, sSystem FROM old_barcode", -1, &read, nullptr);
    sqlite3_exec(to, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(to, "INSERT INTO sys_barcode (rid, sBarCodeName, sBarCodeRule, sSystem) VALUES (?, ?, ?, ?)", -1, &write, nullptr);
    while (sqlite3_step(read) == SQLITE_ROW) {
      sqlite3_bind_int64(write, 1, sqlite3_column_int64(read, 0));
      for (int f = 1; f < 4; ++f)
        sqlite3_bind_text(write, f + 1, reinterpret_cast<const char*>(sqlite3_column_text(read, f)), sqlite3_column_bytes(read, f), SQLITE_TRANSIENT);
      if (sqlite3_step(write) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(to));
      sqlite3_reset(write);
    }
    sqlite3_exec(to, "COMMIT", nullptr, nullptr, nullptr);
    passes.push_back(VelBenchSeconds(start));
    sqlite3_finalize(read);
    sqlite3_finalize(write);
    sqlite3_close(from);
    sqlite3_close(to);
  }
  Raw = VelBenchMedian(passes);
  VelBenchReport(state, passes, 0);
  state.counters["rows"] = Rows();
}

void UpgraderItem(benchmark::State& state) {
  std::vector<double> passes;
  for (auto _ : state) {
    EmptyTarget();
    TVelDataUpgrader upgrader(Jet(Files().old));
    TVelParameters params;
    params.SetValue(QString::fromUtf8("帐套信息.帐套连接"), Jet(Files().suite));
    params.SetValue(QString::fromUtf8("运行信息.运行目录"), Files().dir.path());
    upgrader.SetGlobalParamstr(params.Str());
    upgrader.Initialize();
    upgrader.Prepare();
    const auto start = TVelBenchClock::now();
    if (!upgrader.Upgrade(QString::fromUtf8("条码规则"), 1) || upgrader.InsertCount() != Rows()) state.SkipWithError("the item failed");
    passes.push_back(VelBenchSeconds(start));
  }
  VelBenchReport(state, passes, Raw);
  state.counters["rows"] = Rows();
}

}  // namespace UpgradeBench

// The yardstick first: the ratio needs its median of this run.
BENCHMARK(UpgradeBench::PreparedCopy)->Unit(benchmark::kMillisecond)->Iterations(UpgradeBench::PassCount);
BENCHMARK(UpgradeBench::UpgraderItem)->Unit(benchmark::kMillisecond)->Iterations(UpgradeBench::PassCount);
