// The rights tree of "用户权限" built from 3,000 grant rows whose deploy
// paths have 4 parts (10 systems × 10 modules × 30 functions, every
// function with operations and every other one granted), beside the
// physical baseline of the same run: the same nodes added to a bare
// QTreeWidget (children found through a hash, the same check states). Goal:
// ours within 3x of the baseline, from the medians of the repetitions.
#include "actions/widgets/sys_grant_mtn_frm.h"
#include "platform/ado/VelRecordset.h"
#include "../BenchMedians.h"
#include "../BenchSmoke.h"

#include <QApplication>
#include <QHash>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int Rows = 3000;
const int Repetitions = VelBenchSize(5, 1);

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_grants";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

QStringList PathOf(int i) {
  return {QStringLiteral("系统%1").arg(i / 300), QStringLiteral("模块%1").arg(i / 30 % 10), QStringLiteral("分组%1").arg(i / 10 % 3),
          QStringLiteral("功能%1").arg(i)};
}

TVelRecordsetPtr GrantRows() {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const char* f : {"sName", "sHasGrant", "sFunction", "sAllGrant", "sGrant", "sPersonLevel", "sOrgLevel"})
    rs->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 255);
  rs->AddField(QStringLiteral("iLevel"), TVelFieldType::ftInteger);
  rs->AddField(QStringLiteral("orderno"), TVelFieldType::ftInteger);
  for (int i = 0; i < Rows; ++i)
    rs->AppendRecord({PathOf(i).join(QLatin1Char('\\')), i % 2 ? QStringLiteral("是") : QStringLiteral("否"),
                      QStringLiteral("功能%1").arg(i), QStringLiteral("增加\r\n修改\r\n删除"),
                      i % 2 ? QStringLiteral("增加\r\n修改") : QString(), QString(), QString(), 1, i});
  return rs;
}

void BM_GrantTree(benchmark::State& state) {
  App();
  const TVelRecordsetPtr rows = GrantRows();
  for (auto _ : state) {
    Tfrm_sys_grant_mtn form;
    const TVelRecordsetPtr copy = rows->Clone();
    form.BuildTree(copy, nullptr);
    if (!form.FindNode(PathOf(Rows - 1).join(QLatin1Char('\\')))) state.SkipWithError("node missing");
  }
  state.SetItemsProcessed(state.iterations() * Rows);
}

void BM_BareTreeWidget(benchmark::State& state) {
  App();
  const TVelRecordsetPtr rows = GrantRows();
  for (auto _ : state) {
    QTreeWidget tree;
    QHash<QTreeWidgetItem*, QHash<QString, QTreeWidgetItem*>> children;
    QList<QTreeWidgetItem*> roots;
    const TVelRecordsetPtr copy = rows->Clone();
    copy->SetFilter(QStringLiteral("iLevel = 1"));
    copy->SetSort(QStringLiteral("orderno"));
    for (copy->First(); !copy->Eof(); copy->Next()) {
      QTreeWidgetItem* node = nullptr;
      for (const QString& part : copy->AsString(0).split(QLatin1Char('\\'))) {
        QTreeWidgetItem*& child = children[node][part];
        if (!child) {
          child = new QTreeWidgetItem(QStringList{part});
          child->setFlags(child->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
          child->setCheckState(0, Qt::Unchecked);
          if (node)
            node->addChild(child);
          else
            roots << child;
        }
        node = child;
      }
      node->setCheckState(0, copy->AsString(1) == QStringLiteral("是") ? Qt::Checked : Qt::Unchecked);
    }
    tree.addTopLevelItems(roots);
  }
  state.SetItemsProcessed(state.iterations() * Rows);
}

#define VEL_GRANT_BENCH(fn) \
  BENCHMARK(fn)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(Repetitions)->ReportAggregatesOnly(true)
VEL_GRANT_BENCH(BM_BareTreeWidget);
VEL_GRANT_BENCH(BM_GrantTree);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TVelMedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.Of("BM_GrantTree").Seconds;
  const double base = reporter.Of("BM_BareTreeWidget").Seconds;
  if (ours > 0 && base > 0)
    std::printf("rights tree, 3000 deploy paths of 4 parts: ours/baseline = %.2f (goal within 3x; medians %.1f ms / %.1f ms)\n",
                ours / base, ours * 1000, base * 1000);
  benchmark::Shutdown();
  return 0;
}
