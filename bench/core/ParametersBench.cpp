// Parameter sets on the paths every window and remote call takes: looking a
// name up in a set the size of a session's global parameters, replacing a
// value, merging one set into another, and reading the whole set as a
// paramstr. The physical baseline of the look-up is a QHash of the same
// names (what a name look-up costs at best).
#include "core/VelParameters.h"

#include <benchmark/benchmark.h>

#include <QHash>
#include <optional>
#include <QStringList>

namespace {

QStringList Names(int count, const QString& prefix) {
  QStringList names;
  for (int i = 0; i < count; ++i) names << prefix + QString::number(i);
  return names;
}

void Fill(TVelParameters& p, const QStringList& names) {
  for (int i = 0; i < names.size(); ++i)
    p.SetValue(names[i], i % 3 == 0 ? QVariant(i) : QVariant(QStringLiteral("值 %1").arg(i)));
}

// One look-up of every name, in capitals other than stored.
void BM_ParamGetValue(benchmark::State& state) {
  const QStringList names = Names(int(state.range(0)), QStringLiteral("帐套信息.Value"));
  TVelParameters p;
  Fill(p, names);
  QStringList asked;
  for (const QString& n : names) asked << n.toUpper();
  for (auto _ : state)
    for (const QString& n : asked) benchmark::DoNotOptimize(p.GetValue(n));
  state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_ParamGetValue)->Arg(100)->Arg(1000);

void BM_Baseline_QHashLookup(benchmark::State& state) {
  const QStringList names = Names(int(state.range(0)), QStringLiteral("帐套信息.Value"));
  QHash<QString, QString> h;
  for (int i = 0; i < names.size(); ++i) h.insert(names[i].toLower(), QStringLiteral("值 %1").arg(i));
  QStringList asked;
  for (const QString& n : names) asked << n.toUpper();
  for (auto _ : state)
    for (const QString& n : asked) benchmark::DoNotOptimize(h.value(n.toLower()));
  state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_Baseline_QHashLookup)->Arg(100)->Arg(1000);

// Replacing values of a set: each replaced entry moves to the end.
void BM_ParamReplaceValue(benchmark::State& state) {
  const QStringList names = Names(int(state.range(0)), QStringLiteral("会话信息.Value"));
  TVelParameters p;
  Fill(p, names);
  int i = 0;
  for (auto _ : state) {
    p.SetValue(names[(i * 37) % names.size()], i);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParamReplaceValue)->Arg(100)->Arg(1000);

// Merging a set of n names (half of them already present) into a set of n.
void BM_ParamAddParamstr(benchmark::State& state) {
  const int n = int(state.range(0));
  const QStringList mine = Names(n, QStringLiteral("A.Value"));
  QStringList theirs = Names(n / 2, QStringLiteral("a.value"));
  theirs += Names(n / 2, QStringLiteral("B.Value"));
  TVelParameters other;
  Fill(other, theirs);
  const QVariant merged = other.Str();
  // The set merged into is made, and the one before it freed, untimed: the
  // timed part is the merge alone.
  std::optional<TVelParameters> p;
  for (auto _ : state) {
    state.PauseTiming();
    p.emplace();
    Fill(*p, mine);
    state.ResumeTiming();
    p->AddParamstr(merged);
    benchmark::DoNotOptimize(p->Count());
  }
  p.reset();  // after the loop: no longer timed
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ParamAddParamstr)->Arg(100)->Arg(1000)->Arg(4000)->Repetitions(5)->ReportAggregatesOnly(true);

// The whole set as a paramstr, as every call that sends the global
// parameters reads it.
void BM_ParamStr(benchmark::State& state) {
  TVelParameters p;
  Fill(p, Names(int(state.range(0)), QStringLiteral("帐套信息.Value")));
  for (auto _ : state) benchmark::DoNotOptimize(p.Str());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParamStr)->Arg(100)->Arg(1000);

}  // namespace
