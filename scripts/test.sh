#!/usr/bin/env bash
# Installs what is missing, builds and runs the tests.
#
#   scripts/test.sh [release|asan|tsan] [ctest options, such as -L files]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

preset=release
if (($#)) && [[ $1 != -* ]]; then
    preset=$1
    shift
fi

# The package's test builds and runs the particle demo against an installation.
require_packages "${LIBRARY_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${EXAMPLE_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
cmake --preset "$preset" --log-level=WARNING
cmake --build --preset "$preset"
ctest --preset "$preset" --parallel "$(nproc)" "$@"
