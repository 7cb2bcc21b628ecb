#!/usr/bin/env bash
# Runs every benchmark program of build/ once at its smallest size
# (VELMOR_BENCH_SMOKE, a short minimum time) on both engines, to see that
# each still runs: one that throws, crashes or cannot find a class fails
# the run, and so does a benchmark that stops with an error (Google
# Benchmark prints "ERROR OCCURRED" and still exits 0). The numbers of such a run mean nothing. Prints each program's
# time and the total.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
# The benchmarks are not part of the default build.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake --build build -j "$(nproc)" --target benchmarks
shopt -s nullglob
programs=()
for p in build/bench/*/bench_*; do
  [ -f "$p" ] && [ -x "$p" ] && programs+=("$p")
done
[ ${#programs[@]} -gt 0 ] || { echo "no benchmark programs in build/bench (scripts/install-deps.sh test, then scripts/build.sh)" >&2; exit 1; }

PG=$(bash scripts/pg-start.sh)
PG_DIR=$(printf '%s\n' "$PG" | sed -n 2p)
trap 'bash "$ROOT/scripts/pg-stop.sh" "$PG_DIR"' EXIT
export VELMOR_TEST_PG=$(printf '%s\n' "$PG" | sed -n 1p)
export VELMOR_BENCH_SMOKE=1 QT_QPA_PLATFORM=offscreen

failed=()
start=$SECONDS
for p in "${programs[@]}"; do
  t=$SECONDS
  log=$(mktemp)
  rc=0
  timeout 300 "$p" --benchmark_min_time=0.01 >"$log" 2>&1 || rc=$?
  if [ $rc -eq 0 ] && ! grep -q 'ERROR OCCURRED' "$log"; then
    printf '%-48s ok     %3ds\n' "$p" $((SECONDS - t))
  else
    if [ $rc -eq 0 ]; then
      printf '%-48s FAILED %3ds (a benchmark stopped with an error)\n' "$p" $((SECONDS - t))
      grep 'ERROR OCCURRED' "$log" | sed 's/^/    /'
    else
      printf '%-48s FAILED %3ds (exit %d)\n' "$p" $((SECONDS - t)) "$rc"
      tail -n 20 "$log" | sed 's/^/    /'
    fi
    failed+=("$p")
  fi
  rm -f "$log"
done
echo "benchmark smoke run: ${#programs[@]} programs in $((SECONDS - start))s"
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
