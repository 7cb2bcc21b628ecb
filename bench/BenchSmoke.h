#pragma once
// Smoke runs: CI runs every benchmark program once with VELMOR_BENCH_SMOKE
// set, to see that each still runs, at its smallest size and with one
// repetition. The ratios of such a run mean nothing.
#include <QtGlobal>

inline bool VelBenchSmoke() {
  static const bool on = qEnvironmentVariableIsSet("VELMOR_BENCH_SMOKE");
  return on;
}

// The full size, or the smoke run's.
inline int VelBenchSize(int full, int smoke) { return VelBenchSmoke() ? smoke : full; }
inline double VelBenchMinTime(double full) { return VelBenchSmoke() ? 0.01 : full; }
