#!/usr/bin/env bash
# Plants small faults, one at a time, into the given source files and runs
# the test executable that covers them; prints each fault no test noticed
# (a "survivor") as file:line and the change.
#
#   scripts/mutants.sh [options] FILE...
#     -t TARGET   test executable (ninja target) to build and run; by default
#                 the one of tests/ named after the file's folder
#                 (src/dorvane/security/X.cpp -> dorvane_tests)
#     -f FILTER   --gtest_filter for the runs (default: every test)
#     -n COUNT    at most COUNT faults per file, spread over the file
#     -l A-B      only lines A to B of each file
#     -i LIST     only the faults of these numbers in the -L listing
#                 (with the same FILEs and -l), e.g. 7 or 3,9-12
#     -o TEXT     only the faults whose kind contains TEXT, e.g.
#                 "statement dropped", "'<' -> '<='", "SQL", "negated"
#     -T SECONDS  time allowed for one test run (default 900); a run over
#                 the time is stopped and its fault counted "unknown"
#     -j JOBS     build jobs, and test parts run at once (default 3)
#     -B DIR      build folder of the runs (default build-mutants)
#     -L          only list the faults, numbered, build and run nothing
#
# The kinds of faults: a condition negated (if/while), a "!" dropped, a
# comparison changed (== and !=, < and <=, > and >=), && and || swapped,
# + and - (* and /) swapped, true and false swapped, a whole number raised
# by one, a statement dropped (a call, an assignment, throw, break,
# continue). A fault that does not compile is counted, not run.
#
# Nothing in the working tree is changed: the tracked files are mirrored
# into DIR/src (only the files whose content differs are copied) and built
# there without unity at -O0 in DIR/build, so each fault recompiles one file
# and links one test executable, and the normal build folder is left alone.
# The mirrored file is put back after every fault and on any exit (trap).
# The test executable runs as CTest runs it: each of its CTest entries (the
# parts of an executable split with SHARDS) in that entry's working folder
# with that entry's environment, the parts side by side; the first part that
# fails stops the others. The staged program folder is $VELMOR_STAGE_DIR, or
# build/stage of the working tree. Start a PostgreSQL server first
# (VELMOR_TEST_PG) for the cases on that engine.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"

TARGET="" FILTER="" COUNT=0 LINES="" PICK="" KIND="" TIMEOUT=900 JOBS=3 DIR=build-mutants LIST=0
while getopts "t:f:n:l:i:o:T:j:B:Lh" opt; do
  case $opt in
    t) TARGET=$OPTARG ;;
    f) FILTER=$OPTARG ;;
    n) COUNT=$OPTARG ;;
    l) LINES=$OPTARG ;;
    i) PICK=$OPTARG ;;
    o) KIND=$OPTARG ;;
    T) TIMEOUT=$OPTARG ;;
    j) JOBS=$OPTARG ;;
    B) DIR=$OPTARG ;;
    L) LIST=1 ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || { echo "mutants.sh: no file given (-h for help)" >&2; exit 2; }
for f in "$@"; do
  [ -f "$f" ] || { echo "mutants.sh: no such file: $f" >&2; exit 2; }
done
[[ $PICK =~ ^([0-9]+(-[0-9]+)?)?(,[0-9]+(-[0-9]+)?)*$ ]] || { echo "mutants.sh: -i takes numbers and ranges, e.g. 3,9-12" >&2; exit 2; }
case $DIR in /*) ;; *) DIR=$ROOT/$DIR ;; esac
MIRROR=$DIR/src BUILD=$DIR/build
WORK=$(mktemp -d)

# ---- the faults of a file (python: one JSON object per fault) ----------------
cat >"$WORK/mutate.py" <<'PY'
import json, re, sys

def masked(lines):
    """Each line with the insides of literals and comments blanked out, and
    the kind of each character: c code, s inside a literal, k comment."""
    out, kinds, in_block = [], [], False
    for line in lines:
        m, k, i, n = [], [], 0, len(line)
        while i < n:
            c = line[i]
            if in_block:
                step = 2 if line.startswith("*/", i) else 1
                in_block = step == 1
                m.append(" " * step); k.append("k" * step); i += step
            elif line.startswith("//", i):
                m.append(" " * (n - i)); k.append("k" * (n - i)); break
            elif line.startswith("/*", i):
                in_block = True; m.append("  "); k.append("kk"); i += 2
            elif c in "\"'":
                j = i + 1
                while j < n and line[j] != c:
                    j += 2 if line[j] == "\\" else 1
                inner = min(j, n) - i - 1
                m.append(c + " " * inner + (c if j < n else "")); k.append("c" + "s" * inner + ("c" if j < n else "")); i = j + 1
            else:
                m.append(c); k.append("c"); i += 1
        out.append("".join(m)[:n].ljust(n)); kinds.append("".join(k)[:n].ljust(n, "c"))
    return out, kinds

