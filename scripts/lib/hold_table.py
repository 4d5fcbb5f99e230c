#!/usr/bin/env python3
"""hold_table.py RESULTS BASELINE: the table of scripts/hold.

RESULTS holds window_bench's JSON output, baseline-N.json and this-N.json for each round N. For
every benchmark and figure, prints the median over the rounds of each binary, their ratio, and
the median of the rounds' own ratios (this ÷ baseline of the same round, run next to each other),
which a load that changes from round to round sways less.
"""
import collections
import json
import pathlib
import statistics
import sys

# The figures of each benchmark: (field in the JSON output, what it is).
FIGURES = [
    ("real_time", "time, ms (the command's, mean of its iterations)"),
    ("gui_cpu_ratio", "GUI thread's processor time ÷ a bulk load's in the same run"),
    ("longest_gap_ms", "longest stretch without event handling, ms"),
    ("longest_gap_cpu_ms", "the same in the GUI thread's processor time, ms"),
    ("peak_mb", "peak memory added, MB"),
]


def read(folder):
    """{(binary, benchmark, field): {round: value}}"""
    values = collections.defaultdict(dict)
    for path in sorted(pathlib.Path(folder).glob("*.json")):
        binary, round_number = path.stem.rsplit("-", 1)
        for benchmark in json.loads(path.read_text())["benchmarks"]:
            if benchmark.get("error_occurred"):
                sys.exit(f"{path}: {benchmark['name']}: {benchmark.get('error_message')}")
            for field, _ in FIGURES:
                if field in benchmark:
                    values[(binary, benchmark["name"], field)][round_number] = float(benchmark[field])
    return values


def main():
    folder, baseline = sys.argv[1], sys.argv[2]
    values = read(folder)
    names = sorted({name for (_, name, _) in values}, key=lambda name: name.lower())
    print(f"| benchmark | figure | {baseline} | this tree | this ÷ {baseline} | by rounds |")
    print("|---|---|---|---|---|---|")
    for name in names:
        for field, what in FIGURES:
            base = values.get(("baseline", name, field))
            this = values.get(("this", name, field))
            if not base or not this:
                continue
            b, t = statistics.median(base.values()), statistics.median(this.values())
            ratio = f"{t / b:.3f}" if b else "-"
            paired = [this[r] / base[r] for r in this if base.get(r)]
            by_rounds = f"{statistics.median(paired):.3f}" if paired else "-"
            print(f"| {name} | {what} | {b:.4g} | {t:.4g} | {ratio} | {by_rounds} |")
    rounds = len(next(iter(values.values()))) if values else 0
    print(f"\nMedians of {rounds} rounds; the binaries ran by turns.")


if __name__ == "__main__":
    main()
