// The data object's query ("查询") for a level-1 user of level "01", in
// process, over 200,000 rows of a suite (a quarter each of levels "01",
// "01\x", "02" and none; 1,000 of the "02" rows shared with the user): the
// server adds the level rule and the shares. Beside it, in the same run,
// the same SELECT without the rule through sqlite3 (stepped to the end)
// and through libpq (every value read). LevelQuery and LevelQueryPostgreSQL
// report ratio_to_raw: the median of their passes over the median of the
// raw ones on the same engine (goal: 2 or below).
//
// SQLite always; PostgreSQL when VELMOR_TEST_PG holds a server's libpq
// conninfo (PG=$(bash scripts/pg-start.sh); VELMOR_TEST_PG=$(head -1 <<<"$PG")).
#include "../BenchScratchSuite.h"
#include "BenchSqliteSuite.h"
#include "base/VelVariant.h"
#include "../BenchSmoke.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <sqlite3.h>
#include <vector>

namespace LevelBench {

// Rows and Shares must keep Rows / 4 / Shares at 1 or more, as the shared rids are spaced by it:
// 200000 / 4 / 1000 = 50, and 20000 / 4 / 100 = 50 for the second pair of sizes. At 0 every share
// would name rid 2.
const int Rows = VelBenchSize(200000, 20000);
const int Shares = VelBenchSize(1000, 100);
const int Passes = VelBenchSize(3, 1);

QString U8(const char* utf8) { return QString::fromUtf8(utf8); }

// RawSelectAll reads the columns by position, so their order here is fixed. The text holds no
// quoted literal, so lowering all of it for PostgreSQL changes only names and keywords.
const char* const RawSelect =
    "SELECT bench_lv.rid, bench_lv.orderno, bench_lv.hPersonLevel, bench_lv.sCode, bench_lv.sName, bench_lv.nQty "
    "FROM bench_lv ORDER BY bench_lv.orderno, bench_lv.rid";

// The base member is built first: it runs Design, then Fill, then makes the server. The
// constructor body can therefore change the demo user in a finished suite file and log on through
// that server.
struct LevelSuite {
  // Design has two overloads, which a std::function cannot choose between, so a lambda picks the
  // one-argument form. Fill has one form and is passed as it is.
  TVelBenchSqliteSuite base{[](TVelConnection& c) { Design(c); }, Fill};
  QString token;

  LevelSuite() {
    TVelConnectionPtr c = TVelConnection::Open(base.Info.ConnectionString);
    DemoUserOfLevel01(*c);
    // The connection is let go before the thread's connections are closed, and the log-on comes
    // last, when the user's level and grant are already in the file.
    c.reset();
    VelCloseThreadConnections();
    token = base.LogOn("demo", "demo01");
  }

  static void Design(TVelConnection& c) {
    Design(c, "CREATE TABLE bench_lv (rid INTEGER NOT NULL PRIMARY KEY, orderno INTEGER, hPersonLevel TEXT(100) COLLATE NOCASE, "
              "sCode TEXT(20) COLLATE NOCASE, sName TEXT(60) COLLATE NOCASE, nQty DOUBLE)");
  }
  // Shared by both engines: the design rows are the same, and just the CREATE TABLE text differs,
  // since column types and collation are spelled differently.
  static void Design(TVelConnection& c, const char* create) {
    auto row = [&](const char* table, const QVariantMap& values) { VelSuiteBuilder::InsertRow(c, U8(table), values); };
    row("sys_data", {{"sDataName", "bench_lv"}, {"sKind", U8("实体")}, {"sTableName", "bench_lv"}});
    int order = 0;
    // The three elements get orderno 1, 2 and 3 in list order and full names such as
    // bench_lv_sCode. The columns rid, orderno and hPersonLevel get no element row.
    for (const char* f : {"sCode", "sName", "nQty"})
      row("sys_element", {{"sDataName", "bench_lv"}, {"sTableName", "bench_lv"}, {"sFieldName", f},
                          {"sFullName", U8("bench_lv_") + f}, {"orderno", ++order}});
    row("sys_function", {{"sSystem", U8("基准")}, {"sFunction", U8("基准-层级")}, {"sDataName", "bench_lv"}, {"sEnabled", U8("是")},
                         {"iLevel", 1}});
    // Two spellings must be kept apart: the function is "基准-层级" here and in the calls' global
    // values, while the deployed name "基准\层级" is the one the demo user's sys_grant row uses.
    row("sys_deploy", {{"sSystem", U8("基准")}, {"sName", U8("基准\\层级")}, {"sFunction", U8("基准-层级")}, {"sVisible", U8("是")},
                       {"iLevel", 1}});
    c.ExecuteNative(QString::fromLatin1(create));
  }
  // The demo user, of level "01", may use the function.
  static void DemoUserOfLevel01(TVelConnection& c) {
    c.ExecuteNative("UPDATE sys_user SET iLevel = 1, sPersonLevel = '01' WHERE sUserCode = 'demo'");
    VelSuiteBuilder::InsertRow(c, "sys_grant", {{"sUserName", U8("演示用户")}, {"sFunction", U8("基准\\层级")}, {"sGrant", U8("查询")},
                                                {"iLevel", 1}, {"sHasGrant", U8("是")}});
  }

