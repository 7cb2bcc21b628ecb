// A costing run over 2,000 items of 50 movements each (10 receipts of 100
// units at a price of their own, 40 issues of 20): every item priced by
// weighted average, one in-process business-server call per item
// (Tcio_inv_special.InvCalc), beside a raw sqlite3 pass that reads the same
// movements, works out the same units and costs here and writes them with
// prepared statements, one transaction per item. Reports ours/raw from the
// medians of the repetitions (goal: 3 or less).
#include "../BenchDemoSuite.h"
#include "../BenchMedians.h"
#include "../BenchSmoke.h"
#include "../BenchSqliteRows.h"
#include "core/VelParameters.h"
#include "core/cio_inv_special.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

// Seeding, both passes and the report use the same count, so they price the same items. The
// registrations at the end of the file read Repetitions during static initialisation, so it has to
// be defined above them.
const int Items = VelBenchSize(2000, 50);
// With every fifth move a receipt, 50 moves give 10 receipts (1, 6, ... 46) and 40 issues: 1,000
// units in, 800 out, 200 left. Move m is dated m days after 1 January, so move 50 falls on 20
// February; above 89 moves the last ones would pass kEnd and drop out of the raw query.
constexpr int kMoves = 50;
const int Repetitions = VelBenchSize(3, 1);
const QString kStage = QStringLiteral(VELMOR_BENCH_STAGE_DIR);
const QString kBegin = QStringLiteral("2026-01-01");
const QString kEnd = QStringLiteral("2026-03-31");

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

// The bench's rows in the copy of the demo suite.
void Fill(sqlite3* db) {
  VelBenchSeedTables(db, {"stk_trx_detail"});
  // The raw pass starts every item from zero quantity and cost and reads no balance table, so the
  // demo's balances are cleared.
  VelBenchExec(db, QStringLiteral("DELETE FROM stk_balance"));
  // n = (item - 1) * 50 + move; every fifth move from the first a receipt.
  const QString item = QStringLiteral("((n - 1) / %1 + 1)").arg(kMoves);
  // SQLite divides integers without a remainder, so n = 51 gives item 50 / 50 + 1 = 2 and move 50
  // % 50 + 1 = 1.
  const QString move = QStringLiteral("((n - 1) % %1 + 1)").arg(kMoves);
  // The space after the SQL remainder sign matters: without it, QString would take the sign and
  // the digit for a place marker.
  const QString receipt = QStringLiteral("(%1 % 5 = 1)").arg(move);
  // Item 1 pays 1 + 0.25 + 0.01 = 1.26 at move 1 and 1.71 at move 46, so the average has to be
  // worked out over differing prices.
  const QString price = QStringLiteral("(1 + (%1 % 7) * 0.25 + %2 * 0.01)").arg(item, move);
  VelBenchGenerate(db, "stk_trx_detail", 1, Items * kMoves,
                   {{"rid", "n"},
                    {"orderno", "n"},
                    {"vid", "n"},
                    {"sVocno", "'B' || n"},
                    {"dTrxDate", QStringLiteral("date('2026-01-01', '+' || %1 || ' days')").arg(move)},
                    {"sItemCode", QStringLiteral("'I' || %1").arg(item)},
                    {"sItemName", QStringLiteral("'物料' || %1").arg(item)},
                    {"sStore", "'门市部'"},
                    {"sRotno", "''"},
                    {"nRecQty", QStringLiteral("CASE WHEN %1 THEN 100 ELSE 0 END").arg(receipt)},
                    {"nRecPrice", QStringLiteral("CASE WHEN %1 THEN %2 ELSE 0 END").arg(receipt, price)},
                    {"mRecCost", QStringLiteral("CASE WHEN %1 THEN round(100 * %2, 2) ELSE 0 END").arg(receipt, price)},
                    {"nIssQty", QStringLiteral("CASE WHEN %1 THEN 0 ELSE 20 END").arg(receipt)},
                    {"nIssCostPrice", "0"},
                    {"mIssCost", "0"},
                    {"sCalcStatus", "'未核'"},
                    {"sIssCalcMeans", "''"}});
}

