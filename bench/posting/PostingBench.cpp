// Posting (记帐) of 1,000 selected records through the business server,
// in-process, as the posting action sends them: one Book call per record,
// one posting function whose logic has two steps (a check and an INSERT),
// each call its own transaction with its posting log row. Beside it, in the
// same run, the logic's INSERT alone as 1,000 transactions straight
// through sqlite3 (and libpq). Each benchmark posts all 1,000 records per
// pass (the tables emptied between passes, untimed); the posting ones
// report ratio_to_raw: the median of their passes over the median of the
// raw ones (goal: 6 or below on each engine).
//
// SQLite always; PostgreSQL when VELMOR_TEST_PG holds a server's libpq
// conninfo (PG=$(bash scripts/pg-start.sh); VELMOR_TEST_PG=$(head -1 <<<"$PG")).
#include "../BenchScratchSuite.h"
#include "base/VelVariant.h"
#include "core/VelParameters.h"
#include "dorvane/VelDorvane.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "platform/ado/VelConnection.h"
#include "../BenchSmoke.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

const int Records = VelBenchSize(1000, 100);
const int Passes = VelBenchSize(3, 1);

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const InsertSql =
    "INSERT INTO bench_ledger (rid, sCode, nAmount) SELECT (SELECT COALESCE(MAX(rid), 0) + 1 FROM bench_ledger), sCode, nAmount "
    "FROM bench_order WHERE rid = ";

// A suite with the demo company's users, the order and ledger tables, and
// 基准-订单 posting into 基准-台帐.
struct Suite : TVelBenchScratchSuite {
  explicit Suite(bool pg)
      : TVelBenchScratchSuite(pg, QStringLiteral(VELMOR_BENCH_SOURCE_DIR), QStringLiteral("bench_posting"), [](TVelConnection& c) {
          c.ExecuteNative("CREATE TABLE bench_order (rid INTEGER NOT NULL PRIMARY KEY, sCode VARCHAR(20), nAmount DOUBLE PRECISION)");
          c.ExecuteNative("CREATE TABLE bench_ledger (rid INTEGER NOT NULL PRIMARY KEY, sCode VARCHAR(20), nAmount DOUBLE PRECISION)");
          auto row = [&](const char* table, const QVariantMap& values) { VelSuiteBuilder::InsertRow(c, S(table), values); };
          row("sys_data", {{"sDataName", "bench_order"}, {"sKind", S("实体")}, {"sTableName", "bench_order"}});
          row("sys_data", {{"sDataName", "bench_ledger"}, {"sKind", S("实体")}, {"sTableName", "bench_ledger"}});
          row("sys_function", {{"sSystem", S("基准")}, {"sFunction", S("基准-订单")}, {"sDataName", "bench_order"}, {"sEnabled", S("是")}});
          row("sys_function", {{"sSystem", S("基准")}, {"sFunction", S("基准-台帐")}, {"sDataName", "bench_ledger"}, {"sEnabled", S("是")}});
          row("sys_book", {{"sFunction", S("基准-订单")}, {"sBookName", S("记帐")}, {"sBookFunction", S("基准-台帐")}, {"orderno", 1}});
          row("sys_logic", {{"sFunction", S("基准-台帐")}, {"sAction", S("记帐")}, {"sOrder", 1}, {"sType", S("检查")}, {"sEnabled", S("是")},
                            {"sParameter", "SELECT COUNT(*) FROM bench_order WHERE rid = $rid AND nAmount > 0"}});
          row("sys_logic", {{"sFunction", S("基准-台帐")}, {"sAction", S("记帐")}, {"sOrder", 2}, {"sType", S("执行")}, {"sEnabled", S("是")},
                            {"sParameter", QString(InsertSql) + "$rid"}});
          c.BeginTrans();
          for (int i = 1; i <= Records; ++i)
            c.Execute("INSERT INTO bench_order (rid, sCode, nAmount) VALUES (?, ?, ?)", {i, QString("SO%1").arg(i, 5, 10, QChar('0')), 10.0 + i});
          c.CommitTrans();
        }) {}

  QVariant Global() const { return FunctionGlobal(S("基准-订单"), QStringLiteral("bench_order")); }