  // Writes both the rows and the shares in one transaction, so that SQLite does not commit, and
  // sync, once per row.
  static void Fill(const QString& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO bench_lv (rid, orderno, hPersonLevel, sCode, sName, nQty) VALUES (?, ?, ?, ?, ?, ?)", -1, &st,
                       nullptr);
    // Indexed by i % 4: row 1 gets "01\x", row 2 "02", row 3 the empty text (not NULL) and row 4
    // "01". PgLevelSuite repeats this order, and the shares count on "02" standing at index 2.
    const char* levels[] = {"01", "01\\x", "02", ""};
    for (int i = 1; i <= Rows; ++i) {
      const QByteArray code = "C" + QByteArray::number(i);
      // Scatters the names out of rid order: row 1 gives "name 7919", row 13 gives 102947 %
      // 100000, so "name 2947". The product is an int; at 200,000 rows it reaches 1,583,800,000,
      // and it would overflow from row 271,182 on.
      const QByteArray name = "name " + QByteArray::number(i * 7919 % 100000);
      sqlite3_bind_int64(st, 1, i);
      sqlite3_bind_int64(st, 2, i);
      // The level literals outlive the statement, so SQLite may keep the pointer. The code and
      // name buffers die with each turn of the loop while their bindings survive the reset, hence
      // the copies asked for with SQLITE_TRANSIENT.
      sqlite3_bind_text(st, 3, levels[i % 4], -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 4, code.constData(), int(code.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 5, name.constData(), int(name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_double(st, 6, double(i % 1000) / 10.0);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // Rows of level "02" (i % 4 == 2) shared with the demo user.
    sqlite3_prepare_v2(db, "INSERT INTO sys_record_grant (sTableName, iRid, sUserName, sGrant) VALUES ('bench_lv', ?, ?, '')", -1, &st,
                       nullptr);
    const QByteArray user = U8("演示用户").toUtf8();
    for (int i = 0; i < Shares; ++i) {
      // Steps through the "02" rows evenly: with a spacing of 50 the rids are 2, 202, 402 and so
      // on up to 2 + 4 * 999 * 50 = 199802, which stays within Rows. The factor 4 keeps every rid
      // at remainder 2.
      sqlite3_bind_int64(st, 1, 2 + 4 * i * (Rows / 4 / Shares));
      sqlite3_bind_text(st, 2, user.constData(), int(user.size()), SQLITE_TRANSIENT);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
};

// Built on the first call and kept until the process ends. The Setup of RawSelectAll makes that
// first call, which keeps the building out of the timings.
LevelSuite& TheSuite() {
  static LevelSuite s;
  return s;
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

// Sorts its own copy, so the caller's passes keep their order. The list must not be empty; with an
// even count the upper of the two middle values is taken.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Handed from RawSelectAll to LevelQuery, in seconds. It stays 0 when the raw benchmark has not
// run, and the ratio is then reported as 0.
double RawMedian = 0;

void RawSelectAll(benchmark::State& state) {
  sqlite3* db = nullptr;
  // Opened outside the loop, so a pass times preparing, stepping and finalizing but not the
  // opening. NOMUTEX drops the connection's own locking, which is enough because one thread uses
  // it.
  sqlite3_open_v2(TheSuite().base.File.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  std::vector<double> passes;
  qint64 rows = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, RawSelect, -1, &st, nullptr);
    double sum = 0;
    rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      ++rows;
      // Fetching the values makes the yardstick pay for reading columns and not just for stepping;
      // DoNotOptimize below keeps the compiler from dropping the sum.
      sum += double(sqlite3_column_int64(st, 0)) + sqlite3_column_bytes(st, 2) + sqlite3_column_bytes(st, 3) +
             sqlite3_column_bytes(st, 4) + sqlite3_column_double(st, 5);
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    passes.push_back(Seconds(start));
  }
  sqlite3_close(db);
  RawMedian = Median(passes);
  state.counters["rows"] = double(rows);
  state.counters["median_ms"] = RawMedian * 1000;
}

void LevelQuery(benchmark::State& state) {
  LevelSuite& s = TheSuite();
  // Made once before the loop, so its cost is in no pass. The function and data names select the
  // design rows that LevelSuite::Design added.
  const QVariant global =
      s.base.Global(s.token, {{U8("功能信息.功能名称"), U8("基准-层级")}, {U8("数据信息.数据名称"), "bench_lv"}});
  std::vector<double> passes;
  qint64 rows = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const TVelCallResult r = s.base.Server->Invoke("sys_data", "query", global, {}, TVelParameters().Str());
    // The time is taken before the result is checked and unpacked, so a pass covers the server
    // call alone.
    passes.push_back(Seconds(start));
    if (r.result != 1) state.SkipWithError(r.rststr.toStdString().c_str());
    if (TVelRecordsetPtr rs = VarToRecordset(r.rstrs)) rows = rs->RecordCount();
  }
  state.counters["rows"] = double(rows);
  const double ours = Median(passes);
  state.counters["median_ms"] = ours * 1000;
  // A pass median of 0.3 s over a raw one of 0.2 s gives 1.5. The guard avoids dividing by zero
  // when the raw benchmark was filtered out.
  state.counters["ratio_to_raw"] = RawMedian > 0 ? ours / RawMedian : 0;
}

// ---- PostgreSQL ---------------------------------------------------------------------

// The same design, users, rows and shares in a database of their own.
struct PgLevelSuite {
  TVelBenchScratchSuite base{true, QStringLiteral(VELMOR_BENCH_SOURCE_DIR), QStringLiteral("bench_level"), [](TVelConnection& c) {
                               LevelSuite::Design(c, "CREATE TABLE bench_lv (rid INTEGER NOT NULL PRIMARY KEY, orderno INTEGER, "
                                                     "hPersonLevel VARCHAR(100), sCode VARCHAR(20), sName VARCHAR(60), nQty DOUBLE PRECISION)");
                               LevelSuite::DemoUserOfLevel01(c);
                             }};
  QString token;

  // The bulk rows go in through libpq after the base has run the design, and the log-on follows
  // once that connection is closed. Any failure here ends the process through qFatal, so no
  // figures come from a half-filled database.
  PgLevelSuite() {
    PGconn* db = PQconnectdb(base.pgConninfo.constData());
    const QByteArray user = U8("演示用户").toUtf8();
    // PostgreSQL arrays start at 1, hence g % 4 + 1: g = 2 takes the third element, '02', as
    // levels[2] does in LevelSuite::Fill. The bigint cast keeps g * 7919 from overflowing a 32-bit
    // integer.
    const QByteArray fill =
        "INSERT INTO bench_lv (rid, orderno, hPersonLevel, sCode, sName, nQty) SELECT g, g, "
        "(ARRAY['01', '01\\x', '02', ''])[g % 4 + 1], 'C' || g, 'name ' || (g::bigint * 7919 % 100000), (g % 1000) / 10.0 "
        "FROM generate_series(1, " + QByteArray::number(Rows) + ") g";
    // generate_series includes its end, so it runs to Shares - 1: 0 to 999 makes 1,000 shares, on
    // the same rids as in SQLite.
    const QByteArray shares = "INSERT INTO sys_record_grant (sTableName, iRid, sUserName, sGrant) SELECT 'bench_lv', 2 + 4 * i * " +
                              QByteArray::number(Rows / 4 / Shares) + ", '" + user + "', '' FROM generate_series(0, " +
                              QByteArray::number(Shares - 1) + ") i";
    // ANALYZE must come last, so that the planner's statistics describe the filled tables.
    for (const QByteArray& sql : {fill, shares, QByteArray("ANALYZE")}) {
      PGresult* r = PQexec(db, sql.constData());
      if (PQresultStatus(r) != PGRES_COMMAND_OK) qFatal("%s", PQerrorMessage(db));
      PQclear(r);
    }
    PQfinish(db);
    TVelParameters g, login;
    g.SetValue(U8("帐套信息.帐套名称"), base.info.Name);
    g.SetValue(U8("运行信息.运行机器"), "bench");
    login.SetValue("UserCode", "demo");
    login.SetValue("Password", "demo01");
    const TVelCallResult r = base.server->Invoke("sys_system", "Login", g.Str(), {}, login.Str());
    TVelParameters answer;
    answer.AddParamstr(r.rstrs);
    token = answer.GetValue(U8("用户信息.会话令牌")).toString();
    if (token.isEmpty()) qFatal("demo log-on refused: %s", qPrintable(r.rststr));
  }
};

PgLevelSuite& ThePgSuite() {
  static PgLevelSuite s;
  return s;
}

double RawPgMedian = 0;

void RawSelectAllLibpq(benchmark::State& state) {
  // Returns before ThePgSuite() is touched, as building that suite needs a server.
  if (VelBenchSkipWithoutPg(state)) return;
  PGconn* db = PQconnectdb(ThePgSuite().base.pgConninfo.constData());
  // The suite's own names are folded to lower case on PostgreSQL.
  const QByteArray select = QByteArray(RawSelect).toLower();
  std::vector<double> passes;
  qint64 rows = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    // PQexec gathers the whole result in client memory before it returns, so the pass includes the
    // transfer of every row.
    PGresult* r = PQexec(db, select.constData());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) state.SkipWithError(PQerrorMessage(db));
    rows = PQntuples(r);
    // Adds each value's length and first byte, so every value is touched. An empty text is no
    // special case: libpq ends values with a zero byte, which adds 0.
    double sum = 0;
    for (int i = 0; i < rows; ++i)
      for (int f = 0; f < 6; ++f) sum += PQgetlength(r, i, f) + (PQgetisnull(r, i, f) ? 0 : double(PQgetvalue(r, i, f)[0]));
    PQclear(r);
    benchmark::DoNotOptimize(sum);
    passes.push_back(Seconds(start));
  }
  PQfinish(db);
  RawPgMedian = Median(passes);
  state.counters["rows"] = double(rows);
  state.counters["median_ms"] = RawPgMedian * 1000;
}

void LevelQueryPostgreSQL(benchmark::State& state) {
  if (VelBenchSkipWithoutPg(state)) return;
  PgLevelSuite& s = ThePgSuite();
  TVelParameters global;
  // Starts from the base's values for the function and adds the token of the demo log-on, so the
  // query runs as the level-1 user.
  global.AddParamstr(s.base.FunctionGlobal(U8("基准-层级"), QStringLiteral("bench_lv")));
  global.SetValue(U8("用户信息.会话令牌"), s.token);
  std::vector<double> passes;
  qint64 rows = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const TVelCallResult r = s.base.server->Invoke("sys_data", "query", global.Str(), {}, TVelParameters().Str());
    passes.push_back(Seconds(start));
    if (r.result != 1) state.SkipWithError(r.rststr.toStdString().c_str());
    if (TVelRecordsetPtr rs = VarToRecordset(r.rstrs)) rows = rs->RecordCount();
  }
  state.counters["rows"] = double(rows);
  const double ours = Median(passes);
  state.counters["median_ms"] = ours * 1000;
  state.counters["ratio_to_raw"] = RawPgMedian > 0 ? ours / RawPgMedian : 0;
}

}  // namespace LevelBench

// Raw first: the ratio needs the raw median of this run. The suite is made
// before either is timed.
BENCHMARK(LevelBench::RawSelectAll)->Unit(benchmark::kMillisecond)->Iterations(LevelBench::Passes)->Setup([](const benchmark::State&) { LevelBench::TheSuite(); });
BENCHMARK(LevelBench::LevelQuery)->Unit(benchmark::kMillisecond)->Iterations(LevelBench::Passes);
// The Setup asks for a server first; without one the suite is not built, and the benchmark body
// skips itself.
BENCHMARK(LevelBench::RawSelectAllLibpq)->Unit(benchmark::kMillisecond)->Iterations(LevelBench::Passes)->Setup([](const benchmark::State&) {
  if (VelBenchHasPg()) LevelBench::ThePgSuite();
});
BENCHMARK(LevelBench::LevelQueryPostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(LevelBench::Passes);