// SuiteFile is another name for Run's own string and is valid only as long as Run. Global is
// filled in the constructor body, once Run has been built with its seeded tables.
struct TSuite {
  TVelBenchDemoRun Run;
  const QString& SuiteFile = Run.SuiteFile;
  QVariant Global;
  TSuite() : Run("bench_trade", kStage, Fill) {
    Global = VelBenchFunctionGlobal(QStringLiteral("Admin"), QStringLiteral("admin1"), QStringLiteral("库存管理"), QStringLiteral("库存管理-存货核价"),
                                    QStringLiteral("stk_trx_detail"), QStringLiteral("stk_trx_detail"));
  }
};

// Built on the first call and shared by both benchmarks. The first call in each stands before its
// timer, so building the suite is not measured.
TSuite& Suite() {
  static TSuite s;
  return s;
}

// Filled under "raw" and "ours" by the two timed benchmarks and read by BM_Report, which therefore
// has to run after them.
TVelManualTimes gTimes;

// Half-even rounding to places (the default rounding mode of nearbyint).
double RoundHalfEven(double v, int places) {
  // A tie goes to the even neighbour: 0.125 to 2 places becomes 12.5, then 12, then 0.12, while
  // 0.375 gives 0.38.
  const double scale = std::pow(10.0, places);
  return std::nearbyint(v * scale) / scale;
}

void BM_RawCostingPass(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open(Suite().SuiteFile.toUtf8().constData(), &db);
  sqlite3_busy_timeout(db, 30000);
  // In WAL mode with synchronous NORMAL, SQLite does not sync the file at each commit, which
  // weighs here because every item commits its own transaction.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  sqlite3_stmt* read = nullptr;
  // The order decides which issue comes last and so takes the rounding remainder. The columns read
  // here are not the ones the update writes, so repeated raw passes work from the same input.
  sqlite3_prepare_v2(db,
                     "SELECT rid, nRecQty, nRecPrice, mRecCost, nIssQty FROM stk_trx_detail "
                     "WHERE lower(sItemCode) = lower(?) AND dTrxDate >= ? AND dTrxDate <= ? ORDER BY dTrxDate, rid",
                     -1, &read, nullptr);
  sqlite3_stmt* write = nullptr;
  sqlite3_prepare_v2(db,
                     "UPDATE stk_trx_detail SET nIssCostPrice = ?, mIssCost = ?, sCalcStatus = '已核', sIssCalcMeans = '加权平均' "
                     "WHERE rid = ?",
                     -1, &write, nullptr);
  // Bound with SQLITE_STATIC, which makes no copy, so these buffers must outlive every step of the
  // read statement.
  const QByteArray begin = kBegin.toUtf8(), end = kEnd.toUtf8();
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int i = 1; i <= Items; ++i) {
      const QByteArray code = "I" + QByteArray::number(i);
      // Takes the write lock before the read, so the movements cannot change between pricing and
      // update.
      sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      sqlite3_bind_text(read, 1, code.constData(), int(code.size()), SQLITE_STATIC);
      sqlite3_bind_text(read, 2, begin.constData(), int(begin.size()), SQLITE_STATIC);
      sqlite3_bind_text(read, 3, end.constData(), int(end.size()), SQLITE_STATIC);
      double qty = 0, cost = 0, issued = 0;
      std::vector<std::pair<qint64, double>> issues;
      while (sqlite3_step(read) == SQLITE_ROW) {
        const double rec = sqlite3_column_double(read, 1);
        // The recorded cost wins; quantity times price is used only where it is zero. Issue rows
        // have zero in all three columns and add nothing.
        double recCost = RoundHalfEven(sqlite3_column_double(read, 3), 2);
        if (recCost == 0) recCost = RoundHalfEven(rec * sqlite3_column_double(read, 2), 2);
        qty += rec;
        cost += recCost;
        const double iss = sqlite3_column_double(read, 4);
        if (iss != 0) {
          issued += iss;
          issues.emplace_back(sqlite3_column_int64(read, 0), iss);
        }
      }
      // A stepped statement has to be reset before it can be bound again for the next item.
      sqlite3_reset(read);
      // Item 1 received 1,000 units for 1,485.00, so its unit cost is 1.485. With nothing received
      // the unit cost is 0, which avoids a division by zero.
      const double unit = qty > 0 ? RoundHalfEven(cost / qty, 4) : 0;
      const double closing = qty - issued;
      double sum = 0;
      for (size_t k = 0; k < issues.size(); ++k) {
        double issueCost = RoundHalfEven(issues[k].second * unit, 2);
        // The last issue takes what is left, so that issues and closing stock add up to the
        // receipts' cost. Three units bought for 10.00 and issued singly cost 3.3333 each: 3.33,
        // 3.33, then 10.00 - 0 - 6.66 = 3.34. If more was issued than received, the last issue
        // keeps its plain price.
        if (k + 1 == issues.size() && closing >= 0 && qty > 0) issueCost = RoundHalfEven(cost - RoundHalfEven(closing * unit, 2) - sum, 2);
        sum += issueCost;
        sqlite3_bind_double(write, 1, unit);
        sqlite3_bind_double(write, 2, issueCost);
        sqlite3_bind_int64(write, 3, issues[k].first);
        if (sqlite3_step(write) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_reset(write);
      }
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    gTimes.Record(state, "raw", Seconds(start));
  }
  sqlite3_finalize(read);
  sqlite3_finalize(write);
  sqlite3_close(db);
}

