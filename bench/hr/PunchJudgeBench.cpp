// Punch judging of a month through the business server, in-process: 8,000
// employees × 31 days of a two-shift schedule (on, rest out, rest in, off),
// 992,000 punches, handed to the attendance object's HandleCheckIn as one
// block of every schedule (one transaction). JudgeFirst writes every result
// and punch mark (both emptied before, untimed); JudgeAgain runs over the
// same data and writes nothing. Beside them, in the same run, straight
// through sqlite3 (and libpq) on the same suite:
// - RawSqlite (RawLibpq): the plain summary SELECT sEmpCode, dTrxDate, MIN(tTrxTime),
//   MAX(tTrxTime), COUNT(*) FROM atm_checkin GROUP BY sEmpCode, dTrxDate,
//   JudgeAgain's baseline (goal: 2 or below);
// - RawWriteSqlite (RawWriteLibpq): the same read, then in one transaction the same punch marks
//   the judge wrote as bound UPDATEs by id (500 ids a statement, ids of one
//   mark pair together, in id order) and the same result rows as bound
//   INSERTs (200 rows a statement), JudgeFirst's baseline (goal: 2 or
//   below); the marks and results are those a judgement made before,
//   untimed, and both tables are emptied before each pass as for JudgeFirst.
// Three passes each (every pass one run of the judge); ratio_to_raw is the
// median of ours over the baseline's median (JudgeFirst's ratio_to_read is
// over the read alone, for comparison with earlier runs). On SQLite the write-ahead log
// is checkpointed before each timed pass (untimed), so every pass reads the
// same database file rather than whatever the pass before left in the log.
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
#include <map>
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

  // A stored cell as the engine handed it out (libpq: text or null).
  struct TCell {
    int Type = SQLITE_NULL;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT or SQLITE_NULL
    qint64 Int = 0;
    double Real = 0;
    QByteArray Text;
  };
  // What a judgement writes: the punch ids of each mark pair and the result rows.
  struct TWritten {
    std::map<std::pair<QByteArray, QByteArray>, std::vector<qint64>> Marks;
    std::vector<std::vector<TCell>> Results;
  };

  // What the judge writes into emptied tables, read back once (untimed).
  const TWritten& Written() {
    if (FWrittenRead) return FWritten;
    Reset();
    const TVelCallResult r = server->Invoke("Tcio_atm_special", "HandleCheckIn", Global(), Block, TVelParameters().Str());
    if (r.result != 1) qFatal("judge: %s", qPrintable(r.rststr));
    const QString results = QStringLiteral("SELECT %1 FROM atm_result ORDER BY rid").arg(ResultColumns.join(QStringLiteral(", ")));
    const char* marks = "SELECT rid, sShiftName, sResult FROM atm_checkin WHERE sShiftName <> '' OR sResult <> '' ORDER BY rid";
    if (pgConninfo.isEmpty()) {
      sqlite3* db = VelBenchOpenSqlite(*this);
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, marks, -1, &st, nullptr);
      while (sqlite3_step(st) == SQLITE_ROW)
        FWritten.Marks[{Text(st, 1), Text(st, 2)}].push_back(sqlite3_column_int64(st, 0));
      sqlite3_finalize(st);
      sqlite3_prepare_v2(db, results.toUtf8().constData(), -1, &st, nullptr);
      while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<TCell>& row = FWritten.Results.emplace_back(ResultColumns.size());
        for (int i = 0; i < int(row.size()); ++i) {
          row[i].Type = sqlite3_column_type(st, i);
          if (row[i].Type == SQLITE_INTEGER) row[i].Int = sqlite3_column_int64(st, i);
          else if (row[i].Type == SQLITE_FLOAT) row[i].Real = sqlite3_column_double(st, i);
          else if (row[i].Type != SQLITE_NULL) row[i].Text = Text(st, i);
        }
      }
      sqlite3_finalize(st);
      sqlite3_close(db);
    } else {
      PGconn* db = PQconnectdb(pgConninfo.constData());
      PGresult* m = PQexec(db, marks);
      for (int i = 0; i < PQntuples(m); ++i)
        FWritten.Marks[{QByteArray(PQgetvalue(m, i, 1)), QByteArray(PQgetvalue(m, i, 2))}].push_back(QByteArray(PQgetvalue(m, i, 0)).toLongLong());
      PQclear(m);
      PGresult* rs = PQexec(db, results.toUtf8().constData());
      for (int i = 0; i < PQntuples(rs); ++i) {
        std::vector<TCell>& row = FWritten.Results.emplace_back(ResultColumns.size());
        for (int k = 0; k < int(row.size()); ++k)
          if (!PQgetisnull(rs, i, k)) row[k] = TCell{SQLITE_TEXT, 0, 0, QByteArray(PQgetvalue(rs, i, k), PQgetlength(rs, i, k))};
      }
      PQclear(rs);
      PQfinish(db);
    }
    FWrittenRead = true;
    return FWritten;
  }

  // The result columns in the order the judge inserts them.
  const QStringList ResultColumns{QStringLiteral("sEmpName"),    QStringLiteral("tBegTime"),        QStringLiteral("tEndTime"),
                                  QStringLiteral("tOnTime"),     QStringLiteral("tOffTime"),        QStringLiteral("tRestOutTime"),
                                  QStringLiteral("tRestInTime"), QStringLiteral("nScheduledMinute"), QStringLiteral("nWorkedMinute"),
                                  QStringLiteral("nLateMinute"), QStringLiteral("nEarlyMinute"),    QStringLiteral("sResult"),
                                  QStringLiteral("sEmpCode"),    QStringLiteral("dTrxDate"),        QStringLiteral("sShiftName")};
  QVariant Block;  // every schedule's key