def close_paren(text, open_at):
    depth = 0
    for k in range(open_at, len(text)):
        if text[k] == "(": depth += 1
        elif text[k] == ")":
            depth -= 1
            if depth == 0: return k
    return -1

SWAP = {"==": "!=", "!=": "==", "<": "<=", "<=": "<", ">": ">=", ">=": ">", "&&": "||", "||": "&&",
        "+": "-", "-": "+", "*": "/", "/": "*"}
OPERATOR = re.compile(r"(?<= )(==|!=|<=|>=|<|>|&&|\|\||\+|-|\*|/)(?= )")
BOOLEAN = re.compile(r"\b(true|false)\b")
NUMBER = re.compile(r"(?<![\w.])(\d+)(?![\w.'])")
NOT = re.compile(r"(?<=[(\s])!(?=[\w(])")
CONDITION = re.compile(r"\b(if|while)\s*\(")
# SQL the code writes: conditions inside its literals.
SQL_SWAP = {" AND ": " OR ", " OR ": " AND ", " <> ": " = ", " = ": " <> ", " <= ": " < ", " >= ": " > ",
            " < ": " <= ", " > ": " >= ", " NOT ": " "}
SQL = re.compile(r" (AND|OR|NOT|<>|=|<=|>=|<|>) ")
KEYWORD = re.compile(r"^\s*(for|if|while|switch|return|else|do|case|default)\b")
STATEMENT = re.compile(
    r"^\s*(?:[A-Za-z_][\w:]*(?:(?:\.|->)[A-Za-z_]\w*)*\s*(?:<[^;]*>)?\s*\(.*\)"
    r"|throw\b.*|[A-Za-z_][\w.\->\[\]]*\s*(?:=|\+=|-=|\|=|&=)\s*[^=].*"
    r"|\+\+[\w.\->]+|--[\w.\->]+|[\w.\->]+\+\+|[\w.\->]+--|continue|break)\s*;\s*$")

def faults(path, first, last):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    mask, kinds = masked(lines)
    found = []
    def add(no, new, what):
        if new != lines[no]:
            found.append({"line": no + 1, "new": new, "what": what})
    prev_end = ";"
    for no, (line, m, kind) in enumerate(zip(lines, mask, kinds)):
        stripped = m.strip()
        starts_statement = prev_end in ";{}:" or prev_end == ""
        if stripped:
            prev_end = stripped[-1]
        if not (first <= no + 1 <= last) or not stripped or stripped.startswith("#"):
            continue
        if "static_assert" in m or stripped.startswith("case ") or "operator" in m:
            continue
        for mt in CONDITION.finditer(m):
            open_at = mt.end() - 1
            close = close_paren(m, open_at)
            if close > 0:
                add(no, line[:open_at + 1] + "!(" + line[open_at + 1:close] + ")" + line[close:],
                    "%s condition negated" % mt.group(1))
        for mt in NOT.finditer(m):
            add(no, line[:mt.start()] + line[mt.end():], "'!' dropped")
        for mt in OPERATOR.finditer(m):
            op = mt.group(1)
            add(no, line[:mt.start()] + SWAP[op] + line[mt.end():], "'%s' -> '%s'" % (op, SWAP[op]))
        for mt in BOOLEAN.finditer(m):
            other = "false" if mt.group(1) == "true" else "true"
            add(no, line[:mt.start()] + other + line[mt.end():], "'%s' -> '%s'" % (mt.group(1), other))
        for mt in NUMBER.finditer(m):
            n = int(mt.group(1))
            add(no, line[:mt.start()] + str(n + 1) + line[mt.end():], "'%d' -> '%d'" % (n, n + 1))
        for mt in SQL.finditer(line):
            if kind[mt.start():mt.end()] == "s" * (mt.end() - mt.start()):
                add(no, line[:mt.start()] + SQL_SWAP[mt.group(0)] + line[mt.end():],
                    "SQL '%s' -> '%s'" % (mt.group(0).strip(), SQL_SWAP[mt.group(0)].strip()))
        if starts_statement and STATEMENT.match(m) and not KEYWORD.match(m):
            add(no, line[:len(line) - len(line.lstrip())] + ";", "statement dropped")
    return found

