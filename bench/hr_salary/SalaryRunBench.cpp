// Salary calculation of a period through the business server, in-process:
// 10,000 employees × 30 items (20 formulas over the employee file, the
// attendance pay and earlier items; 10 hand-adjusted), the period's rows
// present. RunChanged: every base pay is raised (untimed), then CalcSalary
// for every employee and item in one call (one transaction). RunUnchanged:
// the same call again, which writes nothing. Beside them, in the same run,
// one UPDATE slm_salary SET mAmt = ROUND(CASE sItem WHEN … END, 2) FROM …
// with each formula written out down to employee and attendance columns,
// straight through sqlite3 (and libpq) on the same suite after the same
// change. One pass each; ratio_to_raw is ours over the raw median (goals:
// 3 or below after the change, 1 or below with nothing changed).
//
// SQLite always; PostgreSQL when VELMOR_TEST_PG holds a server's libpq
// conninfo (PG=$(bash scripts/pg-start.sh); VELMOR_TEST_PG=$(head -1 <<<"$PG")).
#include "../BenchScratchSuite.h"
#include "../BenchSmoke.h"
#include "core/VelParameters.h"
#include "dorvane/VelDorvane.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelRecordset.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <vector>

namespace {

const int Employees = VelBenchSize(10000, 20);
const int Formulas = 20;
const int Manual = 10;
const int Passes = 1;

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

QString Auto(int k) { return QStringLiteral("A%1").arg(k, 2, 10, QLatin1Char('0')); }
QString Hand(int k) { return QStringLiteral("M%1").arg(k, 2, 10, QLatin1Char('0')); }

// The formula of automatic item k (1-based) in the salary language, and the
// same written out over the employee (e) and attendance (a) columns.
QString Formula(int k) {
  if (k == 1) return S("[员工.基本工资]");
  if (k == 2) return S("[员工.岗位工资]");
  if (k == 3) return S("[考勤.迟到扣款]");
  if (k == 4) return QStringLiteral("[A01] + [A02]");
  if (k == 5) return QStringLiteral("[A04] - [A03]");
  if (k == Formulas) return QStringLiteral("IIF([%1] > 5000, [%1] - 100, [%1])").arg(Auto(k - 1));
  return QStringLiteral("[%1] * 0.99 + [A02] * 0.01 - [A03] * 0.1").arg(Auto(k - 1));
}

QString Inlined(int k) {
  if (k == 1) return QStringLiteral("e.mBasePay");
  if (k == 2) return QStringLiteral("e.mPostPay");
  if (k == 3) return QStringLiteral("COALESCE(a.mAmt, 0)");
  if (k == 4) return QStringLiteral("(e.mBasePay + e.mPostPay)");
  if (k == 5) return QStringLiteral("(%1 - %2)").arg(Inlined(4), Inlined(3));
  const QString prev = Inlined(k - 1);
  if (k == Formulas) return QStringLiteral("(CASE WHEN %1 > 5000 THEN %1 - 100 ELSE %1 END)").arg(prev);
  return QStringLiteral("(%1 * 0.99 + e.mPostPay * 0.01 - COALESCE(a.mAmt, 0) * 0.1)").arg(prev);
}

QByteArray RawUpdate() {
  QString cases;
  for (int k = 1; k <= Formulas; ++k) cases += QStringLiteral(" WHEN '%1' THEN %2").arg(Auto(k), Inlined(k));
  return S("UPDATE slm_salary SET mAmt = ROUND(CASE slm_salary.sItem%1 END, 2) FROM emp_employee e "
           "LEFT JOIN atm_salary a ON a.sEmpCode = e.sEmpCode AND a.sPeriodYear = '2099' AND a.sPeriodNo = '01' AND a.sItem = '迟到扣款' "
           "WHERE slm_salary.sEmpCode = e.sEmpCode AND slm_salary.sPeriodYear = '2099' AND slm_salary.sPeriodNo = '01' "
           "AND slm_salary.sCalcMode = '自动计算'")
      .arg(cases)
      .toUtf8();
}

QString EmployeeRows() { return QStringLiteral("WITH RECURSIVE e(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM e WHERE n < %1) ").arg(Employees); }

struct Suite : TVelBenchScratchSuite {
  explicit Suite(bool pg)
      : TVelBenchScratchSuite(pg, QStringLiteral(VELMOR_BENCH_SOURCE_DIR), QStringLiteral("bench_hr_salary"), [](TVelConnection& c) {
          // The salary list the run is called under.
          AddFunction(c, S("人事管理"), S("人事管理-工资清单"), QStringLiteral("slm_salary"));
          c.BeginTrans();
          c.Execute(S("INSERT INTO sys_period (sPeriodYear, sPeriodNo, sPeriodName, dBeginDate, dEndDate) VALUES ('2099', '01', ?, '2099-01-01', '2099-01-31')"),
                    {S("2099年1月")});
          c.ExecuteNative(EmployeeRows() +
                          "INSERT INTO emp_employee (sEmpCode, sEmpName, sDept, mBasePay, mPostPay) SELECT 'E' || n, 'N' || n, 'D', 3000 + n % 5000, 500 FROM e");
          c.ExecuteNative((EmployeeRows() + S("INSERT INTO atm_salary (sEmpCode, sEmpName, sPeriodYear, sPeriodNo, sItem, mAmt) "
                                              "SELECT 'E' || n, 'N' || n, '2099', '01', '迟到扣款', 20 FROM e WHERE n % 10 = 0")));
          int order = 0;
          const auto item = [&](const QString& name, bool automatic, const QString& formula, const QString& amount) {
            ++order;
            c.Execute(S("INSERT INTO slm_item (sItem, sOrderNo, sCalcMode, sFormula, sEnabled) VALUES (?, ?, ?, ?, '是')"),
                      {name, QStringLiteral("%1").arg(order, 2, 10, QLatin1Char('0')), automatic ? S("自动计算") : S("手工调整"), formula});
            c.ExecuteNative((EmployeeRows() + S("INSERT INTO slm_salary (sEmpCode, sEmployee, sDept, sPeriod, sPeriodYear, sPeriodNo, sItem, "
                                                "sOrderNo, sCalcMode, mAmt) SELECT 'E' || n, 'N' || n, 'D', '2099年1月', '2099', '01', '%1', "
                                                "'%2', '%3', %4 FROM e")
                                                   .arg(name, QStringLiteral("%1").arg(order, 2, 10, QLatin1Char('0')),
                                                        automatic ? S("自动计算") : S("手工调整"), amount)));
          };
          for (int k = 1; k <= Formulas; ++k) item(Auto(k), true, Formula(k), QStringLiteral("0"));
          for (int k = 1; k <= Manual; ++k) item(Hand(k), false, QString(), QStringLiteral("n % 100"));
          c.CommitTrans();
          // Planner statistics for the raw UPDATE's joins.
          c.ExecuteNative("ANALYZE");
        }) {}

