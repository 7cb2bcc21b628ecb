#!/usr/bin/env bash
# Writes cmake/VelmorTestCosts.cmake from the times CTest kept of a build
# folder's runs (Testing/Temporary/CTestCostData.txt): each test entry with
# its seconds, longest first, so that a fresh build folder (CI) starts the
# longest entries first too. Run it after a whole test run on a quiet
# machine, when entries were added or their times moved a lot:
#   scripts/test-costs.sh build
set -euo pipefail
cd "$(dirname "$0")/.."
DATA=${1:-build}/Testing/Temporary/CTestCostData.txt
[ -f "$DATA" ] || { echo "test-costs: no $DATA (run the tests first)" >&2; exit 1; }
{
  echo "# The seconds each CTest entry took in a measured run, as pairs of entry"
  echo "# and seconds (velmor_test_cost in Velmor.cmake); written by"
  echo "# scripts/test-costs.sh from a build folder's CTestCostData.txt."
  echo "set(VELMOR_TEST_COSTS"
  # Lines "name runs seconds" up to the "---" that starts the failed ones;
  # the run's own fixtures take no time worth ordering.
  awk '/^---/ { exit } NF == 3 && $1 !~ /^velmor_test_run_/ { printf "%s %d\n", $1, $3 + 0.5 }' "$DATA" |
    sort -k2,2nr -k1,1 | awk '{ printf "    %s %s\n", $1, $2 }'
  echo ")"
} > cmake/VelmorTestCosts.cmake
echo "test-costs: $(grep -c '^    ' cmake/VelmorTestCosts.cmake) entries written to cmake/VelmorTestCosts.cmake"
