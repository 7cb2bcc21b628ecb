#pragma once
// A scratch account suite for benchmarks of the business server: the
// template and demo seeds in a temporary SQLite file, or in a database of
// its own on the PostgreSQL server VELMOR_TEST_PG names (dropped again at
// the end), the caller's tables and design rows added, a business server
// on it and the administrator logged on. Also the small timing helpers
// the raw-baseline benchmarks share.
#include "base/VelClock.h"
#include "core/VelParameters.h"
#include "dorvane/VelDorvane.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "platform/ado/VelConnection.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <vector>

struct TVelBenchScratchSuite {
  QTemporaryDir dir;
  TVelSuiteInfo info;
  std::shared_ptr<TVelDorvane> server;
  QString token;
  QByteArray pgConninfo;  // of the suite's own database
  QString pgDatabase;
  QByteArray pgAdmin;
  bool released = false;

  static std::vector<TVelBenchScratchSuite*>& Live() {
    static std::vector<TVelBenchScratchSuite*> live;
    return live;
  }

  // Populate adds the benchmark's tables and rows on a connection of its own.
  // MoreSeeds (paths under SourceDir) come after the template and demo
  // seeds: "/data/demo/company.json" gives the demo company, say.
  TVelBenchScratchSuite(bool pg, const QString& SourceDir, const QString& DatabasePrefix,
                        const std::function<void(TVelConnection&)>& Populate, const QStringList& MoreSeeds = {}) {
    VelPinLocalTimeZone();  // as velmor-server does at start
    QStringList seeds{SourceDir + "/data/suite/template.json", SourceDir + "/data/suite/demo.json"};
    for (const QString& more : MoreSeeds) seeds << SourceDir + more;
    info.Name = QString::fromUtf8("基准帐套");
    if (!pg) {
      const QString file = dir.filePath("bench.mdb");
      VelSuiteBuilder::CreateSqliteFile(file, seeds, true);
      info.DatabaseKind = "Access";
      info.ConnectionString = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file + ";Persist Security Info=False";
    } else {
      pgAdmin = qgetenv("VELMOR_TEST_PG");
      pgDatabase = QString("%1_%2").arg(DatabasePrefix).arg(QCoreApplication::applicationPid());
      PGconn* admin = PQconnectdb(pgAdmin.constData());
      PQclear(PQexec(admin, ("DROP DATABASE IF EXISTS " + pgDatabase.toUtf8()).constData()));
      PQclear(PQexec(admin, ("CREATE DATABASE " + pgDatabase.toUtf8()).constData()));
      PQfinish(admin);
      PQconninfoOption* opts = PQconninfoParse(pgAdmin.constData(), nullptr);
      QString host, user, password;
      int port = 5432;
      for (PQconninfoOption* o = opts; o && o->keyword; ++o) {
        if (!o->val) continue;
        const QString k = o->keyword, v = o->val;
        if (k == "host") host = v;
        else if (k == "port") port = v.toInt();
        else if (k == "user") user = v;
        else if (k == "password") password = v;
      }
      PQconninfoFree(opts);
      info.DatabaseKind = "SqlServer";
      info.ConnectionString = VelBuildSqlServerConnectionString(host, port, pgDatabase, user);
      info.OpenOptions.Password = password;
      pgConninfo = QString("host=%1 port=%2 user=%3 password=%4 dbname=%5").arg(host).arg(port).arg(user, password, pgDatabase).toUtf8();
      TVelConnectionPtr c = TVelConnection::Open(info.ConnectionString, info.OpenOptions);
      VelSuiteBuilder::CreateSuite(*c, seeds, true);
    }
    {
      TVelConnectionPtr c = TVelConnection::Open(info.ConnectionString, info.OpenOptions);
      Populate(*c);
    }
    VelCloseThreadConnections();
    server = std::make_shared<TVelDorvane>(std::make_shared<TVelFixedSuiteLocator>(info, dir.path()));
    TVelParameters login;
    login.SetValue("UserCode", "Admin");
    login.SetValue("Password", "admin1");
    const TVelCallResult r = server->Invoke("sys_system", "Login", LogOnGlobal(), {}, login.Str());
    TVelParameters answer;
    answer.AddParamstr(r.rstrs);
    token = answer.GetValue(QString::fromUtf8("用户信息.会话令牌")).toString();
    // A suite kept in a static object would go after the libraries' own
    // exit handlers (OpenSSL's, which libpq needs to drop the database):
    // released by a handler of its own, registered after theirs.
    Live().push_back(this);
    std::atexit([] {
      for (TVelBenchScratchSuite* s : Live()) s->Release();
    });
  }

  ~TVelBenchScratchSuite() {
    Release();
    Live().erase(std::remove(Live().begin(), Live().end(), this), Live().end());
  }

