// Punch judging of a month through the business server, in-process: 8,000
// employees × 31 days of a two-shift schedule (on, rest out, rest in, off),
// 992,000 punches, handed to the attendance object's HandleCheckIn as one
// block of every schedule (one transaction). JudgeFirst writes every result
// and punch mark (both emptied before, untimed); JudgeAgain runs over the
// same data and writes nothing. Beside them, in the same run, the plain
// summary SELECT sEmpCode, dTrxDate, MIN(tTrxTime), MAX(tTrxTime), COUNT(*)
// FROM atm_checkin GROUP BY sEmpCode, dTrxDate straight through sqlite3
// (and libpq) on the same suite. Three passes each (every pass one run of
// the judge); ratio_to_raw is the median of ours over the raw median
// (goals: 5 or below for the first run, 2 or below for the run with
// nothing to change). On SQLite the write-ahead log is checkpointed before
// each timed pass (untimed), so every pass reads the same database file
// rather than whatever the pass before left in the log.
//
// SQLite always; PostgreSQL when VELMOR_TEST_PG holds a server's libpq
// conninfo (PG=$(bash scripts/pg-start.sh); VELMOR_TEST_PG=$(head -1 <<<"$PG")).
#include "../BenchScratchSuite.h"
#include "../BenchSmoke.h"
#include "core/VelParameters.h"
#include "dorvane/VelDorvane.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelRecordset.h"

#include <QDate>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <vector>

namespace {

const int Employees = VelBenchSize(8000, 20);
const int Days = 31;
const int Passes = VelBenchSmoke() ? 1 : 3;
const QDate FirstDay(2026, 1, 1);

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const SummarySql =
    "SELECT sEmpCode, dTrxDate, MIN(tTrxTime), MAX(tTrxTime), COUNT(*) FROM atm_checkin GROUP BY sEmpCode, dTrxDate";

// The employees 1..N as a table expression both engines read.
QString EmployeeRows() { return QStringLiteral("WITH RECURSIVE e(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM e WHERE n < %1) ").arg(Employees); }

struct Suite : TVelBenchScratchSuite {
  explicit Suite(bool pg)
      : TVelBenchScratchSuite(pg, QStringLiteral(VELMOR_BENCH_SOURCE_DIR), QStringLiteral("bench_hr"), [](TVelConnection& c) {
          // The punch function the judgement is called under.
          AddFunction(c, S("人事管理"), S("人事管理-打卡记录"), QStringLiteral("atm_checkin"));
          c.BeginTrans();
          c.Execute(S("INSERT INTO atm_shift (rid, sShiftName, tBegTime, tEndTime, tRestTime, nRestMinute, nCheckInMinute, sCheckInKind) "
                      "VALUES (1, ?, '08:30:00', '17:30:00', '12:00:00', 60, 0, ?)"),
                    {S("早班"), S("两班考勤")});
          c.ExecuteNative(EmployeeRows() + "INSERT INTO emp_employee (rid, sEmpCode, sEmpName) SELECT n, 'E' || n, 'N' || n FROM e");
          for (int d = 0; d < Days; ++d) {
            const QString day = FirstDay.addDays(d).toString(Qt::ISODate);
            const QString base = QString::number(qint64(d) * Employees);
            c.ExecuteNative((EmployeeRows() +
                             QStringLiteral("INSERT INTO atm_schedule (rid, sEmpCode, sEmpName, dTrxDate, sShiftName, tBegTime, tEndTime, "
                                            "tRestTime, nRestMinute) SELECT %1 + n, 'E' || n, 'N' || n, '%2', '%3', '%2 08:30:00', "
                                            "'%2 17:30:00', '%2 12:00:00', 60 FROM e")
                                 .arg(base, day, S("早班"))));
            // Every tenth employee comes ten minutes late.
            const char* times[] = {"CASE WHEN n % 10 = 0 THEN '08:40:00' ELSE '08:25:00' END", "'12:01:00'", "'12:59:00'", "'17:35:00'"};
            for (int k = 0; k < 4; ++k)
              c.ExecuteNative((EmployeeRows() +
                               QStringLiteral("INSERT INTO atm_checkin (rid, sEmpCode, sEmpName, dTrxDate, tTrxTime, sShiftName, sStatus, "
                                              "sResult) SELECT (%1 + n) * 4 + %2, 'E' || n, 'N' || n, '%3', %4, '', '%5', '' FROM e")
                                   .arg(base)
                                   .arg(k)
                                   .arg(day, QString::fromLatin1(times[k]), S("启用"))));
          }
          c.CommitTrans();
        }) {
    TVelConnectionPtr c = TVelConnection::Open(info.ConnectionString, info.OpenOptions);
    TVelRecordsetPtr keys = c->Query(S("SELECT sEmpCode, dTrxDate, sShiftName FROM atm_schedule ORDER BY sEmpCode, dTrxDate"));
    Block = VarFromRecordset(keys);
  }