  QVariant Global() const { return FunctionGlobal(S("人事管理-工资清单"), QStringLiteral("slm_salary")); }

  void RaiseBasePay() {
    TVelConnectionPtr c = TVelConnection::Open(info.ConnectionString, info.OpenOptions);
    c->ExecuteNative("UPDATE emp_employee SET mBasePay = mBasePay + 1");
  }
};

Suite& TheSuite(bool pg) { return VelBenchSuite<Suite>(pg); }

double RawMedian[2] = {0, 0};

void RawSqlite(benchmark::State& state) {
  Suite& s = TheSuite(false);
  const QByteArray sql = RawUpdate();
  std::vector<double> passes;
  for (auto _ : state) {
    state.PauseTiming();
    s.RaiseBasePay();
    state.ResumeTiming();
    sqlite3* db = VelBenchOpenSqlite(s);
    const auto start = TVelBenchClock::now();
    char* error = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
      state.SkipWithError(error ? error : "sqlite3_exec");
      sqlite3_free(error);
    }
    passes.push_back(VelBenchSeconds(start));
    sqlite3_close(db);
  }
  VelBenchReport(state, passes, 0);
  RawMedian[0] = VelBenchMedian(passes);
}

void RawLibpq(benchmark::State& state) {
  if (VelBenchSkipWithoutPg(state)) return;
  Suite& s = TheSuite(true);
  const QByteArray sql = RawUpdate();
  PGconn* db = PQconnectdb(s.pgConninfo.constData());
  std::vector<double> passes;
  for (auto _ : state) {
    state.PauseTiming();
    s.RaiseBasePay();
    state.ResumeTiming();
    const auto start = TVelBenchClock::now();
    PGresult* r = PQexec(db, sql.constData());
    if (PQresultStatus(r) != PGRES_COMMAND_OK) state.SkipWithError(PQerrorMessage(db));
    PQclear(r);
    passes.push_back(VelBenchSeconds(start));
  }
  PQfinish(db);
  VelBenchReport(state, passes, 0);
  RawMedian[1] = VelBenchMedian(passes);
}

void Calc(benchmark::State& state, bool pg, bool changed) {
  if (pg && VelBenchSkipWithoutPg(state)) return;
  Suite& s = TheSuite(pg);
  const QVariant global = s.Global();
  TVelParameters session;
  session.SetValue(QStringLiteral("sPeriodYear"), QStringLiteral("2099"));
  session.SetValue(QStringLiteral("sPeriodNo"), QStringLiteral("01"));
  std::vector<double> passes;
  for (auto _ : state) {
    if (changed) {
      state.PauseTiming();
      s.RaiseBasePay();
      state.ResumeTiming();
    }
    const auto start = TVelBenchClock::now();
    const TVelCallResult r = s.server->Invoke("Tcio_slm_special", "CalcSalary", global, TVelParameters().Str(), session.Str());
    passes.push_back(VelBenchSeconds(start));
    if (r.result != 1) {
      state.SkipWithError(r.rststr.toStdString().c_str());
      break;
    }
    state.counters["employees"] = r.rstno;
  }
  VelBenchReport(state, passes, RawMedian[pg ? 1 : 0]);
}

void RunChangedSqlite(benchmark::State& state) { Calc(state, false, true); }
void RunUnchangedSqlite(benchmark::State& state) { Calc(state, false, false); }
void RunChangedPostgreSQL(benchmark::State& state) { Calc(state, true, true); }
void RunUnchangedPostgreSQL(benchmark::State& state) { Calc(state, true, false); }

}  // namespace

// Raw first on each engine: the ratios need the raw median of this run.
BENCHMARK(RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(Passes)->Setup([](const benchmark::State&) { TheSuite(false); });
BENCHMARK(RunChangedSqlite)->Unit(benchmark::kMillisecond)->Iterations(Passes);
BENCHMARK(RunUnchangedSqlite)->Unit(benchmark::kMillisecond)->Iterations(Passes);
BENCHMARK(RawLibpq)->Unit(benchmark::kMillisecond)->Iterations(Passes)->Setup([](const benchmark::State&) {
  if (VelBenchHasPg()) TheSuite(true);
});
BENCHMARK(RunChangedPostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(Passes);
BENCHMARK(RunUnchangedPostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(Passes);