void BM_CostingRun(benchmark::State& state) {
  const QVariant global = Suite().Global;  // the suite and its business server first
  // One session serves the whole run; only sItemCode changes from item to item.
  TVelParameters session;
  session.SetValue(QStringLiteral("begdate"), kBegin);
  session.SetValue(QStringLiteral("enddate"), kEnd);
  session.SetValue(QStringLiteral("sCalcMeans"), QStringLiteral("加权平均"));
  std::vector<double> perItem;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int i = 1; i <= Items; ++i) {
      // The item's time covers setting the code, making the proxy and packing the parameters as
      // well as the call itself.
      const auto one = Clock::now();
      session.SetValue(QStringLiteral("sItemCode"), QStringLiteral("I%1").arg(i));
      Tcio_inv_special proxy{QString()};
      int rstno = 0;
      QString rststr;
      QVariant rstrs;
      // Any result but 1 is a failure, with its text in rststr. Returning here leaves the broken
      // pass out of gTimes.
      if (proxy.InvCalc(global, TVelParameters().Str(), session.Str(), rstno, rststr, rstrs) != 1) {
        state.SkipWithError(qPrintable(QStringLiteral("the costing call failed: ") + rststr));
        return;
      }
      perItem.push_back(Seconds(one));
    }
    gTimes.Record(state, "ours", Seconds(start));
  }
  std::sort(perItem.begin(), perItem.end());
  // For an even count this is the upper of the two middle values: index 1,000 of 2,000 sorted
  // times.
  if (!perItem.empty()) state.counters["item_median_ms"] = perItem[perItem.size() / 2] * 1000;
}

void BM_Report(benchmark::State& state) {
  // Google Benchmark expects the state to be iterated, even though there is nothing to time here.
  for (auto _ : state) {
  }
  const double raw = gTimes.Median("raw");
  const double ours = gTimes.Median("ours");
  // Without a positive raw median the ratio is shown as 0 instead of dividing by zero.
  const double ratio = raw > 0 ? ours / raw : 0;
  std::printf("\n核价 %d items x %d movements (median) = %.1f ms, raw sqlite3 pass (median) = %.1f ms\n", Items, kMoves, ours * 1000,
              raw * 1000);
  std::printf("costing run / raw = %.2f (goal <= 3)\n\n", ratio);
  state.counters["ours_over_raw"] = ratio;
}

}  // namespace

// Benchmarks run in the order they are registered, so the report must stay last. One iteration is
// already a full pass over all items; the repetitions supply the values for the medians.
BENCHMARK(BM_RawCostingPass)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_CostingRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_Report)->Iterations(1);