private:
  static QByteArray Text(sqlite3_stmt* st, int i) {
    return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
  }
  TWritten FWritten;
  bool FWrittenRead = false;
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

double RawWriteMedian[2] = {0, 0};
constexpr int IdsPerUpdate = 500, RowsPerInsert = 200;

// "UPDATE … WHERE rid IN (?, …)" for Ids ids; "INSERT … VALUES (…), …" for Rows rows.
QByteArray UpdateSql(int Ids) {
  QByteArray sql = "UPDATE atm_checkin SET sShiftName = ?, sResult = ? WHERE rid IN (?";
  for (int i = 1; i < Ids; ++i) sql += ",?";
  return sql + ")";
}
QByteArray InsertSql(const QStringList& Columns, int Rows) {
  QByteArray row = "(?";
  for (int i = 1; i < Columns.size(); ++i) row += ",?";
  row += ")";
  QByteArray sql = "INSERT INTO atm_result (" + Columns.join(QStringLiteral(", ")).toUtf8() + ") VALUES " + row;
  for (int i = 1; i < Rows; ++i) sql += "," + row;
  return sql;
}
// "?" numbered for libpq ("$1" …).
QByteArray Numbered(QByteArray sql) {
  QByteArray out;
  out.reserve(sql.size() * 2);
  int n = 0;
  for (char ch : sql) out += ch == '?' ? "$" + QByteArray::number(++n) : QByteArray(1, ch);
  return out;
}

void RawWriteSqlite(benchmark::State& state) {
  Suite& s = TheSuite(false);
  const Suite::TWritten& w = s.Written();
  std::vector<double> passes;
  for (auto _ : state) {
    s.Reset();
    s.Checkpoint();
    sqlite3* db = VelBenchOpenSqlite(s);
    const auto start = TVelBenchClock::now();
    VelBenchRawSqliteQuery(db, SummarySql);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    std::map<QByteArray, sqlite3_stmt*> prepared;
    const auto statement = [&](const QByteArray& sql) {
      sqlite3_stmt*& st = prepared[sql];
      if (!st) sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr);
      return st;
    };
    const auto step = [&](sqlite3_stmt* st) {
      if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
      sqlite3_reset(st);
    };
    for (const auto& [mark, ids] : w.Marks)
      for (size_t at = 0; at < ids.size(); at += IdsPerUpdate) {
        const int n = int(std::min(ids.size() - at, size_t(IdsPerUpdate)));
        sqlite3_stmt* st = statement(UpdateSql(n));
        sqlite3_bind_text(st, 1, mark.first.constData(), int(mark.first.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, mark.second.constData(), int(mark.second.size()), SQLITE_STATIC);
        for (int i = 0; i < n; ++i) sqlite3_bind_int64(st, 3 + i, ids[at + i]);
        step(st);
      }
    const int columns = int(s.ResultColumns.size());
    for (size_t at = 0; at < w.Results.size(); at += RowsPerInsert) {
      const int n = int(std::min(w.Results.size() - at, size_t(RowsPerInsert)));
      sqlite3_stmt* st = statement(InsertSql(s.ResultColumns, n));
      for (int r = 0; r < n; ++r)
        for (int k = 0; k < columns; ++k) {
          const Suite::TCell& c = w.Results[at + r][k];
          const int place = r * columns + k + 1;
          if (c.Type == SQLITE_INTEGER) sqlite3_bind_int64(st, place, c.Int);
          else if (c.Type == SQLITE_FLOAT) sqlite3_bind_double(st, place, c.Real);
          else if (c.Type == SQLITE_NULL) sqlite3_bind_null(st, place);
          else sqlite3_bind_text(st, place, c.Text.constData(), int(c.Text.size()), SQLITE_STATIC);
        }
      step(st);
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) state.SkipWithError(sqlite3_errmsg(db));
    for (auto& [sql, st] : prepared) sqlite3_finalize(st);
    passes.push_back(VelBenchSeconds(start));
    sqlite3_close(db);
  }
  VelBenchReport(state, passes, 0);
  RawWriteMedian[0] = VelBenchMedian(passes);
}

