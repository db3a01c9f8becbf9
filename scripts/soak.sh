#!/usr/bin/env bash
# Long runs that look for what short ones miss.
#
#   scripts/soak.sh demo [ticks [particles [threads]]]   ticks the particle demo's scene while particles come and go,
#                                                        and fails if the memory it holds grows (100000 ticks of 2000
#                                                        particles on 4 threads by default)
#   scripts/soak.sh suite [runs [preset]]                runs the whole suite that often (20 times in release), and
#                                                        stops at the first run that fails; the logs go to
#                                                        build/soak/<preset>-<run>.log
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

what=${1:-demo}
(($#)) && shift
case $what in
demo)
    require_packages "${BUILD_PACKAGES[@]}"
    cmake --preset release --log-level=WARNING
    cmake --build --preset release --target demo_soak
    exec build/release/tests/demo_soak "$@"
    ;;
suite)
    runs=${1:-20}
    preset=${2:-release}
    require_packages "${BUILD_PACKAGES[@]}"
    cmake --preset "$preset" --log-level=WARNING
    cmake --build --preset "$preset"
    mkdir -p build/soak
    for run in $(seq "$runs"); do
        log=build/soak/$preset-$run.log
        if ! ctest --preset "$preset" --parallel "$(nproc)" >"$log" 2>&1; then
            echo "Run $run of $runs failed:"
            grep -E '^\s+[0-9]+ - ' "$log" || tail -20 "$log"
            exit 1
        fi
        echo "Run $run of $runs passed"
    done
    ;;
*)
    echo "Usage: scripts/soak.sh demo [ticks [particles [threads]]] | suite [runs [preset]]" >&2
    exit 2
    ;;
esac
