// The product structure tree: 50,000 node rows eight levels deep (paths
// parents first, as the business server answers them) placed into the
// tree "产品结构" and painted, beside a raw scan of the same rows (each
// path read and split into its names), in the same run. Reports tree/scan
// from the medians of the repetitions (goal: within 3).
#include "../BenchMedians.h"
#include "../BenchSmoke.h"
#include "platform/ado/VelRecordset.h"
#include "reports/widgets/pdm_product_dialogs_frm.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

namespace VelProductTreeBench {

const int kNodes = VelBenchSize(50000, 500);
const int kRepetitions = VelBenchSize(3, 1);

using Clock = std::chrono::steady_clock;

void EnsureApp() {
  if (QApplication::instance()) return;
  static int argc = 1;
  static char name[] = "bench_product_tree";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  new QApplication(argc, argv);
}

// Node rows depth first: every node below the seventh level is a leaf, the
// others have up to four children.
TVelRecordsetPtr NodeRows() {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("pdm_node_sName"), TVelFieldType::ftWideString, 255);
  int made = 0;
  const std::function<void(const QString&, int)> walk = [&](const QString& path, int depth) {
    for (int i = 1; i <= 4 && made < kNodes; ++i) {
      const QString child = path.isEmpty() ? QStringLiteral("产品%1").arg(made + 1) : path + QStringLiteral("\\部件%1").arg(i);
      rs->AppendRecord({child});
      ++made;
      if (depth < 8) walk(child, depth + 1);
    }
  };
  while (made < kNodes) walk(QString(), 1);
  return rs;
}

// A 16 × 16 picture as the window's icon of the top node.
QIcon RootIcon() {
  QPixmap picture(16, 16);
  picture.fill(Qt::darkYellow);
  return QIcon(picture);
}

TVelManualTimes gTimes;
int gScanned = 0;

void BM_ProductTreeRawScan(benchmark::State& state) {
  const TVelRecordsetPtr rs = NodeRows();
  for (auto _ : state) {
    const auto start = Clock::now();
    int names = 0;
    for (rs->First(); !rs->Eof(); rs->Next()) names += int(rs->AsString(0).split(QLatin1Char('\\')).size());
    gTimes.Record(state, "scan", std::chrono::duration<double>(Clock::now() - start).count());
    gScanned = names;
  }
}

void BM_ProductTreePlaced(benchmark::State& state) {
  EnsureApp();
  const TVelRecordsetPtr rs = NodeRows();
  for (auto _ : state) {
    QTreeWidget tree;
    tree.resize(400, 600);
    tree.show();
    const auto start = Clock::now();
    // As the window loads it: the top node filled before it joins the tree.
    auto* root = new QTreeWidgetItem(QStringList{QStringLiteral("产品结构")});
    root->setIcon(0, RootIcon());  // the window's top node shows its icon, and every node takes it
    TPdmNodeCache cache{};
    for (rs->First(); !rs->Eof(); rs->Next()) VelPlaceProductNode(root, rs->AsString(0), cache);
    tree.addTopLevelItem(root);
    root->setExpanded(true);
    QApplication::processEvents();
    gTimes.Record(state, "tree", std::chrono::duration<double>(Clock::now() - start).count());
    if (tree.topLevelItemCount() != 1) state.SkipWithError("the rows did not go below the top node");
  }
}

void BM_ProductTreeReport(benchmark::State& state) {
  for (auto _ : state) {
  }
  const double scan = gTimes.Median("scan");
  const double tree = gTimes.Median("tree");
  const double ratio = scan > 0 ? tree / scan : 0;
  std::printf("\nproduct tree (median) = %.1f ms, raw scan (median) = %.1f ms, %d nodes\n", tree * 1000, scan * 1000, kNodes);
  std::printf("tree / scan = %.2f (goal <= 3)\n\n", ratio);
  state.counters["tree_over_scan"] = ratio;
}

}  // namespace VelProductTreeBench

BENCHMARK(VelProductTreeBench::BM_ProductTreeRawScan)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(VelProductTreeBench::kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(VelProductTreeBench::BM_ProductTreePlaced)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(VelProductTreeBench::kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(VelProductTreeBench::BM_ProductTreeReport)->Iterations(1);
