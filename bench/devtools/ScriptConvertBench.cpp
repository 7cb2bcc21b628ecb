// Writing the demo's largest function out as a definition script, beside
// the baseline of the same run: downloading that function's stored script.
// Both go through the in-process business server on a copy of the staged
// SQLite demo suite; each benchmark runs 100 calls per iteration. The
// repetitions take turns (download, design request, conversion, and again,
// nine rounds of about a quarter of a second each), so that a slow phase of a shared machine falls on all of
// them alike rather than on whichever ran then. The summary prints
// conversion/download from the medians of the rounds' times per iteration
// (the goal is 5 or less).
#include "../BenchDemoSuite.h"
#include "../BenchMedians.h"
#include "../BenchSmoke.h"
#include "core/VelParameters.h"
#include "core/cio_sys_design.h"
#include "core/cio_sys_query.h"
#include "definitions/VelScript.h"
#include "devtools/VelScriptConverter.h"
#include "dorvane/VelDorvane.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kStage = QStringLiteral(VELMOR_BENCH_STAGE_DIR);
constexpr int kCalls = 100;
// Rounds of repetitions; each benchmark's iterations in one round take
// about a quarter of a second.
const int kRounds = VelBenchSize(9, 1);

struct TEnvironment {
  QTemporaryDir Dir;
  QVariant Global;
  QString Function;

  TEnvironment() {
    const QString run = Dir.path() + QLatin1Char('/');
    VelBenchCopyStagedSuites(kStage, run);
    QElapsedTimer copied;
    copied.start();
    VelDorvane::InstallLocal(run);
    Global = VelBenchLogOn(U("Admin"), U("admin1"));
    Tcio_sys_query proxy{QString()};
    TVelParameters session;
    session.SetValue(U("SqlStr"), U("SELECT sFunction FROM sys_function WHERE sXml IS NOT NULL ORDER BY length(sXml) DESC"));
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    if (proxy.QueryBySQL(Global, TVelParameters().Str(), session.Str(), rstno, rststr, rstrs) != 1)
      qFatal("catalogue query failed: %s", qPrintable(rststr));
    const TVelRecordsetPtr rs = VarToRecordset(rstrs);
    rs->First();
    Function = rs->AsString(0);
    // The business server keeps the list of local suites only once their
    // files have been still for a few seconds (a change within the file
    // system's clock tick could go unseen otherwise); a running desktop is
    // past that, so both benchmarks start there (a smoke run need not).
    const qint64 settle = 3500 - copied.elapsed();
    if (settle > 0 && !VelBenchSmoke()) QThread::msleep(static_cast<unsigned long>(settle));
  }
};

TEnvironment& Env() {
  static TEnvironment env;
  return env;
}

// The baseline: the function's stored script downloaded and decoded.
void BM_DownloadScript(benchmark::State& state) {
  TVelScriptManager scripts;
  scripts.SetGlobalParamstr(Env().Global);
  for (auto _ : state)
    for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(scripts.Download(Env().Function));
}

// The design request alone, the part of a conversion the server does.
void BM_DesignRequest(benchmark::State& state) {
  Tcio_sys_design proxy{QString()};
  TVelParameters session;
  session.SetValue(U("功能信息.功能名称"), Env().Function);
  for (auto _ : state)
    for (int i = 0; i < kCalls; ++i) {
      int rstno = 0;
      QString rststr;
      QVariant rstrs;
      benchmark::DoNotOptimize(proxy.GetFunctionSchema(Env().Global, TVelParameters().Str(), session.Str(), rstno, rststr, rstrs));
    }
}

// The whole conversion: design request, sections, merge check, file.
void BM_ConvertFunction(benchmark::State& state) {
  TVelScriptConverter converter;
  converter.SetGlobalParamstr(Env().Global);
  const QString file = Env().Dir.path() + U("/converted.txt");
  for (auto _ : state)
    for (int i = 0; i < kCalls; ++i) converter.Convert(Env().Function, file);
}

// Every run's real time per iteration, by benchmark name.
class TRoundsReporter : public TVelMedianReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    TVelMedianReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration)
        FSeconds[r.run_name.function_name].push_back(r.GetAdjustedRealTime() /
                                                     benchmark::GetTimeUnitMultiplier(r.time_unit));
  }
  double Median(const std::string& name) const {
    const auto it = FSeconds.find(name);
    return it == FSeconds.end() ? 0 : VelMedianOf(it->second);
  }
  size_t Count(const std::string& name) const {
    const auto it = FSeconds.find(name);
    return it == FSeconds.end() ? 0 : it->second.size();
  }

private:
  std::map<std::string, std::vector<double>> FSeconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Env();  // made before any timing
  // Registered round by round: the benchmarks run in that order.
  for (int round = 0; round < kRounds; ++round) {
    benchmark::RegisterBenchmark("BM_DownloadScript", BM_DownloadScript)
        ->Iterations(VelBenchSize(20, 1))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_DesignRequest", BM_DesignRequest)
        ->Iterations(VelBenchSize(12, 1))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ConvertFunction", BM_ConvertFunction)
        ->Iterations(VelBenchSize(4, 1))
        ->Unit(benchmark::kMillisecond);
  }
  TRoundsReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double download = reporter.Median("BM_DownloadScript");
  const double convert = reporter.Median("BM_ConvertFunction");
  if (download > 0)
    std::printf("medians of the rounds taking turns (%zu), %s: conversion/download %.2f (goal 5 or less)\n",
                std::min(reporter.Count("BM_DownloadScript"), reporter.Count("BM_ConvertFunction")),
                qPrintable(Env().Function), convert / download);
  benchmark::Shutdown();
  return 0;
}
