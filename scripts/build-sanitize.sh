#!/usr/bin/env bash
# Builds the programs and tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs the tests on both
# database engines; any report (memory fault, leak, undefined behaviour)
# fails the run. Arguments go to ctest, e.g.
#   scripts/build-sanitize.sh -R shell_widgets
#   scripts/build-sanitize.sh -E '_widgets_tests'
# The first argument may choose a part:
#   scripts/build-sanitize.sh --landing   what every landing runs: the business
#       server, core and platform libraries with their tests, the end of a
#       test program as the shell widget tests end it (teardown_tests), and
#       the shell widget tests' own end (shell_widgets_tests built, only its
#       entry shell_widgets_teardown run: a few tests that leave what a shard
#       leaves when main returns); only these targets are built
#   scripts/build-sanitize.sh --rest      everything else (after --landing)
# VELMOR_JOBS limits the parallel compile and test jobs (default: all cores).
# See docs/testing.md for reading a report.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=${VELMOR_JOBS:-$(nproc)}

LANDING_PROGRAMS=(dorvane_tests core_tests platform_tests platform_archive_tests platform_office_tests
                  platform_web_tests teardown_tests)
LANDING_TARGETS=("${LANDING_PROGRAMS[@]}" shell_widgets_tests)
# The CTest entries: every entry of those programs (sharded ones are NAME_0,
# NAME_1, ...) and of the shell widget tests the one that ends as a shard
# ends (its shards belong to --rest).
LANDING_ENTRIES="^(($(IFS='|'; echo "${LANDING_PROGRAMS[*]}"))(_[0-9]+)?|shell_widgets_teardown)\$"
TARGETS=()
SELECT=()
case "${1:-}" in
  --landing) shift; TARGETS=("${LANDING_TARGETS[@]}"); SELECT=(-R "$LANDING_ENTRIES") ;;
  --rest) shift; SELECT=(-E "$LANDING_ENTRIES") ;;
esac
bash scripts/install-deps.sh test

# The options hold at build time too: the suite generator runs during the
# build and is checked like every other program.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/sanitize-leaks.supp:print_suppressions=0"

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
if [ ! -f build-asan/build.ninja ]; then
  FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
  cmake -S . -B build-asan -G Ninja -DVELMOR_BENCH=OFF -DVELMOR_TEST_TIMEOUT=2700 \
    -DCMAKE_BUILD_TYPE=Sanitize -DCMAKE_CXX_FLAGS_SANITIZE="-O1 -g1" \
    -DCMAKE_CXX_FLAGS="$FLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
fi
cmake --build build-asan -j "$JOBS" ${TARGETS[@]:+--target "${TARGETS[@]}"}

PG=$(bash scripts/pg-start.sh)
PG_DIR=$(printf '%s\n' "$PG" | sed -n 2p)
trap 'bash "$ROOT/scripts/pg-stop.sh" "$PG_DIR"' EXIT
export VELMOR_TEST_PG=$(printf '%s\n' "$PG" | sed -n 1p)

cd build-asan
if ctest --output-on-failure --no-tests=error -j "$JOBS" "${SELECT[@]}" "$@"; then exit 0; fi
# A sanitizer report fails the run. A test that failed without one (the
# sanitized build runs several times slower, so a test can miss a wait it
# makes in the plain build) gets one more run; failing again fails the run.
if bash "$ROOT/scripts/ctest-failures.sh" .; then
  echo "build-sanitize: a sanitizer report, see above"
  exit 1
fi
echo "build-sanitize: failed tests without a sanitizer report; running them once more"
if ctest --rerun-failed --output-on-failure -j "$JOBS"; then
  echo "build-sanitize: passed when run again (see the failures above)"
  exit 0
fi
bash "$ROOT/scripts/ctest-failures.sh" . || true
exit 1
