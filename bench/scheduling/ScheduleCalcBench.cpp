// The detailed schedule of 2,000 production plans of 5 operations each
// (10,000 tasks) on 50 devices in 10 groups over a 365-day calendar,
// through Tcio_aps_special.ScheduleCalc in process on a SQLite suite, the
// plans handed over together in one call (and so one transaction); beside
// it, in the same run, raw sqlite3 reads the routing, the devices and the
// calendar and inserts the same rows in one transaction. Reports ours/raw
// from the medians (goal: 3 or less).
#include "../BenchDemoSuite.h"
#include "../BenchMedians.h"
#include "../BenchSmoke.h"
#include "../BenchSqliteRows.h"
#include "core/VelParameters.h"
#include "core/cio_aps_special.h"
#include "platform/ado/VelRecordset.h"

#include <QDate>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace ScheduleCalcBench {

const int Plans = VelBenchSize(2000, 100);
const int Repetitions = VelBenchSize(3, 1);
const QString kStage = QStringLiteral(VELMOR_BENCH_STAGE_DIR);

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

// The bench's rows in the copy of the demo suite.
void Fill(sqlite3* db) {
  VelBenchSeedTables(db, {"aps_device", "aps_routing", "aps_calendar", "aps_schedule"});
  VelBenchGenerate(db, "aps_device", 1, 50,
                   {{"rid", "n"}, {"orderno", "n"}, {"sDeviceCode", "'D' || n"}, {"sDeviceGroup", "'G' || (n % 10)"}, {"nDailyHours", "8"},
                    {"sEnabled", "'是'"}});
  // Items I0..I9, each routed over five groups from its own on.
  VelBenchGenerate(db, "aps_routing", 1, 50,
                   {{"rid", "n"}, {"orderno", "n"}, {"sVocno", "'R' || ((n - 1) / 5)"}, {"sItemCode", "'I' || ((n - 1) / 5)"},
                    {"sOrderNo", "(((n - 1) % 5) + 1) * 10"}, {"sProcName", "'P' || ((n - 1) % 5)"},
                    {"sDeviceGroup", "'G' || ((((n - 1) / 5) + ((n - 1) % 5)) % 10)"}, {"nPrepareTime", "0.5"}, {"nUnitTime", "0.1"}});
  // n is the day's offset, so rid is one more and the last day is 2030-12-31. The %w of strftime
  // gives 0 for Sunday and 6 for Saturday: n = 4 is 2030-01-05, a Saturday, and gets 否.
  VelBenchGenerate(db, "aps_calendar", 0, 364,
                   {{"rid", "n + 1"}, {"orderno", "n + 1"}, {"dTrxDate", "date('2030-01-01', '+' || n || ' days')"},
                    {"sWorkDay", "CASE WHEN strftime('%w', date('2030-01-01', '+' || n || ' days')) IN ('0', '6') THEN '否' ELSE '是' END"}});
}

struct TSuite {
  // Members are built in this order: SuiteFile refers into Run, and the log-on in the
  // constructor's body comes after Run is complete.
  TVelBenchDemoRun Run;
  const QString& SuiteFile = Run.SuiteFile;
  QVariant Global;
  TSuite() : Run("bench_scheduling", kStage, Fill) {
    TVelParameters g(VelBenchLogOn(QStringLiteral("Admin"), QStringLiteral("admin1")));
    g.SetValue(QStringLiteral("功能信息.功能名称"), QStringLiteral("生产管理-生产排程"));
    Global = g.Str();
  }
};

// Built on the first call and shared by both benchmarks, which therefore work on the same database
// file; they call it before their clocks start.
TSuite& Suite() {
  static TSuite s;
  return s;
}

TVelManualTimes gTimes;
std::vector<std::vector<QVariant>> gRows;  // the rows our run stored, for the baseline
// The column names that go with gRows. BM_RawInsert builds its statement from them, so
// BM_ScheduleCalc has to have run before it.
QStringList gColumns;