void RawWriteLibpq(benchmark::State& state) {
  if (VelBenchSkipWithoutPg(state)) return;
  Suite& s = TheSuite(true);
  const Suite::TWritten& w = s.Written();
  std::vector<double> passes;
  for (auto _ : state) {
    s.Reset();
    PGconn* db = PQconnectdb(s.pgConninfo.constData());
    const auto start = TVelBenchClock::now();
    VelBenchRawLibpqQuery(state, db, SummarySql);
    PQclear(PQexec(db, "BEGIN"));
    std::map<QByteArray, QByteArray> prepared;  // statement → its name
    const auto run = [&](const QByteArray& sql, const std::vector<const char*>& values) {
      QByteArray& name = prepared[sql];
      if (name.isEmpty()) {
        name = "s" + QByteArray::number(qsizetype(prepared.size()));
        PQclear(PQprepare(db, name.constData(), Numbered(sql).constData(), int(values.size()), nullptr));
      }
      PGresult* r = PQexecPrepared(db, name.constData(), int(values.size()), values.data(), nullptr, nullptr, 0);
      if (PQresultStatus(r) != PGRES_COMMAND_OK) state.SkipWithError(PQerrorMessage(db));
      PQclear(r);
    };
    std::vector<const char*> values;
    std::vector<QByteArray> ids;
    for (const auto& [mark, rids] : w.Marks)
      for (size_t at = 0; at < rids.size(); at += IdsPerUpdate) {
        const int n = int(std::min(rids.size() - at, size_t(IdsPerUpdate)));
        ids.assign(n, {});
        values = {mark.first.constData(), mark.second.constData()};
        for (int i = 0; i < n; ++i) values.push_back((ids[i] = QByteArray::number(rids[at + i])).constData());
        run(UpdateSql(n), values);
      }
    for (size_t at = 0; at < w.Results.size(); at += RowsPerInsert) {
      const int n = int(std::min(w.Results.size() - at, size_t(RowsPerInsert)));
      values.clear();
      for (int r = 0; r < n; ++r)
        for (const Suite::TCell& c : w.Results[at + r]) values.push_back(c.Type == SQLITE_NULL ? nullptr : c.Text.constData());
      run(InsertSql(s.ResultColumns, n), values);
    }
    PGresult* commit = PQexec(db, "COMMIT");
    if (PQresultStatus(commit) != PGRES_COMMAND_OK) state.SkipWithError(PQerrorMessage(db));
    PQclear(commit);
    passes.push_back(VelBenchSeconds(start));
    PQfinish(db);
  }
  VelBenchReport(state, passes, 0);
  RawWriteMedian[1] = VelBenchMedian(passes);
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
  // The first run writes: against the raw writes; the run again against the read.
  VelBenchReport(state, passes, (first ? RawWriteMedian : RawMedian)[pg ? 1 : 0]);
  if (first) state.counters["ratio_to_read"] = VelBenchMedian(passes) / RawMedian[pg ? 1 : 0];
}

void JudgeFirstSqlite(benchmark::State& state) { Judge(state, false, true); }
void JudgeAgainSqlite(benchmark::State& state) { Judge(state, false, false); }
void JudgeFirstPostgreSQL(benchmark::State& state) { Judge(state, true, true); }
void JudgeAgainPostgreSQL(benchmark::State& state) { Judge(state, true, false); }

}  // namespace

// Raw first on each engine: the ratios need the raw medians of this run.
// The suites are made before anything is timed.
BENCHMARK(RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(Passes)->Setup([](const benchmark::State&) { TheSuite(false); });
BENCHMARK(RawWriteSqlite)->Unit(benchmark::kMillisecond)->Iterations(Passes);
BENCHMARK(JudgeFirstSqlite)->Unit(benchmark::kMillisecond)->Iterations(Passes);
BENCHMARK(JudgeAgainSqlite)->Unit(benchmark::kMillisecond)->Iterations(Passes);
BENCHMARK(RawLibpq)->Unit(benchmark::kMillisecond)->Iterations(Passes)->Setup([](const benchmark::State&) {
  if (VelBenchHasPg()) TheSuite(true);
});
BENCHMARK(RawWriteLibpq)->Unit(benchmark::kMillisecond)->Iterations(Passes);
BENCHMARK(JudgeFirstPostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(Passes);
BENCHMARK(JudgeAgainPostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(Passes);