def picked(text):
    """The numbers of a list such as "3,9-12"; None for an empty one."""
    if not text:
        return None
    numbers = set()
    for part in text.split(","):
        a, _, b = part.partition("-")
        numbers.update(range(int(a), int(b or a) + 1))
    return numbers

if __name__ == "__main__":
    mode = sys.argv[1]
    if mode == "list":
        # Every file's faults in the lines asked for, numbered through all the
        # files in order (the numbers -i takes); then -i, -o and -n choose.
        # One file of JSON lines per FILE: OUT.0, OUT.1, ...
        out, first, last, count, pick, kind = sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), sys.argv[6], sys.argv[7]
        numbers, number = picked(pick), 0
        for k, path in enumerate(sys.argv[8:]):
            chosen = []
            for f in faults(path, first, last):
                number += 1
                f["index"] = number
                if (numbers is None or number in numbers) and kind in f["what"]:
                    chosen.append(f)
            if count and len(chosen) > count:
                step = len(chosen) / count
                chosen = [chosen[int(i * step)] for i in range(count)]
            with open("%s.%d" % (out, k), "w", encoding="utf-8") as o:
                for f in chosen:
                    o.write(json.dumps(f, ensure_ascii=False) + "\n")
    elif mode == "apply":
        path, fault = sys.argv[2], json.loads(sys.argv[3])
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        lines[fault["line"] - 1] = fault["new"]
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))
    elif mode == "show":
        fault = json.loads(sys.argv[2])
        print("%d\t%d\t%s\t%s" % (fault["index"], fault["line"], fault["what"], fault["new"].strip()))
PY

# ---- the test executable of a file ---------------------------------------------
target_of() {
  local rel=${1#src/} dir parts
  dir=$(dirname "$rel")
  while [ "$dir" != "." ]; do
    for parts in "$dir" "${dir//\//_}"; do
      if [ -f "tests/$parts/CMakeLists.txt" ]; then
        sed -n 's/^velmor_test(\([A-Za-z0-9_]*\).*/\1/p' "tests/$parts/CMakeLists.txt" | head -n 1
        return
      fi
    done
    dir=$(dirname "$dir")
  done
}

# ---- the test runs as CTest makes them (python) ----------------------------------
cat >"$WORK/runtests.py" <<'PY'
"""Runs a test executable as CTest runs it: every CTest entry of it (one,
or one per part of an executable split with SHARDS), each in its working
folder with its environment, at most JOBS at once. Exit 0: every part
passed; 1: a part failed (the others are stopped); 3: a part ran over the
time and none failed; 2: CTest knows no entry of the executable."""
import json, os, signal, subprocess, sys, time

build, target, exe, filt, timeout, jobs, log = sys.argv[1:8]
exe, timeout, jobs = os.path.abspath(exe), float(timeout), max(1, int(jobs))
# Exit 1 is a part that failed: a fault of this runner itself must not
# count as one.
sys.excepthook = lambda kind, value, trace: (print("runtests: %s: %s" % (kind.__name__, value), file=sys.stderr), os._exit(2))
listing = json.loads(subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, check=True,
                                    capture_output=True, text=True).stdout)
