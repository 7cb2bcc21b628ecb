// The rights tree of "用户权限" built from 3,000 grant rows whose deploy
// paths have 4 parts (10 systems × 10 modules × 30 functions, every
// function with operations and every other one granted), beside the
// physical baseline of the same run: the same nodes added to a bare
// QTreeWidget (children found through a hash, the same check states). The
// two take turns, fifteen rounds; the form and the tree widget are made and
// destroyed outside the timing. Goal: ours within 3x of the baseline, from
// the medians of the rounds.
#include "actions/widgets/sys_grant_mtn_frm.h"
#include "platform/ado/VelRecordset.h"
#include "../BenchMedians.h"
#include "../BenchSmoke.h"

#include <QApplication>
#include <QHash>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int Rows = 3000;
const int Rounds = VelBenchSize(15, 1);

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

// One pass of each side: the tree built from a copy of the rows; the
// seconds it took. The form or tree widget is made before and destroyed
// after the timing, on both sides alike.
double GrantTreePass(benchmark::State& state, const TVelRecordsetPtr& rows) {
  auto form = std::make_unique<Tfrm_sys_grant_mtn>();
  const TVelRecordsetPtr copy = rows->Clone();
  const auto start = std::chrono::steady_clock::now();
  form->BuildTree(copy, nullptr);
  const double seconds = VelSecondsSince(start);
  if (!form->FindNode(PathOf(Rows - 1).join(QLatin1Char('\\')))) state.SkipWithError("node missing");
  return seconds;
}

double BareTreePass(const TVelRecordsetPtr& rows) {
  auto tree = std::make_unique<QTreeWidget>();
  const TVelRecordsetPtr copy = rows->Clone();
  const auto start = std::chrono::steady_clock::now();
  QHash<QTreeWidgetItem*, QHash<QString, QTreeWidgetItem*>> children;
  QList<QTreeWidgetItem*> roots;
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
  tree->addTopLevelItems(roots);
  return VelSecondsSince(start);
}

TVelManualTimes gTimes;

void BM_GrantTree(benchmark::State& state) {
  App();
  const TVelRecordsetPtr rows = GrantRows();
  VelBenchTakeTurns(state, gTimes, "bare", [&] { return BareTreePass(rows); }, "ours", [&] { return GrantTreePass(state, rows); });
  state.SetItemsProcessed(state.iterations() * Rows * 2);
}

BENCHMARK(BM_GrantTree)->Unit(benchmark::kMillisecond)->Iterations(Rounds)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const double ours = gTimes.Median("ours");
  const double base = gTimes.Median("bare");
  if (ours > 0 && base > 0)
    std::printf("rights tree, 3000 deploy paths of 4 parts: ours/baseline = %.2f (goal within 3x; medians of %d rounds %.1f ms / %.1f ms)\n",
                ours / base, Rounds, ours * 1000, base * 1000);
  benchmark::Shutdown();
  return 0;
}
