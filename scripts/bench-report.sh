#!/usr/bin/env bash
# Runs every benchmark program of build/ (or those named) at full size N
# times (-n N, default 5) on both engines and prints each ratio's median,
# minimum and maximum over the runs, the load beside them, the goal and a
# mark (see docs/testing.md, "Reading the benchmark report"). Goals the
# programs do not print themselves are in bench/goals.txt.
#   scripts/bench-report.sh [-n N] [--no-build] [bench_hr bench_ado ...]
# VELMOR_BENCH_SMOKE=1 runs the smallest sizes (to try the report itself).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
n=5 build=1 names=()
while [ $# -gt 0 ]; do
  case "$1" in
    -n) n=$2; shift 2 ;;
    --no-build) build=0; shift ;;
    *) names+=("$1"); shift ;;
  esac
done
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
if [ ${#names[@]} -eq 0 ]; then
  [ $build = 1 ] && cmake --build build -j "$(nproc)" --target benchmarks
  shopt -s nullglob
  programs=()
  for p in build/bench/*/bench_*; do
    [ -f "$p" ] && [ -x "$p" ] && programs+=("$p")
  done
else
  [ $build = 1 ] && cmake --build build -j "$(nproc)" --target "${names[@]}"
  programs=()
  for name in "${names[@]}"; do
    p=$(find build/bench -maxdepth 2 -type f -name "$name" -perm -u+x | head -1)
    [ -n "$p" ] || { echo "no benchmark program $name in build/bench" >&2; exit 1; }
    programs+=("$p")
  done
fi
[ ${#programs[@]} -gt 0 ] || { echo "no benchmark programs in build/bench" >&2; exit 1; }

PG=$(bash scripts/pg-start.sh)
PG_DIR=$(printf '%s\n' "$PG" | sed -n 2p)
trap 'bash "$ROOT/scripts/pg-stop.sh" "$PG_DIR"' EXIT
export VELMOR_TEST_PG=$(printf '%s\n' "$PG" | sed -n 1p)
export QT_QPA_PLATFORM=offscreen
python3 scripts/bench-report.py -n "$n" --goals bench/goals.txt "${programs[@]}"