  // Drops the server, the connections and the PostgreSQL database, once.
  void Release() {
    if (released) return;
    released = true;
    server.reset();
    VelCloseThreadConnections();
    if (!pgDatabase.isEmpty()) {
      PGconn* admin = PQconnectdb(pgAdmin.constData());
      PQclear(PQexec(admin, ("DROP DATABASE IF EXISTS " + pgDatabase.toUtf8() + " WITH (FORCE)").constData()));
      PQfinish(admin);
    }
  }

  // A function over one table (its data named as the table), for the
  // business server's calls that must name a function holding the table.
  static void AddFunction(TVelConnection& c, const QString& System, const QString& Function, const QString& Table) {
    VelSuiteBuilder::InsertRow(c, QStringLiteral("sys_data"), {{"sDataName", Table}, {"sKind", QString::fromUtf8("实体")}, {"sTableName", Table}});
    VelSuiteBuilder::InsertRow(c, QStringLiteral("sys_function"),
                               {{"sSystem", System}, {"sFunction", Function}, {"sDataName", Table}, {"sEnabled", QString::fromUtf8("是")}});
  }

  // The global values of a call of the function on its data (and table).
  QVariant FunctionGlobal(const QString& Function, const QString& Data) const {
    TVelParameters g;
    g.AddParamstr(LogOnGlobal());
    if (!token.isEmpty()) g.SetValue(QString::fromUtf8("用户信息.会话令牌"), token);
    g.SetValue(QString::fromUtf8("功能信息.功能名称"), Function);
    g.SetValue(QString::fromUtf8("数据信息.数据名称"), Data);
    g.SetValue(QString::fromUtf8("数据信息.表名"), Data);
    return g.Str();
  }

private:
  QVariant LogOnGlobal() const {
    TVelParameters g;
    g.SetValue(QString::fromUtf8("帐套信息.帐套名称"), info.Name);
    g.SetValue(QString::fromUtf8("运行信息.运行机器"), "bench");
    return g.Str();
  }
};

inline bool VelBenchHasPg() { return !qgetenv("VELMOR_TEST_PG").isEmpty(); }

// The suite of one engine for a benchmark program (TSuite(bool pg)), made
// on first use. One engine's suite lives at a time: its business server
// is the one the in-process proxies reach, so making one drops the other.
template <class TSuite>
TSuite& VelBenchSuite(bool pg) {
  static std::unique_ptr<TSuite> sqlite, postgres;
  std::unique_ptr<TSuite>& s = pg ? postgres : sqlite;
  if (!s) {
    (pg ? sqlite : postgres).reset();
    s = std::make_unique<TSuite>(pg);
  }
  return *s;
}

// Registers a benchmark of manual times on each engine, Rounds rounds each;
// each engine's suite is made before its benchmark times anything.
template <class TSuite>
void VelBenchRegisterOnEngines(const char* SqliteName, void (*Sqlite)(benchmark::State&), const char* PgName,
                               void (*Pg)(benchmark::State&), int Rounds) {
  benchmark::RegisterBenchmark(SqliteName, Sqlite)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(Rounds)
      ->UseManualTime()
      ->Setup([](const benchmark::State&) { VelBenchSuite<TSuite>(false); });
  benchmark::RegisterBenchmark(PgName, Pg)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(Rounds)
      ->UseManualTime()
      ->Setup([](const benchmark::State&) {
        if (VelBenchHasPg()) VelBenchSuite<TSuite>(true);
      });
}

// A raw baseline and the benchmark measured against it, on one engine.
struct TVelBenchPair {
  const char* Raw;
  void (*RawRun)(benchmark::State&);
  const char* Ours;
  void (*OursRun)(benchmark::State&);
};

// Registers both pairs in the order the ratios need (SQLite, then
// PostgreSQL; the raw baseline first: ours divides by the raw median of
// this run), each run Passes times. The raw ones make their engine's suite
// before anything is timed. For a static initializer: answers true.
template <class TSuite>
bool VelBenchRegisterRawFirst(int Passes, const TVelBenchPair& Sqlite, const TVelBenchPair& Postgres) {
  benchmark::RegisterBenchmark(Sqlite.Raw, Sqlite.RawRun)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(Passes)
      ->Setup([](const benchmark::State&) { VelBenchSuite<TSuite>(false); });
  benchmark::RegisterBenchmark(Sqlite.Ours, Sqlite.OursRun)->Unit(benchmark::kMillisecond)->Iterations(Passes);
  benchmark::RegisterBenchmark(Postgres.Raw, Postgres.RawRun)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(Passes)
      ->Setup([](const benchmark::State&) {
        if (VelBenchHasPg()) VelBenchSuite<TSuite>(true);
      });
  benchmark::RegisterBenchmark(Postgres.Ours, Postgres.OursRun)->Unit(benchmark::kMillisecond)->Iterations(Passes);
  return true;
}

