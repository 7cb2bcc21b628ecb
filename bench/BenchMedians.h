#pragma once
// A console reporter that also keeps, for every benchmark, the median of
// its repetitions (or its only run): the real time per iteration and the
// items per second, so a program can print ours/baseline ratios from
// medians after the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <map>
#include <set>
#include <string>
#include <vector>

class TVelMedianReporter : public benchmark::ConsoleReporter {
public:
  struct TFigures {
    double Seconds = 0;         // real time of one iteration
    double ItemsPerSecond = 0;  // 0 when the benchmark counts no items
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (!median && r.run_type != Run::RT_Iteration) continue;
      const std::string name = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
      if (!median && FMedians.count(name)) continue;
      TFigures f;
      f.Seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
      const auto it = r.counters.find("items_per_second");
      if (it != r.counters.end()) f.ItemsPerSecond = it->second.value;
      Figures[name] = f;
      if (median) FMedians.insert(name);
    }
  }

  // The figures of a benchmark by its function name (with "/args" when it
  // has arguments); zeros when it did not run.
  TFigures Of(const std::string& name) const {
    const auto it = Figures.find(name);
    return it == Figures.end() ? TFigures{} : it->second;
  }

  std::map<std::string, TFigures> Figures;

private:
  std::set<std::string> FMedians;
};

// The median of some times (0 for none).
inline double VelMedianOf(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Manual times of repetitions kept by name, for benchmarks that time part
// of an iteration themselves (UseManualTime) and print ratios of medians.
class TVelManualTimes {
public:
  void Record(benchmark::State& state, const std::string& name, double seconds) {
    FSeconds[name].push_back(seconds);
    state.SetIterationTime(seconds);
  }
  // Keeps a time without setting the iteration's.
  void Keep(const std::string& name, double seconds) { FSeconds[name].push_back(seconds); }
  double Median(const std::string& name) const {
    const auto it = FSeconds.find(name);
    return it == FSeconds.end() ? 0 : VelMedianOf(it->second);
  }

private:
  std::map<std::string, std::vector<double>> FSeconds;
};

// Runs a pass of two sides each iteration, each pass made of Parts parts (a
// part answers its seconds), taking turns at going first part by part: the
// side going first changes every part and every round, so a load that comes
// and goes within a pass falls on both alike. Times keeps each side's pass
// (the sum of its parts) under its name, and the iteration's time is their
// sum (UseManualTime). BeforeRound, when given, runs at the start of every
// round, outside both sides' times (housekeeping both sides then meet alike).
inline void VelBenchTakeTurnsInParts(benchmark::State& state, TVelManualTimes& Times, int Parts, const std::string& NameA,
                                     const std::function<double(int)>& A, const std::string& NameB,
                                     const std::function<double(int)>& B, const std::function<void()>& BeforeRound = {}) {
  int round = 0;
  for (auto _ : state) {
    if (BeforeRound) BeforeRound();
    double a = 0, b = 0;
    for (int part = 0; part < Parts; ++part) {
      if ((round + part) % 2 == 0) {
        a += A(part);
        b += B(part);
      } else {
        b += B(part);
        a += A(part);
      }
    }
    ++round;
    Times.Keep(NameA, a);
    Times.Keep(NameB, b);
    state.SetIterationTime(a + b);
  }
}

// Runs a pass of two sides each iteration, taking turns at going first (A
// in even iterations, B in odd ones), so a load that changes over the run
// falls on both. A pass answers its seconds; Times keeps them under the
// sides' names, and the iteration's time is their sum (UseManualTime).
inline void VelBenchTakeTurns(benchmark::State& state, TVelManualTimes& Times, const std::string& NameA,
                              const std::function<double()>& A, const std::string& NameB, const std::function<double()>& B) {
  VelBenchTakeTurnsInParts(state, Times, 1, NameA, [&A](int) { return A(); }, NameB, [&B](int) { return B(); });
}

// The one-minute load average, printed beside the figures: the machine is
// shared, and a ratio taken under load says so.
inline double VelBenchLoadAverage() {
  std::ifstream f("/proc/loadavg");
  double load = 0;
  f >> load;
  return load;
}

// The processor time of this thread (user and system): on a loaded machine
// a pass may wait for the processor far longer than it runs, so the ratio
// of processor times is worth printing beside the ratio of wall times.
inline double VelBenchThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The figures of two sides that took turns, from their times kept as "raw"
// and "ours" and their processor times as "raw_cpu" and "ours_cpu": the
// medians, the ratio of wall times (the goal's), the ratio of processor
// times and the load average beside them.
inline void VelBenchTurnCounters(benchmark::State& state, const TVelManualTimes& Times) {
  const double rawMedian = Times.Median("raw"), oursMedian = Times.Median("ours");
  const double rawCpuMedian = Times.Median("raw_cpu"), oursCpuMedian = Times.Median("ours_cpu");
  state.counters["raw_median_ms"] = rawMedian * 1000;
  state.counters["median_ms"] = oursMedian * 1000;
  state.counters["ratio_to_raw"] = rawMedian > 0 ? oursMedian / rawMedian : 0;
  state.counters["raw_cpu_ms"] = rawCpuMedian * 1000;
  state.counters["cpu_ms"] = oursCpuMedian * 1000;
  state.counters["cpu_ratio"] = rawCpuMedian > 0 ? oursCpuMedian / rawCpuMedian : 0;
  state.counters["load_avg"] = VelBenchLoadAverage();
}

// Keeps the memory the heap frees for its next use instead of handing it
// back to the system: a pass of a few milliseconds that gets fresh pages
// pays a fault for each (about as much as the pass itself on a virtual
// machine), and whether the pages were handed back after the other side's
// pass depends on where the heap's top happened to lie, so one side or the
// other paid them by chance. Every side then meets a warm heap, as in a
// program that has run a while.
inline void VelBenchHoldHeap() {
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

// Seconds since a moment of the steady clock.
inline double VelSecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
