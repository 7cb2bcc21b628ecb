#!/usr/bin/env bash
# Runs CI as the submitting machine would, before a stop: a fresh clone of a
# branch (main unless told) in a scratch folder, an empty compiler cache, two
# processors (taskset: nproc then says 2), CI=true and no input; then
# `.ci/run` whole, with each step's time and the machine's load.
#   scripts/ci-rehearsal.sh                 main of this repository
#   scripts/ci-rehearsal.sh wt/mine         another branch (or commit)
#   VELMOR_REHEARSAL_CPUS=0-7 scripts/ci-rehearsal.sh   other processors
#   VELMOR_REHEARSAL_KEEP=1 ...             keep the scratch folder
#   VELMOR_REHEARSAL_NICE=-10 ...           its priority (as root), so that on
#                                           a busy machine the two processors
#                                           are mostly its own (the nice value
#                                           and, where the kernel groups
#                                           processes by session, the groups'
#                                           of every session the run starts)
# The log goes to the scratch folder and is kept (its path is printed at the
# end); so is the summary of the steps. Exit status: that of `.ci/run`.
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=$PWD
REF=${1:-main}
CPUS=${VELMOR_REHEARSAL_CPUS:-0,1}
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/velmor-rehearsal.XXXXXX")
LOG=$SCRATCH/ci.log

load() { cut -d' ' -f1-3 /proc/loadavg; }

git clone --quiet --no-hardlinks "$SRC" "$SCRATCH/velmor"
git -C "$SCRATCH/velmor" checkout --quiet --detach "$(git -C "$SRC" rev-parse --verify "$REF^{commit}")"
echo "rehearsal: $REF ($(git -C "$SCRATCH/velmor" rev-parse --short HEAD)) in $SCRATCH/velmor, processors $CPUS, load $(load)"

# An empty compiler cache of its own, as on a machine that never built
# Velmor; the base folder is the clone, as the scripts set it.
mkdir -p "$SCRATCH/ccache"
export CCACHE_DIR=$SCRATCH/ccache CCACHE_MAXSIZE=20G
export CI=true
unset VELMOR_TEST_PG VELMOR_JOBS

export VELMOR_REHEARSAL=$SCRATCH
start=$SECONDS
rc=0
# The processor time of the whole run, beside its wall time: on a machine
# that others use too, the wall time says little alone.
(cd "$SCRATCH/velmor" &&
   exec nice -n "${VELMOR_REHEARSAL_NICE:-0}" taskset -c "$CPUS" setsid \
     /usr/bin/time -f 'rehearsal: processor time %U s user, %S s system; %e s wall' bash .ci/run </dev/null) >"$LOG" 2>&1 &
pid=$!
if [ -n "${VELMOR_REHEARSAL_NICE:-}" ] && [ -w /proc/self/autogroup ]; then
  # The scheduler shares the processors between sessions first and by nice
  # value only within one; .ci/run starts sessions of its own (setsid), and
  # the PostgreSQL server runs in one of its own, so each of them is given
  # the priority as it comes (found by this variable in its environment).
  (while kill -0 $pid 2>/dev/null; do
     for d in /proc/[0-9]*; do
       if grep -qzx "VELMOR_REHEARSAL=$SCRATCH" "$d/environ" 2>/dev/null; then
         echo "$VELMOR_REHEARSAL_NICE" >"$d/autogroup" 2>/dev/null || true
       fi
     done
     sleep 5
   done) &
fi
# The log grows in the background; its step lines are shown as they come.
tail -n +1 -F --pid=$pid "$LOG" 2>/dev/null | grep --line-buffered -E '^(ci: |test\.sh: |build-sanitize: |build-nounity: |benchmark smoke run: |rehearsal: |[0-9]+% tests passed)' || true
wait $pid || rc=$?
total=$((SECONDS - start))

{
  echo "rehearsal summary: $REF ($(git -C "$SCRATCH/velmor" rev-parse --short HEAD)), processors $CPUS"
  grep -E '^(ci: |test\.sh: |build-sanitize: |rehearsal: |Total Test time)' "$LOG" || true
  echo "all of .ci/run: $total s, exit $rc, load at the end $(load)"
} | tee "$SCRATCH/summary.txt"
echo "log: $LOG"

if [ -z "${VELMOR_REHEARSAL_KEEP:-}" ]; then
  # The clone and the cache go; the log and the summary stay.
  rm -rf "$SCRATCH/velmor" "$SCRATCH/ccache"
fi
exit "$rc"
