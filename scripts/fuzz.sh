#!/usr/bin/env bash
# Installs what is missing, builds the fuzzers and runs them from their seeds, each in a process of its own.
#
#   scripts/fuzz.sh [description|archive|peer] [seconds, default 600]
#   scripts/fuzz.sh --replay      runs each seed once, as CI does
#
# Each target's working corpus, log and crash files go to build/fuzz/findings/<target>/; the seeds in fuzz/corpus stay
# as they are. A crash file is run again with build/fuzz/fuzz/fuzz_<target> <file>, and VYR_FUZZ_VERBOSE=1 shows what
# the library printed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

targets=(description archive peer)
seconds=600
replay=false
if (($#)) && [[ $1 == --replay ]]; then
    replay=true
    shift
elif (($#)) && [[ $1 != [0-9]* ]]; then
    targets=("$1")
    shift
fi
if (($#)); then
    seconds=$1
fi

require_packages "${LIBRARY_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
cmake --preset fuzz --log-level=WARNING
cmake --build --preset fuzz

build="$PWD/build/fuzz"
if $replay; then
    for target in "${targets[@]}"; do
        "$build/fuzz/fuzz_$target" -runs=0 "$PWD/fuzz/corpus/$target"/*
    done
    exit 0
fi

pids=()
for target in "${targets[@]}"; do
    findings="$build/findings/$target"
    mkdir -p "$findings/corpus"
    dictionary=()
    [[ ! -f fuzz/$target.dict ]] || dictionary=(-dict="$PWD/fuzz/$target.dict")
    echo "Fuzzing $target for $seconds s: $findings/log"
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
        "${dictionary[@]}" -artifact_prefix="$findings/" "$findings/corpus" "$PWD/fuzz/corpus/$target" >"$findings/log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
        echo "${targets[$i]} found a fault: see $build/findings/${targets[$i]}" >&2
        status=1
    fi
    tail -n 12 "$build/findings/${targets[$i]}/log" | grep -E '^(#|stat::|Done)' || true
done
exit $status
