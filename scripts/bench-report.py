#!/usr/bin/env python3
"""Runs benchmark programs N times at full size and reports each ratio.

Called by scripts/bench-report.sh, which builds the programs and starts a
throwaway PostgreSQL server. For every ratio it prints the median, minimum
and maximum of the runs, the 1-minute load average around those runs, the
goal, and a mark: "ok" (met with at least 15 % to spare), "tight" (met, with
less than 15 % to spare), "MISS" (not met) or "-" (reported only).
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

MARGIN = 0.15
NUM = r"(-?[0-9]+(?:\.[0-9]+)?)"


def load1():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def read_goals(path):
    goals = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = [p.strip() for p in line.split("|")]
            if len(parts) != 4:
                sys.exit(f"{path}: bad line: {line}")
            goals.setdefault(parts[0], []).append({"what": parts[1], "source": parts[2], "goal": parse_goal(parts[3])})
    return goals


def parse_goal(text):
    """A goal as (operator, value), or None when the ratio is only reported.
    Reads "<= 2", "< 1", ">= 0.5", "<= ~2", "within 3x", "1.5 or less"."""
    text = text.strip()
    m = re.match(r"(<=|<|>=|>)\s*~?\s*" + NUM, text)
    if m:
        return (m.group(1), float(m.group(2)))
    m = re.match(r"within\s*" + NUM, text)
    if m:
        return ("<=", float(m.group(1)))
    m = re.match(NUM + r"\s*or less", text)
    if m:
        return ("<=", float(m.group(1)))
    m = re.match(NUM + r"\s*or more", text)
    if m:
        return (">=", float(m.group(1)))
    return None


def bench_key(run_name):
    """A benchmark's name without the attributes Google Benchmark appends
    (iterations:3, repeats:3, real_time, ...)."""
    parts = run_name.split("/")
    keep = [parts[0]] + [p for p in parts[1:] if ":" not in p and not p.endswith("_time")]
    return "/".join(keep)


def counters_of(json_path):
    """({benchmark: {counter: value}}, [errors]): the median row of
    repetitions when there is one, else the median of the rows; and the
    benchmarks that stopped with an error (the program still exits 0)."""
    try:
        with open(json_path, encoding="utf-8") as f:
            data = json.load(f)
    except (OSError, ValueError):
        return {}, []
    rows, medians, errors = {}, {}, []
    for b in data.get("benchmarks", []):
        key = bench_key(b.get("run_name", b.get("name", "")))
        if b.get("error_occurred"):
            errors.append(f"{key}: {b.get('error_message', '')}")
            continue
        values = {k: v for k, v in b.items() if isinstance(v, (int, float)) and not isinstance(v, bool)}
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[key] = values
        else:
            rows.setdefault(key, []).append(values)
    out = {}
    for key, rs in rows.items():
        out[key] = {k: statistics.median([r[k] for r in rs if k in r]) for k in rs[0]}
    out.update(medians)
    return out, sorted(set(errors))


def find_counter(counters, name, counter):
    for key, values in counters.items():
        if key == name or key.endswith("::" + name):
            return values.get(counter)
    return None


PRINTED = re.compile(r"^(.*?)" + NUM + r"\s*\(goal\s*([^;)]*)")


def printed_ratios(output):
    """Ratios a program prints as "... 1.23 (goal <= 2)": {what: (value, goal)}."""
    found = {}
    for line in output.splitlines():
        m = PRINTED.match(line)
        if not m:
            continue
        what = re.sub(r"[0-9]+(\.[0-9]+)?", "#", m.group(1))
        what = re.sub(r"\s+", " ", what).strip(" =:")
        # Words after the goal ("(goal <= 2 on the tree)") tell lines of
        # the same ratio apart.
        words = re.match(r"(?:<=|<|>=|>)\s*~?\s*" + NUM + r"\s*x?\s*(.*)$", m.group(3).strip())
        if words and words.group(2).strip():
            what += f" ({words.group(2).strip()})"
        if len(what) > 60:
            what = "…" + what[-59:]
        found[what] = (float(m.group(2)), parse_goal(m.group(3)))
    return found


def run_once(program, timeout):
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as f:
        json_path = f.name
    before = load1()
    try:
        p = subprocess.run([program, f"--benchmark_out={json_path}", "--benchmark_out_format=json"],
                           capture_output=True, text=True, timeout=timeout)
        # Without the console reporter's colours.
        output, rc = re.sub(r"\x1b\[[0-9;]*m", "", p.stdout + p.stderr), p.returncode
    except subprocess.TimeoutExpired:
        output, rc = "", "timeout"
    after = load1()
    counters, errors = counters_of(json_path)
    os.unlink(json_path)
    return output, rc, counters, errors, (before, after)


def met(goal, value):
    op, g = goal
    return {"<=": value <= g, "<": value < g, ">=": value >= g, ">": value > g}[op]


def spare(goal, value):
    """Met with at least MARGIN to spare."""
    op, g = goal
    return value <= g * (1 - MARGIN) if op in ("<=", "<") else value >= g * (1 + MARGIN)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("-n", type=int, default=5)
    ap.add_argument("--goals", required=True)
    ap.add_argument("--timeout", type=int, default=3600)
    ap.add_argument("programs", nargs="+")
    a = ap.parse_args()
    goals = read_goals(a.goals)
    ncpu = os.cpu_count()
    print(f"{a.n} runs of each program, {ncpu} processors; load = 1-minute load average before/after the runs")
    print(f"marks: ok = goal met with >= {MARGIN:.0%} to spare in the median; tight = met with less; "
          "MISS = not met; - = reported only\n")
    print(f"{'program':<20} {'ratio':<46} {'median':>7} {'min':>7} {'max':>7}  {'goal':<8} {'mark':<5} load")
    summary = {"ok": 0, "tight": 0, "MISS": 0, "-": 0, "failed": 0}
    for program in a.programs:
        name = os.path.basename(program)
        values, goal_of, loads, failures = {}, {}, [], []
        for i in range(a.n):
            output, rc, counters, errors, load = run_once(program, a.timeout)
            loads.extend(load)
            if rc != 0:
                failures.append(f"run {i + 1}: exit {rc}: " + " | ".join(output.strip().splitlines()[-3:]))
                continue
            failures.extend(f"run {i + 1}: {e}" for e in errors)
            for what, (value, goal) in printed_ratios(output).items():
                values.setdefault(what, []).append(value)
                goal_of.setdefault(what, goal)
            for entry in goals.get(name, []):
                src, value = entry["source"], None
                if src.startswith("out:"):
                    m = re.search(src[4:], output)
                    value = float(m.group(1)) if m else None
                else:
                    bench, _, counter = src.rpartition(":")
                    value = find_counter(counters, bench, counter)
                goal_of[entry["what"]] = entry["goal"]
                if value is not None:
                    values.setdefault(entry["what"], []).append(value)
        load_text = f"{min(loads):.1f}–{max(loads):.1f}" if loads else "?"
        for f in failures:
            print(f"{name:<20} FAILED {f}")
            summary["failed"] += 1
        for what in goal_of:
            vs = values.get(what, [])
            goal = goal_of[what]
            goal_text = "-" if goal is None else f"{goal[0]} {goal[1]:g}"
            if not vs:
                print(f"{name:<20} {what:<46} {'(not printed)':>23}  {goal_text:<8} {'MISS' if goal else '-':<5} {load_text}")
                summary["MISS" if goal else "-"] += 1
                continue
            med = statistics.median(vs)
            mark = "-" if goal is None else ("ok" if spare(goal, med) else "tight" if met(goal, med) else "MISS")
            summary[mark] += 1
            print(f"{name:<20} {what:<46} {med:7.2f} {min(vs):7.2f} {max(vs):7.2f}  {goal_text:<8} {mark:<5} {load_text}"
                  + ("" if len(vs) == a.n else f"  ({len(vs)} of {a.n} runs)"))
        sys.stdout.flush()
    print("\n" + ", ".join(f"{k} {v}" for k, v in summary.items()))
    return 1 if summary["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