  // Empties what a pass writes.
  void Reset() {
    TVelConnectionPtr c = TVelConnection::Open(info.ConnectionString, info.OpenOptions);
    c->ExecuteNative("DELETE FROM bench_ledger");
    c->ExecuteNative("DELETE FROM sys_book_log");
  }
};

Suite& TheSuite(bool pg) {
  static std::unique_ptr<Suite> sqlite, postgres;
  std::unique_ptr<Suite>& s = pg ? postgres : sqlite;
  if (!s) s = std::make_unique<Suite>(pg);
  return *s;
}

using Clock = TVelBenchClock;
const auto Seconds = VelBenchSeconds;
const auto Median = VelBenchMedian;
const auto Report = VelBenchReport;
const auto HasPg = VelBenchHasPg;

double RawMedian[2] = {0, 0};

void RawSqlite(benchmark::State& state) {
  Suite& s = TheSuite(false);
  sqlite3* db = VelBenchOpenSqlite(s);
  std::vector<double> passes;
  for (auto _ : state) {
    s.Reset();
    const auto start = Clock::now();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, (QByteArray(InsertSql) + "?").constData(), -1, &st, nullptr);
    for (int i = 1; i <= Records; ++i) {
      sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      sqlite3_bind_int(st, 1, i);
      if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
      sqlite3_reset(st);
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(st);
    passes.push_back(Seconds(start));
  }
  sqlite3_close(db);
  RawMedian[0] = Median(passes);
  Report(state, passes, 0);
}

void RawLibpq(benchmark::State& state) {
  if (VelBenchSkipWithoutPg(state)) return;
  Suite& s = TheSuite(true);
  PGconn* db = PQconnectdb(s.pgConninfo.constData());
  PQclear(PQprepare(db, "ins", (QByteArray(InsertSql) + "$1").constData(), 1, nullptr));
  std::vector<double> passes;
  for (auto _ : state) {
    s.Reset();
    const auto start = Clock::now();
    for (int i = 1; i <= Records; ++i) {
      PQclear(PQexec(db, "BEGIN"));
      const QByteArray rid = QByteArray::number(i);
      const char* values[] = {rid.constData()};
      PGresult* r = PQexecPrepared(db, "ins", 1, values, nullptr, nullptr, 0);
      if (PQresultStatus(r) != PGRES_COMMAND_OK) state.SkipWithError(PQerrorMessage(db));
      PQclear(r);
      PQclear(PQexec(db, "COMMIT"));
    }
    passes.push_back(Seconds(start));
  }
  PQfinish(db);
  RawMedian[1] = Median(passes);
  Report(state, passes, 0);
}

void Book(benchmark::State& state, bool pg) {
  if (pg && VelBenchSkipWithoutPg(state)) return;
  Suite& s = TheSuite(pg);
  const QVariant global = s.Global();
  std::vector<QVariant> sessions;
  for (int i = 1; i <= Records; ++i) {
    TVelParameters p;
    p.SetValue("rid", i);
    p.SetValue("bench_order_rid", i);
    p.SetValue(S("会话信息.操作名称"), S("记帐"));
    sessions.push_back(p.Str());
  }
  std::vector<double> passes;
  for (auto _ : state) {
    s.Reset();
    const auto start = Clock::now();
    for (const QVariant& session : sessions) {
      const TVelCallResult r = s.server->Invoke("sys_data", "Book", global, session, session);
      if (r.result != 1) {
        state.SkipWithError(r.rststr.toStdString().c_str());
        break;
      }
    }
    passes.push_back(Seconds(start));
  }
  Report(state, passes, RawMedian[pg ? 1 : 0]);
}

void BookSqlite(benchmark::State& state) { Book(state, false); }
void BookPostgreSQL(benchmark::State& state) { Book(state, true); }

}  // namespace

// Raw first on each engine: the ratio needs the raw median of this run.
// The suites are made before anything is timed.
BENCHMARK(RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(Passes)->Setup([](const benchmark::State&) { TheSuite(false); });
BENCHMARK(BookSqlite)->Unit(benchmark::kMillisecond)->Iterations(Passes);
BENCHMARK(RawLibpq)->Unit(benchmark::kMillisecond)->Iterations(Passes)->Setup([](const benchmark::State&) {
  if (HasPg()) TheSuite(true);
});
BENCHMARK(BookPostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(Passes);
