// 更正 of 10,000 workbook rows through the in-process business server
// (RectifyData, one call and one transaction per row, the method's
// statement checked and its values bound) beside the same bound UPDATEs run
// directly through sqlite3, one transaction each, in the same run: five
// rounds of a pass of each, the two taking turns every 250 rows, the side
// going first changing every time (VelBenchTakeTurnsInParts), after an
// untimed pass of each. Rectify reports the
// medians and ratio_to_raw, the median of its passes over the direct one's
// (goal: 3 or below), with the load average and the same ratio of the
// passes' processor times (cpu_ratio) beside them. SQLite.
#include "BenchSqliteSuite.h"
#include "../BenchMedians.h"
#include "../BenchSmoke.h"
#include "base/VelClock.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <algorithm>
#include <utility>
#include <vector>
#include <sqlite3.h>

namespace RectifyBench {

const int Rows = VelBenchSize(10000, 200);

QString U8(const char* utf8) { return QString::fromUtf8(utf8); }

struct RectifySuite {
  TVelBenchSqliteSuite base{[](TVelConnection& c) { Design(c); }, Fill};
  QString token;
  QVariant logOn;  // the log-on's answer
  qint64 method = 0;

  RectifySuite() {
    VelPinLocalTimeZone();  // as velmor-server and velmor-desktop do at start
    TVelConnectionPtr c = TVelConnection::Open(base.Info.ConnectionString);
    method = c->QueryValue("SELECT rid FROM sys_rectify WHERE sName = 'bench'").toLongLong();
    c.reset();
    VelCloseThreadConnections();
    TVelParameters login;
    login.SetValue("UserCode", "Admin");
    login.SetValue("Password", "admin1");
    logOn = base.Server->Invoke("sys_system", "Login", base.Global(QString()), {}, login.Str()).rstrs;
    token = TVelParameters(logOn).GetValue(U8("用户信息.会话令牌")).toString();
  }

  // The global set of the window: the client's values with what its
  // log-on answered (the user's values and the token).
  QVariant Global() const {
    TVelParameters g;
    g.AddParamstr(base.Global(QString(), {{U8("功能信息.功能名称"), U8("系统管理-数据更正")}}));
    g.AddParamstr(logOn);
    return g.Str();
  }

