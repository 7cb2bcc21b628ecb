// The requirement summary "物料需求汇总" over a BOM of 100,000 items, 7 levels
// deep (fan-out 5 down to the fifth level, the last level filled up to
// 100,000 items), through the in-process business server on a SQLite
// suite, beside a WITH RECURSIVE query in raw sqlite3 summing the extended
// quantities per item, in the same run, the two taking turns over five
// rounds. Reports summary/raw from the medians (goal: 2 or less). Then the same on a variant
// of the same size whose sub-assemblies are shared: every item of levels
// 1 to 4 also uses the next three items of the level below, so the raw
// walk follows many more paths than there are items (goal: below 1).
#include "../BenchDemoSuite.h"
#include "../BenchMedians.h"
#include "../BenchSmoke.h"
#include "../BenchSqliteRows.h"
#include "core/VelParameters.h"
#include "core/cio_sys_data.h"
#include "platform/ado/VelRecordset.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>
#include <tuple>
#include <vector>

namespace {

// The smoke run takes a smaller tree (its ratio means nothing) and one round.
const int Items = VelBenchSize(100000, 5000);
const int Rounds = VelBenchSize(5, 1);
// Items 1 .. kUpper form levels 0 to 5 with fan-out 5; the rest hang under level 5.
constexpr int kUpper = 1 + 5 + 25 + 125 + 625;
constexpr int kLevel5First = kUpper + 1, kLevel5Count = 3125;
const QString kStage = QStringLiteral(VELMOR_BENCH_STAGE_DIR);

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

// The bench's rows in the copy of the demo suite; Shared adds the shared uses.
void Fill(sqlite3* db, bool Shared) {
  VelBenchSeedTables(db, {"mps_item", "mps_bom", "mps_plan"});
  VelBenchExec(db, QStringLiteral("DELETE FROM mps_stock"));
  VelBenchGenerate(db, "mps_item", 1, Items,
           {{"rid", "n"}, {"orderno", "n"}, {"sCode", "'I' || n"}, {"sName", "'物料' || n"}, {"iLowLevel", "0"}, {"nSafeQty", "0"},
            {"nMinLot", "0"}, {"nLotMultiple", "0"}, {"iAdvance", "1"}});
  const QString parent = QStringLiteral("CASE WHEN n <= %1 THEN (n - 2) / 5 + 1 ELSE %2 + (n - %1 - 1) %% %3 END")
                             .arg(kUpper + kLevel5Count)
                             .arg(kLevel5First)
                             .arg(kLevel5Count)
                             .replace(QStringLiteral("%%"), QStringLiteral("%"));
  VelBenchGenerate(db, "mps_bom", 2, Items,
           {{"rid", "n"}, {"orderno", "n"}, {"sProductCode", QStringLiteral("'I' || (%1)").arg(parent)}, {"sItemCode", "'I' || n"}, {"nQty", "2"}});
  VelBenchGenerate(db, "mps_plan", 1, 1,
           {{"rid", "1"}, {"sVocno", "'XQ-1'"}, {"sKind", "'市场需求'"}, {"sStatus", "'2-确认'"}, {"sItemCode", "'I1'"}, {"nReqQty", "10"},
            {"nProvQty", "0"}, {"dEndDate", "'2030-01-31'"}});
  if (Shared) {
    // Item p of levels 1 to 4 (items 2 .. kUpper) uses three more items of
    // the level below: those after its own five, wrapping within the level.
    const QString k = QStringLiteral("(n - %1 - 1)").arg(Items);  // 0, 1, 2 … over the rows added here
    const QString p = QStringLiteral("(2 + %1 / 3)").arg(k), j = QStringLiteral("(%1 % 3)").arg(k);
    QString child = QStringLiteral("CASE");
    for (const auto& [last, first, count] : {std::tuple{6, 7, 25}, {31, 32, 125}, {156, 157, 625}, {kUpper, kLevel5First, kLevel5Count}})
      child += QStringLiteral(" WHEN %1 <= %2 THEN %3 + ((5 * (%1 - 1) + 2 - %3) + 5 + %4) % %5").arg(p).arg(last).arg(first).arg(j).arg(count);
    child += QStringLiteral(" END");
    VelBenchGenerate(db, "mps_bom", Items + 1, Items + (kUpper - 1) * 3,
                     {{"rid", "n"}, {"orderno", "n"}, {"sProductCode", QStringLiteral("'I' || %1").arg(p)}, {"sItemCode", QStringLiteral("'I' || (%1)").arg(child)},
                      {"nQty", "1"}});
  }
  // The baseline's walk from a product to its lines.
  VelBenchExec(db, QStringLiteral("CREATE INDEX bench_bom_product ON mps_bom (sProductCode)"));
}

struct TSuite {
  TVelBenchDemoRun Run;
  const QString& SuiteFile = Run.SuiteFile;
  QVariant Global;
  // The in-process server serves the suite made last: the shared variant's
  // is made once the tree's benchmarks are done.
  explicit TSuite(bool Shared) : Run("bench_production", kStage, [Shared](sqlite3* db) { Fill(db, Shared); }) {
    TVelParameters g(VelBenchLogOn(QStringLiteral("Admin"), QStringLiteral("admin1")));
    g.SetValue(QStringLiteral("功能信息.所属系统"), QStringLiteral("生产管理"));
    g.SetValue(QStringLiteral("功能信息.功能名称"), QStringLiteral("生产管理-物料需求汇总"));
    g.SetValue(QStringLiteral("功能信息.数据名称"), QStringLiteral("mps_mrp"));
    g.SetValue(QStringLiteral("数据信息.数据名称"), QStringLiteral("mps_mrp"));
    g.SetValue(QStringLiteral("数据信息.表名"), QStringLiteral("mps_plan"));
    Global = g.Str();
  }
};

TSuite& Suite(bool Shared) {
  if (Shared) {
    static TSuite s(true);
    return s;
  }
  static TSuite s(false);
  return s;
}

TVelManualTimes gTimes;

// The raw walk and the summary take turns, one pass of each a round (the
// side going first changes every round), so that a load that comes and
// goes falls on both alike: run all the raw passes first and then all the
// summary's, the two met the machine at different times.
void BM_SummaryAndRaw(benchmark::State& state, bool Shared) {
  const char* rawName = Shared ? "raw_shared" : "raw_recursive";
  const char* oursName = Shared ? "summary_shared" : "summary";
  const QVariant global = Suite(Shared).Global;  // the suite and its business server first
  sqlite3* db = nullptr;
  sqlite3_open_v2(Suite(Shared).SuiteFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  const QByteArray sql = QStringLiteral(
                             "WITH RECURSIVE x(code, qty) AS (SELECT sItemCode, nReqQty FROM mps_plan WHERE sKind = '市场需求' AND sStatus = '2-确认' "
                             "UNION ALL SELECT b.sItemCode, x.qty * b.nQty FROM x JOIN mps_bom b ON b.sProductCode = x.code) "
                             "SELECT code, SUM(qty) FROM x GROUP BY code")
                             .toUtf8();
  const auto raw = [&] {
    const auto start = Clock::now();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    std::vector<QString> codes;
    std::vector<double> sums;
    while (sqlite3_step(st) == SQLITE_ROW) {
      codes.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0)));
      sums.push_back(sqlite3_column_double(st, 1));
    }
    sqlite3_finalize(st);
    const double seconds = Seconds(start);
    if (codes.size() != size_t(Items)) state.SkipWithError("the raw walk missed items");
    return seconds;
  };
  TVelParameters session;
  session.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));
  session.SetValue(QStringLiteral("会话信息.操作表名"), QStringLiteral("mps_plan"));
  const auto summary = [&] {
    const auto start = Clock::now();
    Tcio_sys_data proxy{QString()};
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    const int ok = proxy.query(global, TVelParameters().Str(), session.Str(), rstno, rststr, rstrs);
    const double seconds = Seconds(start);
    const TVelRecordsetPtr rs = VarToRecordset(rstrs);
    if (ok != 1 || !rs || rs->RecordCount() != Items) state.SkipWithError(qPrintable(QStringLiteral("the summary failed: ") + rststr));
    return seconds;
  };
  VelBenchTakeTurns(state, gTimes, rawName, raw, oursName, summary);
  sqlite3_close(db);
}

void BM_Report(benchmark::State& state) {
  for (auto _ : state) {
  }
  for (const bool shared : {false, true}) {
    const double raw = gTimes.Median(shared ? "raw_shared" : "raw_recursive");
    const double ours = gTimes.Median(shared ? "summary_shared" : "summary");
    const double ratio = raw > 0 ? ours / raw : 0;
    const char* what = shared ? "shared sub-assemblies" : "tree";
    std::printf("\n%s: 物料需求汇总 (median) = %.1f ms, raw WITH RECURSIVE (median) = %.1f ms\n", what, ours * 1000, raw * 1000);
    std::printf("summary / raw = %.2f (goal %s on the %s)\n", ratio, shared ? "< 1" : "<= 2", what);
    state.counters[shared ? "shared_summary_over_raw" : "summary_over_raw"] = ratio;
  }
  std::printf("\n");
}

}  // namespace

BENCHMARK_CAPTURE(BM_SummaryAndRaw, tree, false)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);
BENCHMARK_CAPTURE(BM_SummaryAndRaw, shared, true)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);
BENCHMARK(BM_Report)->Iterations(1);
