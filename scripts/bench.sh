#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs the benchmarks, each comparison ours beside its rival.
# It prints the medians of several runs and ends with one line a comparison: its name, the ratio of our median time
# over the rival's, and the ratio that we aim to stay under.
#
#   scripts/bench.sh [filter]     the filter is a regular expression on the names, such as 'step|graph'
#
# Set VYR_BENCH_REPETITIONS to change how often each benchmark is run (10).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

require_packages "${LIBRARY_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
cmake --preset release --log-level=WARNING
cmake --build --preset release --target vyr_benchmarks

results=build/release/benchmarks/results.json
build/release/benchmarks/vyr_benchmarks --benchmark_filter="${1:-.}" \
    --benchmark_repetitions="${VYR_BENCH_REPETITIONS:-10}" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$results" --benchmark_out_format=json

python3 - "$results" benchmarks/targets.txt <<'PYTHON'
import json
import sys

SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}

# The median of each side of each comparison, in seconds. A name is NAME/ours or NAME/rival, perhaps with more after.
medians = {}
for run in json.load(open(sys.argv[1]))["benchmarks"]:
    if run.get("aggregate_name") != "median":
        continue
    name, side = run["run_name"].split("/")[:2]
    medians.setdefault(name, {})[side] = run["real_time"] * SECONDS[run["time_unit"]]

targets = [line.split() for line in open(sys.argv[2]) if line.strip()]
compared = [(name, target) for name, target in targets if {"ours", "rival"} <= medians.get(name, {}).keys()]

def milliseconds(seconds):
    return f"{seconds * 1e3:.4g} ms"

print(f"\n{'name':<16}{'ours':>14}{'rival':>14}{'ratio':>8}{'target':>8}")
for name, target in compared:
    ours, rival = medians[name]["ours"], medians[name]["rival"]
    mark = "" if ours / rival <= float(target) else "  missed"
    print(f"{name:<16}{milliseconds(ours):>14}{milliseconds(rival):>14}{ours / rival:>8.2f}{target:>8}{mark}")
print()
for name, target in compared:
    print(f"{name} {medians[name]['ours'] / medians[name]['rival']:.2f} {target}")
PYTHON