  QVariant Global() const { return FunctionGlobal(S("人事管理-打卡记录"), QStringLiteral("atm_checkin")); }

  // Forgets every judgement: no results, no punch marks.
  void Reset() {
    TVelConnectionPtr c = TVelConnection::Open(info.ConnectionString, info.OpenOptions);
    c->ExecuteNative("DELETE FROM atm_result");
    c->ExecuteNative("UPDATE atm_checkin SET sShiftName = '', sResult = ''");
  }

  // SQLite: every page of the log written back into the file.
  void Checkpoint() {
    if (!pgConninfo.isEmpty()) return;
    sqlite3* db = VelBenchOpenSqlite(*this);
    sqlite3_exec(db, "PRAGMA wal_checkpoint(RESTART)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }

  QVariant Block;  // every schedule's key
};

Suite& TheSuite(bool pg) { return VelBenchSuite<Suite>(pg); }

double RawMedian[2] = {0, 0};

void RawSqlite(benchmark::State& state) {
  sqlite3* db = VelBenchOpenSqlite(TheSuite(false));
  RawMedian[0] = VelBenchRawPasses(state, [&] { return VelBenchRawSqliteQuery(db, SummarySql); });
  sqlite3_close(db);
}

void RawLibpq(benchmark::State& state) {
  if (VelBenchSkipWithoutPg(state)) return;
  PGconn* db = PQconnectdb(TheSuite(true).pgConninfo.constData());
  RawMedian[1] = VelBenchRawPasses(state, [&] { return VelBenchRawLibpqQuery(state, db, SummarySql); });
  PQfinish(db);
}

void Judge(benchmark::State& state, bool pg, bool first) {
  if (pg && VelBenchSkipWithoutPg(state)) return;
  Suite& s = TheSuite(pg);
  const QVariant global = s.Global();
  const QVariant session = TVelParameters().Str();
  std::vector<double> passes;
  for (auto _ : state) {
    state.PauseTiming();
    if (first) s.Reset();
    s.Checkpoint();
    state.ResumeTiming();
    const auto start = TVelBenchClock::now();
    const TVelCallResult r = s.server->Invoke("Tcio_atm_special", "HandleCheckIn", global, s.Block, session);
    passes.push_back(VelBenchSeconds(start));
    if (r.result != 1) {
      state.SkipWithError(r.rststr.toStdString().c_str());
      break;
    }
    state.counters["schedules"] = r.rstno;
  }
  VelBenchReport(state, passes, RawMedian[pg ? 1 : 0]);
}

void JudgeFirstSqlite(benchmark::State& state) { Judge(state, false, true); }
void JudgeAgainSqlite(benchmark::State& state) { Judge(state, false, false); }
void JudgeFirstPostgreSQL(benchmark::State& state) { Judge(state, true, true); }
void JudgeAgainPostgreSQL(benchmark::State& state) { Judge(state, true, false); }

}  // namespace

// Raw first on each engine: the ratios need the raw median of this run.
// The suites are made before anything is timed.
BENCHMARK(RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(Passes)->Setup([](const benchmark::State&) { TheSuite(false); });
BENCHMARK(JudgeFirstSqlite)->Unit(benchmark::kMillisecond)->Iterations(Passes);
BENCHMARK(JudgeAgainSqlite)->Unit(benchmark::kMillisecond)->Iterations(Passes);
BENCHMARK(RawLibpq)->Unit(benchmark::kMillisecond)->Iterations(Passes)->Setup([](const benchmark::State&) {
  if (VelBenchHasPg()) TheSuite(true);
});
BENCHMARK(JudgeFirstPostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(Passes);
BENCHMARK(JudgeAgainPostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(Passes);