entries = []
for t in listing.get("tests", []):
    name = t.get("name", "")
    if name != target and not (name.startswith(target + "_") and name[len(target) + 1:].isdigit()):
        continue
    props = {p["name"]: p["value"] for p in t.get("properties", [])}
    command = t.get("command") or [exe, "--gtest_color=no"]
    env = dict(os.environ)
    for pair in props.get("ENVIRONMENT", []):
        key, _, value = pair.partition("=")
        env[key] = value
    # The stage and sources of this run, whatever the build folder's are.
    for key in ("VELMOR_STAGE_DIR", "VELMOR_SOURCE_DIR"):
        if key in os.environ:
            env[key] = os.environ[key]
    args = [exe] + command[1:] + ["--gtest_fail_fast", "--gtest_brief=1"]
    if filt:
        args.append("--gtest_filter=" + filt)
    entries.append((name, args, props.get("WORKING_DIRECTORY", build), env))
if not entries:
    print("CTest has no entry of %s in %s" % (target, build), file=sys.stderr)
    sys.exit(2)

waiting, running, outcome = list(entries), [], 0
# The parts run in sessions of their own (so that a stop takes their
# children too): an interrupt of this script stops them here.
signal.signal(signal.SIGTERM, lambda *_: sys.exit(130))


def stop(proc):
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()


with open(log, "w") as out:
    try:
        while (waiting or running) and outcome != 1:
            while waiting and len(running) < jobs:
                name, args, cwd, env = waiting.pop(0)
                o = open(os.path.join(os.path.dirname(log), "part-" + name + ".log"), "w+")
                proc = subprocess.Popen(args, cwd=cwd, env=env, stdout=o, stderr=subprocess.STDOUT, start_new_session=True)
                running.append((name, proc, o, time.monotonic()))
            time.sleep(0.2)
            for entry in list(running):
                name, proc, o, started = entry
                code = proc.poll()
                if code is None and time.monotonic() - started > timeout:
                    stop(proc)
                    code = "late"
                if code is None:
                    continue
                running.remove(entry)
                o.seek(0)
                if code == "late":
                    out.write("== %s: over %g s, stopped\n" % (name, timeout))
                    outcome = 3
                elif code != 0:
                    out.write("== %s: exit %s\n%s" % (name, code, o.read()))
                    outcome = 1
                o.close()
    finally:
        for name, proc, o, _ in running:
            stop(proc)
            o.close()
sys.exit(outcome)
PY

FIRST=1 LAST=1000000
if [ -n "$LINES" ]; then FIRST=${LINES%-*}; LAST=${LINES#*-}; fi

# The faults of every file, numbered in one listing: $WORK/faults.K for the
# K-th file.
list_faults() { python3 "$WORK/mutate.py" list "$WORK/faults" "$FIRST" "$LAST" "$COUNT" "$PICK" "$KIND" "$@"; }

if [ "$LIST" = 1 ]; then
  list_faults "$@"
  k=0
  for f in "$@"; do
    while IFS= read -r fault; do
      IFS=$'\t' read -r index line what new < <(python3 "$WORK/mutate.py" show "$fault")
      printf '%4s  %s:%s: %s: %s\n' "$index" "$f" "$line" "$what" "$new"
    done <"$WORK/faults.$k"
    k=$((k + 1))
  done
  rm -rf "$WORK"
  exit 0
fi

# ---- the mirror and its build ----------------------------------------------------
CURRENT="" # the mirrored file under a fault, put back by restore
restore() {
  if [ -n "$CURRENT" ] && [ -f "$WORK/original" ]; then cp "$WORK/original" "$MIRROR/$CURRENT"; fi
  CURRENT=""
}
trap 'restore; rm -rf "$WORK"' EXIT
trap 'exit 130' INT TERM

mkdir -p "$MIRROR" "$BUILD"
git ls-files -z --cached --others --exclude-standard | python3 -c '
import os, shutil, sys
mirror = sys.argv[1]
for name in sys.stdin.buffer.read().decode().split("\0"):
    if not name or not os.path.isfile(name): continue
    dest = os.path.join(mirror, name)
    try:
        with open(name, "rb") as a, open(dest, "rb") as b:
            if a.read() == b.read(): continue
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(dest) or ".", exist_ok=True)
    shutil.copy(name, dest)
' "$MIRROR"

