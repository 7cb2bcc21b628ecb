// The quick filter typing as one searches: 200,000 rows loaded in a record
// grid with three text columns, the search text entered with 立即筛选
// ticked (the filter built and the grid narrowed to the rows that hold it),
// beside a plain loop of QString::contains over the same 600,000 texts, in
// the same run. Reports filter/loop from the medians of the repetitions
// (goal: within 2).
#include "../BenchMedians.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelQuickFilter.h"
#include "controls/VelEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

namespace VelQuickFilterBench {

constexpr int kRows = 200000;
constexpr int kRepetitions = 3;
// The digits turn up in each of the three text columns: row 1234 has them in its code KH001234,
// row 1763 only in its name, as 1763 * 7 = 12341, and row 6234 only in its address, as 6234 % 5000
// = 1234.
const QString kText = QStringLiteral("1234");

using Clock = std::chrono::steady_clock;

// QApplication keeps a reference to argc and uses argv as long as it lives, so both are static.
// The platform is set first because the constructor reads it.
void EnsureApp() {
  if (QApplication::instance()) return;
  static int argc = 1;
  static char name[] = "bench_quick_filter";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  new QApplication(argc, argv);
}

TVelRecordsetPtr Rows() {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("t_rid"), TVelFieldType::ftInteger);
  rs->AddField(QStringLiteral("t_sCode"), TVelFieldType::ftWideString, 20);
  rs->AddField(QStringLiteral("t_sName"), TVelFieldType::ftWideString, 60);
  rs->AddField(QStringLiteral("t_sAddress"), TVelFieldType::ftWideString, 100);
  for (int i = 1; i <= kRows; ++i)
    rs->AppendRecord({i, QStringLiteral("KH%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("客户%1文具贸易有限公司").arg(i * 7),
                      QStringLiteral("上海市闵行区虹梅南路 %1 号").arg(i % 5000)});
  return rs;
}

TVelManualTimes gTimes;

// -1 until the loop has run, which tells the filter benchmark that it has no count to compare
// with.
int gLoopMatches = -1;

void BM_QuickFilterContainsLoop(benchmark::State& state) {
  const TVelRecordsetPtr rs = Rows();
  std::vector<QString> texts;
  texts.reserve(size_t(kRows) * 3);
  for (int r = 0; r < rs->RecordCount(); ++r)
    for (int c = 1; c <= 3; ++c) texts.push_back(rs->TextAt(r, c));
  for (auto _ : state) {
    const auto start = Clock::now();
    int matches = 0;
    // A step is one record. The || stops at the first text that holds the digits, so a record adds
    // at most 1 even when several match, as record 1234 does in code and address.
    for (size_t i = 0; i < texts.size(); i += 3)
      matches += texts[i].contains(kText, Qt::CaseInsensitive) || texts[i + 1].contains(kText, Qt::CaseInsensitive) ||
                 texts[i + 2].contains(kText, Qt::CaseInsensitive);
    gTimes.Record(state, "contains_loop", std::chrono::duration<double>(Clock::now() - start).count());
    gLoopMatches = matches;
  }
}

void BM_QuickFilterImmediate(benchmark::State& state) {
  EnsureApp();
  // Declared first so that it is destroyed last: the grid and the strip are on the stack too, and
  // must leave their parent before it would delete its children.
  QWidget panel;
  TVELDBGrids grid(&panel);
  grid.Set_RecordSet(QVariant::fromValue(Rows()));
  QWidget strip(&panel);
  TVelQuickFilter quick(&grid, &strip);
  quick.Initialize();
  quick.ImmediateSearchCheckBox()->setChecked(true);
  quick.SetImmediateSearch(true);
  for (auto _ : state) {
    // Clearing and giving the focus stay outside the time; sendEvent returns only after the event
    // is handled.
    quick.Clear();
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(quick.SearchEdit(), &focusIn);
    const auto start = Clock::now();
    quick.SearchEdit()->setText(kText);
    gTimes.Record(state, "quick_filter", std::chrono::duration<double>(Clock::now() - start).count());
    // No events are processed in between, so the grid has to be narrowed by the time setText
    // returns for the counts to agree.
    if (gLoopMatches >= 0 && grid._RowCount() != gLoopMatches) {
      state.SkipWithError("the filter kept other rows than the loop found");
      break;
    }
  }
}

void BM_QuickFilterReport(benchmark::State& state) {
  for (auto _ : state) {
  }
  const double loop = gTimes.Median("contains_loop");
  const double ours = gTimes.Median("quick_filter");
  const double ratio = loop > 0 ? ours / loop : 0;
  std::printf("\nquick filter (median) = %.1f ms, QString::contains loop (median) = %.1f ms, %d of %d rows kept\n", ours * 1000,
              loop * 1000, gLoopMatches, kRows);
  std::printf("quick filter / loop   = %.2f (goal <= 2)\n\n", ratio);
  state.counters["filter_over_loop"] = ratio;
}

}  // namespace VelQuickFilterBench

// Benchmarks run in the order they are registered, so the loop's count is there for the filter and
// both medians for the report.
BENCHMARK(VelQuickFilterBench::BM_QuickFilterContainsLoop)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(VelQuickFilterBench::kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(VelQuickFilterBench::BM_QuickFilterImmediate)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(VelQuickFilterBench::kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(VelQuickFilterBench::BM_QuickFilterReport)->Iterations(1);
