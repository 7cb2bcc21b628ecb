#!/usr/bin/env bash
# Prints, from a build folder's last ctest log, the lines that say why tests
# failed: gtest's failed assertions and failed test names, sanitizer
# reports, crashes. A failed run's output is long and a log viewer often
# shows its end only; this puts the reasons there.
#   scripts/ctest-failures.sh BUILD_DIR
# Exit 0 when the log holds a sanitizer report, 1 when it holds none.
LOG="$1/Testing/Temporary/LastTest.log"
[ -f "$LOG" ] || { echo "ctest-failures: no $LOG"; exit 1; }
echo "---- why tests failed (from $LOG) ----"
grep -nE -A6 ': Failure$|ERROR: (Address|Leak|Thread|Memory)Sanitizer|runtime error:|Segmentation fault|double free|corrupted|free\(\): invalid|terminate called|Timeout' "$LOG" | head -150
grep -E '^\[  FAILED  \]' "$LOG" | sort -u | head -40
# Every run of a test that did not pass (a crash or abort leaves no
# assertion behind, only this).
awk '/^[0-9]+\/[0-9]+ Test: /{name=$3; passed=0} /^Test Passed\./{passed=1} /^"[^"]+" end time:/{if (!passed) print "did not pass: " name}' "$LOG"
echo "---- end ----"
grep -qE 'ERROR: (Address|Leak|Thread|Memory)Sanitizer|runtime error:' "$LOG"
