// 5,000 day bars over 365 days put into TVelGanttView and arranged (the
// layout built from the schedule rows, slots shared within each day, the
// scene drawn), offscreen, beside adding the same 5,000 rectangles to a
// bare QGraphicsScene, in the same run, the two taking turns over 25
// rounds on a heap that keeps its memory (a pass takes a few
// milliseconds). Reports ours/bare from the medians (goal: 2 or less).
#include "../BenchMedians.h"
#include "../BenchSmoke.h"
#include "modules/production/VelGanttLayout.h"
#include "modules/production/widgets/VelGanttView.h"
#include "platform/ado/VelRecordset.h"

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

namespace GanttViewBench {

const int Bars = VelBenchSize(5000, 500);
const int Rounds = VelBenchSize(25, 1);

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_gantt";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

// The schedule rows: 50 make numbers, each bar on one of 365 days.
TVelRecordsetPtr Rows() {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("aps_schedule_rid"), TVelFieldType::ftInteger);
  for (const char* f : {"dTrxDate", "sGroupNo", "sMakeno", "sProcName"})
    rs->AddField(QStringLiteral("aps_schedule_") + QString::fromLatin1(f), TVelFieldType::ftWideString, 30);
  const QDate first(2030, 1, 1);
  for (int i = 0; i < Bars; ++i)
    rs->AppendRecord({i + 1, first.addDays((i * 7919) % 365).toString(Qt::ISODate), QString::number(i % 10), QStringLiteral("M%1").arg(i % 50),
                      QStringLiteral("P%1").arg(i % 5)});
  return rs;
}

TVelManualTimes gTimes;

// One pass of each side; the seconds it took (the view or scene is
// destroyed after the timing on both sides).
double GanttPass(benchmark::State& state, const TVelRecordsetPtr& rows) {
  const auto start = Clock::now();
  TVelGanttLayout layout;
  TVelGanttView view;
  view.SetLayout(&layout);
  layout.Build(*rows, QStringLiteral("aps_schedule_"), TVelGanttMode::gmByMakeno, QDateTime(QDate(2030, 1, 1), QTime(8, 0)));
  layout.Arrange(QDate(2030, 1, 1), QDate(2030, 12, 31));
  view.SetRange(QDate(2030, 1, 1), QDate(2030, 12, 31));
  view.Redraw();
  const double seconds = Seconds(start);
  if (view.scene()->items().size() < qsizetype(Bars)) state.SkipWithError("bars missing");
  return seconds;
}

double BarePass() {
  const auto start = Clock::now();
  QGraphicsScene scene;
  for (int i = 0; i < Bars; ++i) scene.addRect(((i * 7919) % 365) * 60.0, (i % 50) * 22.0 + 5, 60, 12, QPen(Qt::blue), QColor(90, 140, 220));
  const double seconds = Seconds(start);
  benchmark::DoNotOptimize(scene.items().size());
  return seconds;
}

void BM_GanttView(benchmark::State& state) {
  App();
  VelBenchHoldHeap();
  const TVelRecordsetPtr rows = Rows();
  VelBenchTakeTurns(state, gTimes, "bare", BarePass, "ours", [&] { return GanttPass(state, rows); });
  const double bare = gTimes.Median("bare"), ours = gTimes.Median("ours");
  const double ratio = bare > 0 ? ours / bare : 0;
  std::printf("\n%d bars, medians of %d rounds: TVelGanttView = %.1f ms, bare QGraphicsScene = %.1f ms\n", Bars, Rounds, ours * 1000,
              bare * 1000);
  std::printf("ours / bare = %.2f (goal <= 2)\n\n", ratio);
  state.counters["ours_over_bare"] = ratio;
}

BENCHMARK(BM_GanttView)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);

}  // namespace GanttViewBench