void BM_ScheduleCalc(benchmark::State& state) {
  const QVariant global = Suite().Global;
  for (auto _ : state) {
    {
      // Each pass starts from an empty table, emptied over a connection of its own that is closed
      // before the timed call, so it holds no lock while ScheduleCalc writes.
      sqlite3* db = nullptr;
      sqlite3_open(Suite().SuiteFile.toUtf8().constData(), &db);
      VelBenchExec(db, QStringLiteral("DELETE FROM aps_schedule"));
      sqlite3_close(db);
    }
    // The hand-over's plans, sent together as it sends the ticked rows.
    const TVelRecordsetPtr plans = TVelRecordset::Create();
    plans->AddField(QStringLiteral("sVocno"), TVelFieldType::ftWideString, 20);
    plans->AddField(QStringLiteral("sItemCode"), TVelFieldType::ftWideString, 20);
    plans->AddField(QStringLiteral("nProvQty"), TVelFieldType::ftFloat);
    // The ten items repeat: P23 asks for 10 of I3, whose routing rows 16 to 20 go through groups
    // G3 to G7. With five operations to an item, 2,000 plans come to 10,000 tasks.
    for (int p = 0; p < Plans; ++p) plans->AppendRecord({QStringLiteral("P%1").arg(p), QStringLiteral("I%1").arg(p % 10), 10});
    TVelParameters session;
    session.SetValue(QStringLiteral("dBeginDate"), QStringLiteral("2030-01-02"));
    // Braces, since with parentheses this would declare a function.
    Tcio_aps_special proxy{QString()};
    // Building the plans is outside the time; turning them and the session into arguments is
    // inside, as both are done in the call below.
    const auto start = Clock::now();
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    // A result other than 1 ends the benchmark with the message from rststr, before a time is
    // recorded or the stored rows are read.
    if (proxy.ScheduleCalc(global, VarFromRecordset(plans), session.Str(), rstno, rststr, rstrs) != 1) {
      state.SkipWithError(qPrintable(QStringLiteral("ScheduleCalc failed: ") + rststr));
      return;
    }
    gTimes.Record(state, "ours", Seconds(start));
  }
  // What the baseline inserts: the rows as stored.
  sqlite3* db = nullptr;
  sqlite3_open(Suite().SuiteFile.toUtf8().constData(), &db);
  gColumns = VelBenchColumns(db, "aps_schedule");
  sqlite3_stmt* st = nullptr;
  // SELECT * has to give the columns in the order of gColumns, as the baseline pairs value and
  // name by position.
  sqlite3_prepare_v2(db, "SELECT * FROM aps_schedule ORDER BY rid", -1, &st, nullptr);
  gRows.clear();
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::vector<QVariant> row;
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      // SQLite types each cell, not the column, so the type is asked cell by cell and the baseline
      // can bind a number as a number again. A null becomes an empty QVariant.
      switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER: row.emplace_back(qint64(sqlite3_column_int64(st, i))); break;
        case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(st, i)); break;
        case SQLITE_NULL: row.emplace_back(); break;
        default: row.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i)));
      }
    }
    gRows.push_back(std::move(row));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.counters["rows"] = double(gRows.size());
}

void BM_RawInsert(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open(Suite().SuiteFile.toUtf8().constData(), &db);
  QStringList marks;
  for (int i = 0; i < gColumns.size(); ++i) marks << QStringLiteral("?");
  const QByteArray insert = QStringLiteral("INSERT INTO aps_schedule (%1) VALUES (%2)").arg(gColumns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))).toUtf8();
  for (auto _ : state) {
    VelBenchExec(db, QStringLiteral("DELETE FROM aps_schedule"));
    const auto start = Clock::now();
    int read = 0;
    for (const char* sql : {"SELECT sVocno, sOrderNo, sProcName, sDeviceGroup, nPrepareTime, nUnitTime FROM aps_routing",
                            "SELECT sDeviceCode, sDeviceGroup, nDailyHours FROM aps_device WHERE sEnabled = '是'",
                            "SELECT dTrxDate, sWorkDay FROM aps_calendar"}) {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
      while (sqlite3_step(st) == SQLITE_ROW) read += sqlite3_column_bytes(st, 0);
      sqlite3_finalize(st);
    }
    // Without the transaction SQLite would commit after each insert, and the baseline would pay
    // for a commit per row.
    VelBenchExec(db, QStringLiteral("BEGIN"));
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, insert.constData(), -1, &st, nullptr);
    for (const std::vector<QVariant>& row : gRows) {
      for (int i = 0; i < int(row.size()); ++i) {
        const QVariant& v = row[size_t(i)];
        // Null is tested first, since an empty QVariant has no type and would end in the text
        // branch. LongLong is the qint64 stored by BM_ScheduleCalc; parameters count from 1, the
        // row from 0.
        if (v.isNull()) sqlite3_bind_null(st, i + 1);
        else if (v.typeId() == QMetaType::LongLong) sqlite3_bind_int64(st, i + 1, v.toLongLong());
        else if (v.typeId() == QMetaType::Double) sqlite3_bind_double(st, i + 1, v.toDouble());
        else {
          const QByteArray t = v.toString().toUtf8();
          // SQLite has to copy the text, because t is gone before the step.
          sqlite3_bind_text(st, i + 1, t.constData(), t.size(), SQLITE_TRANSIENT);
        }
      }
      sqlite3_step(st);
      // A statement has to be reset before it can be bound and run again; the old bindings stay,
      // but the next row binds every parameter anew.
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    VelBenchExec(db, QStringLiteral("COMMIT"));
    gTimes.Record(state, "raw", Seconds(start));
    benchmark::DoNotOptimize(read);
  }
  sqlite3_close(db);
}

void BM_ScheduleReport(benchmark::State& state) {
  for (auto _ : state) {
  }
  const double raw = gTimes.Median("raw"), ours = gTimes.Median("ours");
  const double ratio = raw > 0 ? ours / raw : 0;
  std::printf("\nScheduleCalc of %d plans (median) = %.1f ms, raw reads and inserts (median) = %.1f ms\n", Plans, ours * 1000, raw * 1000);
  std::printf("ours / raw = %.2f (goal <= 3)\n\n", ratio);
  state.counters["ours_over_raw"] = ratio;
}

// This order matters: BM_ScheduleCalc leaves the rows that BM_RawInsert stores, and the report
// needs the times of both.
BENCHMARK(BM_ScheduleCalc)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_RawInsert)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScheduleReport)->Iterations(1);

}  // namespace ScheduleCalcBench
