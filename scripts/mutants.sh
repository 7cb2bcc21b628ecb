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
#     -T SECONDS  time allowed for one test run (default 900; a run over
#                 the time counts as a caught fault)
#     -j JOBS     build jobs (default 3)
#     -B DIR      build folder of the runs (default build-mutants)
#     -L          only list the faults, build and run nothing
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
# The tests run with the environment ctest gives them; the staged program
# folder is $VELMOR_STAGE_DIR, or build/stage of the working tree. Start a
# PostgreSQL server first (VELMOR_TEST_PG) for the cases on that engine.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"

TARGET="" FILTER="" COUNT=0 LINES="" TIMEOUT=900 JOBS=3 DIR=build-mutants LIST=0
while getopts "t:f:n:l:T:j:B:Lh" opt; do
  case $opt in
    t) TARGET=$OPTARG ;;
    f) FILTER=$OPTARG ;;
    n) COUNT=$OPTARG ;;
    l) LINES=$OPTARG ;;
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

if __name__ == "__main__":
    mode = sys.argv[1]
    if mode == "list":
        path, first, last, count = sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
        all_faults = faults(path, first, last)
        if count and len(all_faults) > count:
            step = len(all_faults) / count
            all_faults = [all_faults[int(i * step)] for i in range(count)]
        for f in all_faults:
            print(json.dumps(f, ensure_ascii=False))
    elif mode == "apply":
        path, fault = sys.argv[2], json.loads(sys.argv[3])
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        lines[fault["line"] - 1] = fault["new"]
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))
    elif mode == "show":
        fault = json.loads(sys.argv[2])
        print("%d\t%s\t%s" % (fault["line"], fault["what"], fault["new"].strip()))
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

FIRST=1 LAST=1000000
if [ -n "$LINES" ]; then FIRST=${LINES%-*}; LAST=${LINES#*-}; fi

if [ "$LIST" = 1 ]; then
  for f in "$@"; do
    python3 "$WORK/mutate.py" list "$f" "$FIRST" "$LAST" "$COUNT" | while IFS= read -r fault; do
      IFS=$'\t' read -r line what new < <(python3 "$WORK/mutate.py" show "$fault")
      printf '%s:%s: %s: %s\n' "$f" "$line" "$what" "$new"
    done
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
run_tests() {
  local args=(--gtest_fail_fast --gtest_brief=1 --gtest_color=no)
  [ -n "$FILTER" ] && args+=("--gtest_filter=$FILTER")
  (cd "$BUILD" && timeout "$TIMEOUT" "$1" "${args[@]}") >"$WORK/run.log" 2>&1
}

TOTAL_SURVIVED=0
for f in "$@"; do
  rel=$(realpath --relative-to="$ROOT" "$f")
  target=${TARGET:-$(target_of "$rel")}
  [ -n "$target" ] || { echo "mutants.sh: no test executable for $rel; name one with -t" >&2; exit 2; }
  echo "== $rel: $target${FILTER:+ ($FILTER)}"
  # The tests must pass on the file as it is.
  if ! build "$target"; then tail -n 30 "$WORK/build.log" >&2; echo "mutants.sh: $target does not build" >&2; exit 1; fi
  exe=$(executable "$target")
  if ! run_tests "$exe"; then
    tail -n 30 "$WORK/run.log" >&2
    echo "mutants.sh: $target fails without a fault; mend that first" >&2
    exit 1
  fi
  python3 "$WORK/mutate.py" list "$MIRROR/$rel" "$FIRST" "$LAST" "$COUNT" >"$WORK/faults"
  cp "$MIRROR/$rel" "$WORK/original"
  planted=0 caught=0 broken=0 survived=0
  while IFS= read -r fault <&3; do
    planted=$((planted + 1))
    IFS=$'\t' read -r line what new < <(python3 "$WORK/mutate.py" show "$fault")
    CURRENT=$rel
    python3 "$WORK/mutate.py" apply "$MIRROR/$rel" "$fault"
    if ! build "$target"; then
      broken=$((broken + 1))
    elif run_tests "$exe"; then
      survived=$((survived + 1))
      printf '%s:%s: %s: %s\n' "$rel" "$line" "$what" "$new"
    else
      caught=$((caught + 1))
    fi
    restore
  done 3<"$WORK/faults"
  echo "== $rel: $planted faults, $caught caught, $survived survived, $broken did not compile"
  TOTAL_SURVIVED=$((TOTAL_SURVIVED + survived))
  # Leave the build of the file as it is, for the next run.
  build "$target" || true
done
echo "== $TOTAL_SURVIVED survived in all"