  static void Design(TVelConnection& c) {
    c.ExecuteNative("CREATE TABLE bench_cust (rid INTEGER NOT NULL PRIMARY KEY, sCode TEXT(20) COLLATE NOCASE, sLevel TEXT(10))");
    c.ExecuteNative("CREATE UNIQUE INDEX ux_bench_cust ON bench_cust (sCode)");
    VelSuiteBuilder::InsertRow(c, "sys_rectify", {{"sName", "bench"}, {"sFieldName", "sCode,sLevel"}});
    const qint64 id = c.QueryValue("SELECT rid FROM sys_rectify WHERE sName = 'bench'").toLongLong();
    VelSuiteBuilder::InsertRow(c, "sys_rectify_detail", {{"iRectifyId", id}, {"sItemName", U8("等级")},
                                                         {"sSqlString", "UPDATE bench_cust SET sLevel = $sLevel WHERE sCode = $sCode"},
                                                         {"orderno", 10}});
  }
  static void Fill(const QString& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO bench_cust (rid, sCode, sLevel) VALUES (?, ?, 'A')", -1, &st, nullptr);
    for (int i = 1; i <= Rows; ++i) {
      const QByteArray code = "C" + QByteArray::number(i);
      sqlite3_bind_int64(st, 1, i);
      sqlite3_bind_text(st, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
};

RectifySuite& TheSuite() {
  static RectifySuite s;
  return s;
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }
const int Rounds = VelBenchSize(5, 1);

// Rows First to Last of a pass of the direct UPDATEs, a transaction per row.
double RawPart(sqlite3* db, const char* level, int First, int Last) {
  const auto start = Clock::now();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "UPDATE bench_cust SET sLevel = ? WHERE sCode = ?", -1, &st, nullptr);
  for (int i = First; i <= Last; ++i) {
    const QByteArray code = "C" + QByteArray::number(i);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_bind_text(st, 1, level, -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(st);
  return Seconds(start);
}

// Rows First to Last of a pass of RectifyData calls, a call per row, each
// row's set made as the window makes it; an empty text on success.
QString OursPart(RectifySuite& s, const QVariant& global, const QString& level, int First, int Last, double& seconds) {
  const auto start = Clock::now();
  const QStringList names{"sys_rectify_iRectifyId", "sCode", "sLevel"};
  const QString method = QString::number(s.method);
  for (int i = First; i <= Last; ++i) {
    const QVariant row = TVelParameters::EntriesStr(names, {method, "C" + QString::number(i), level});
    const TVelCallResult r = s.base.Server->Invoke("sys_maintain", "RectifyData", global, {}, row);
    if (r.result != 1) return r.rststr.isEmpty() ? QStringLiteral("RectifyData failed") : r.rststr;
  }
  seconds = Seconds(start);
  return QString();
}

// A pass is made of parts of PartRows rows; the sides take turns part by
// part, so both meet the same load (a pass of ours takes several times as
// long as the direct one's: run whole, a burst of load falls mostly on it).
const int PartRows = 250;
const int Parts = (Rows + PartRows - 1) / PartRows;
int FirstRow(int part) { return part * PartRows + 1; }
int LastRow(int part) { return std::min(Rows, (part + 1) * PartRows); }

// The level a part writes: never the one its rows hold (they start at
// "A"), so every part of either side changes every one of its rows.
const char* NextLevel(int part) {
  static std::vector<int> held(size_t(Parts), 0);
  static const char* const levels[] = {"A", "B", "C"};
  int& h = held[size_t(part)];
  h = (h + 1) % 3;
  return levels[h];
}

TVelManualTimes gTimes;

// Rounds of a pass of each side, taking turns part by part; medians and
// their ratio. A pass of each first, untimed: the direct connection reads
// the suite's schema on its first statement.
void Rectify(benchmark::State& state) {
  RectifySuite& s = TheSuite();
  const QVariant global = s.Global();
  if (s.token.isEmpty()) {
    state.SkipWithError("log-on refused");
    return;
  }
  sqlite3* db = nullptr;
  sqlite3_open(s.base.File.toUtf8().constData(), &db);
  // The journal settings the business server's connections use.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  QString error;
  // Processor time of each side's pass, summed over its parts.
  double rawCpu = 0, oursCpu = 0;
  auto raw = [&](int part) {
    const double cpu = VelBenchThreadCpuSeconds();
    const double seconds = RawPart(db, NextLevel(part), FirstRow(part), LastRow(part));
    rawCpu += VelBenchThreadCpuSeconds() - cpu;
    if (part == Parts - 1) gTimes.Keep("raw_cpu", std::exchange(rawCpu, 0));
    return seconds;
  };
  auto ours = [&](int part) {
    double seconds = 0;
    const double cpu = VelBenchThreadCpuSeconds();
    if (error.isEmpty()) error = OursPart(s, global, U8(NextLevel(part)), FirstRow(part), LastRow(part), seconds);
    oursCpu += VelBenchThreadCpuSeconds() - cpu;
    if (part == Parts - 1) gTimes.Keep("ours_cpu", std::exchange(oursCpu, 0));
    return seconds;
  };
  for (int part = 0; part < Parts; ++part) {
    raw(part);
    ours(part);
  }
  gTimes = TVelManualTimes();
  VelBenchTakeTurnsInParts(state, gTimes, Parts, "raw", raw, "ours", ours);
  sqlite3_close(db);
  if (!error.isEmpty()) {
    state.SkipWithError(error.toStdString().c_str());
    return;
  }
  state.counters["rows"] = Rows;
  VelBenchTurnCounters(state, gTimes);
}

}  // namespace RectifyBench

BENCHMARK(RectifyBench::Rectify)->Unit(benchmark::kMillisecond)->Iterations(RectifyBench::Rounds)->UseManualTime()->Setup([](const benchmark::State&) {
  RectifyBench::TheSuite();
});