export CCACHE_BASEDIR=$MIRROR CCACHE_NOHASHDIR=1
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$MIRROR" -B "$BUILD" -G Ninja -DVELMOR_UNITY=OFF -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 >"$WORK/configure.log" 2>&1 ||
    { cat "$WORK/configure.log" >&2; exit 1; }
fi
export QT_QPA_PLATFORM=offscreen VELMOR_SOURCE_DIR=$MIRROR
export VELMOR_STAGE_DIR=${VELMOR_STAGE_DIR:-$ROOT/build/stage}

build() { nice cmake --build "$BUILD" -j "$JOBS" --target "$1" >"$WORK/build.log" 2>&1; }
executable() { find "$BUILD/tests" -type f -name "$1" -perm -u+x | head -n 1; }
# 0 passed, 1 failed, 3 over the time (see runtests.py).
run_tests() {
  local code=0
  python3 "$WORK/runtests.py" "$BUILD" "$1" "$2" "$FILTER" "$TIMEOUT" "$JOBS" "$WORK/run.log" 2>"$WORK/run.err" || code=$?
  if [ "$code" = 2 ]; then cat "$WORK/run.err" >&2; exit 1; fi
  return "$code"
}

RELS=()
for f in "$@"; do RELS+=("$(realpath --relative-to="$ROOT" "$f")"); done
MIRRORED=()
for rel in "${RELS[@]}"; do MIRRORED+=("$MIRROR/$rel"); done
list_faults "${MIRRORED[@]}"

TOTAL_SURVIVED=0 TOTAL_UNKNOWN=0 k=-1
for rel in "${RELS[@]}"; do
  k=$((k + 1))
  target=${TARGET:-$(target_of "$rel")}
  [ -n "$target" ] || { echo "mutants.sh: no test executable for $rel; name one with -t" >&2; exit 2; }
  echo "== $rel: $target${FILTER:+ ($FILTER)}"
  if [ ! -s "$WORK/faults.$k" ]; then echo "== $rel: no fault chosen"; continue; fi
  # The tests must pass on the file as it is.
  if ! build "$target"; then tail -n 30 "$WORK/build.log" >&2; echo "mutants.sh: $target does not build" >&2; exit 1; fi
  exe=$(executable "$target")
  code=0
  run_tests "$target" "$exe" || code=$?
  if [ "$code" != 0 ]; then
    tail -n 30 "$WORK/run.log" >&2
    if [ "$code" = 3 ]; then echo "mutants.sh: $target takes longer than $TIMEOUT s without a fault; narrow -f or raise -T" >&2
    else echo "mutants.sh: $target fails without a fault; mend that first" >&2; fi
    exit 1
  fi
  cp "$MIRROR/$rel" "$WORK/original"
  planted=0 caught=0 broken=0 survived=0 unknown=0
  while IFS= read -r fault <&3; do
    planted=$((planted + 1))
    IFS=$'\t' read -r index line what new < <(python3 "$WORK/mutate.py" show "$fault")
    CURRENT=$rel
    python3 "$WORK/mutate.py" apply "$MIRROR/$rel" "$fault"
    if ! build "$target"; then
      broken=$((broken + 1))
    else
      code=0
      run_tests "$target" "$exe" || code=$?
      case $code in
        0) survived=$((survived + 1))
           printf '%s:%s: %s: %s  [%s]\n' "$rel" "$line" "$what" "$new" "$index" ;;
        3) unknown=$((unknown + 1))
           printf '%s:%s: %s: %s  [%s] unknown: over %s s\n' "$rel" "$line" "$what" "$new" "$index" "$TIMEOUT" ;;
        *) caught=$((caught + 1)) ;;
      esac
    fi
    restore
  done 3<"$WORK/faults.$k"
  echo "== $rel: $planted faults, $caught caught, $survived survived, $unknown unknown (over the time), $broken did not compile"
  TOTAL_SURVIVED=$((TOTAL_SURVIVED + survived))
  TOTAL_UNKNOWN=$((TOTAL_UNKNOWN + unknown))
  # Leave the build of the file as it is, for the next run.
  build "$target" || true
done
echo "== $TOTAL_SURVIVED survived, $TOTAL_UNKNOWN unknown in all"
