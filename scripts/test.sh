#!/usr/bin/env bash
# Installs what is missing, builds, starts a throwaway PostgreSQL server and
# runs every test on both database engines.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
bash scripts/install-deps.sh test
# Configure again: a build folder first made by the run command (without
# the test tools) now finds them and adds the tests.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# The throwaway PostgreSQL server starts while the build runs (initdb takes
# some seconds); it is stopped on the way out, whether the build passed or not.
PG_OUT=$(mktemp)
bash scripts/pg-start.sh >"$PG_OUT" &
PG_PID=$!
stop_pg() {
  wait "$PG_PID" 2>/dev/null || true
  local dir
  dir=$(sed -n 2p "$PG_OUT")
  if [ -n "$dir" ]; then bash "$ROOT/scripts/pg-stop.sh" "$dir"; fi
  rm -f "$PG_OUT"
}
trap stop_pg EXIT
if [ -f build/build.ninja ]; then cmake -S . -B build >/dev/null; fi
bash scripts/build.sh
echo "test.sh: installed and built in $SECONDS s"

if ! wait "$PG_PID"; then
  echo "test.sh: the PostgreSQL server did not start" >&2
  exit 1
fi
export VELMOR_TEST_PG=$(sed -n 1p "$PG_OUT")

cd build
# A test entry that fails is run a second time at once; it fails the run
# only if it fails again. One that passed only the second time is named at
# the end, with why its first run failed, so a flaky test is seen, not lost.
# The tests wait as much as they compute (the PostgreSQL server, widgets'
# events, child processes): on two processors four at a time took some 20 %
# less time than two; a larger machine runs one a processor.
JOBS=$(nproc)
if ((JOBS < 4)); then JOBS=$((JOBS * 2)); fi
if ! ctest --output-on-failure --no-tests=error --repeat until-pass:2 -j "$JOBS" "$@"; then
  bash "$ROOT/scripts/ctest-failures.sh" . || true
  exit 1
fi
if grep -q '^Test Failed' Testing/Temporary/LastTest.log 2>/dev/null ||
   bash "$ROOT/scripts/ctest-failures.sh" . | grep -q '^did not pass: '; then
  echo "test.sh: every test passed, some only when run again:"
  bash "$ROOT/scripts/ctest-failures.sh" . || true
fi