using TVelBenchClock = std::chrono::steady_clock;
inline double VelBenchSeconds(TVelBenchClock::time_point a) {
  return std::chrono::duration<double>(TVelBenchClock::now() - a).count();
}

inline double VelBenchMedian(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Reports the median of the passes (and its ratio to a raw median, when known).
inline void VelBenchReport(benchmark::State& state, const std::vector<double>& passes, double raw) {
  const double ours = VelBenchMedian(passes);
  state.counters["median_ms"] = ours * 1000;
  if (raw > 0) state.counters["ratio_to_raw"] = ours / raw;
}

// True (the benchmark marked skipped) when no PostgreSQL server is named.
inline bool VelBenchSkipWithoutPg(benchmark::State& state) {
  if (VelBenchHasPg()) return false;
  state.SkipWithError("VELMOR_TEST_PG not set");
  for (auto _ : state) {
  }
  return true;
}

// A raw sqlite3 connection to the suite file, writing with the settings
// the suite's own connections use.
inline sqlite3* VelBenchOpenSqlite(const TVelBenchScratchSuite& s) {
  sqlite3* db = nullptr;
  sqlite3_open(s.dir.filePath("bench.mdb").toUtf8().constData(), &db);
  sqlite3_busy_timeout(db, 30000);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  return db;
}

// One pass of Records single-row INSERT transactions of Sql (parameters:
// rid, orderno, a code, a note, a quantity), straight through sqlite3; the
// seconds it took. Rid counts on from the table's largest id.
inline double VelBenchRawSqlitePass(benchmark::State& state, sqlite3* db, const char* Sql, int Records, qint64& Rid,
                                    const std::function<QByteArray(int)>& Code, const char* Note) {
  const auto start = TVelBenchClock::now();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, Sql, -1, &st, nullptr);
  for (int i = 1; i <= Records; ++i) {
    const QByteArray code = Code(i);
    ++Rid;
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_bind_int64(st, 1, Rid);
    sqlite3_bind_int64(st, 2, Rid);
    sqlite3_bind_text(st, 3, code.constData(), int(code.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 4, Note, -1, SQLITE_STATIC);
    sqlite3_bind_int(st, 5, i);
    if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_reset(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(st);
  return VelBenchSeconds(start);
}

// The same through libpq, the statement prepared as "ins" ("?" become "$1"
// …) before the timing (again on later passes, which the server declines).
inline double VelBenchRawLibpqPass(benchmark::State& state, PGconn* db, const char* Sql, int Records, qint64& Rid,
                                   const std::function<QByteArray(int)>& Code, const char* Note) {
  QByteArray sql = Sql;
  for (int n = 1; sql.contains('?'); ++n) sql.replace(sql.indexOf('?'), 1, "$" + QByteArray::number(n));
  PQclear(PQprepare(db, "ins", sql.constData(), 5, nullptr));
  const auto start = TVelBenchClock::now();
  for (int i = 1; i <= Records; ++i) {
    ++Rid;
    const QByteArray id = QByteArray::number(Rid), code = Code(i), qty = QByteArray::number(i);
    const char* values[] = {id.constData(), id.constData(), code.constData(), Note, qty.constData()};
    PQclear(PQexec(db, "BEGIN"));
    PGresult* r = PQexecPrepared(db, "ins", 5, values, nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) state.SkipWithError(PQerrorMessage(db));
    PQclear(r);
    PQclear(PQexec(db, "COMMIT"));
  }
  return VelBenchSeconds(start);
}

// Runs one raw pass per iteration (Pass answers its seconds), reports
// their median and answers it: the raw median ours is measured against.
inline double VelBenchRawPasses(benchmark::State& state, const std::function<double()>& Pass) {
  std::vector<double> passes;
  for (auto _ : state) passes.push_back(Pass());
  VelBenchReport(state, passes, 0);
  return VelBenchMedian(passes);
}

// One SELECT read to its last row straight through sqlite3; its seconds.
inline double VelBenchRawSqliteQuery(sqlite3* db, const char* Sql) {
  const auto start = TVelBenchClock::now();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, Sql, -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_count(st));
  sqlite3_finalize(st);
  return VelBenchSeconds(start);
}

// The same through libpq.
inline double VelBenchRawLibpqQuery(benchmark::State& state, PGconn* db, const char* Sql) {
  const auto start = TVelBenchClock::now();
  PGresult* r = PQexec(db, Sql);
  if (PQresultStatus(r) != PGRES_TUPLES_OK) state.SkipWithError(PQerrorMessage(db));
  benchmark::DoNotOptimize(PQntuples(r));
  PQclear(r);
  return VelBenchSeconds(start);
}
