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

require_packages "${BUILD_PACKAGES[@]}"
cmake --preset "$preset" --log-level=WARNING
cmake --build --preset "$preset"
ctest --preset "$preset" --parallel "$(nproc)" "$@"
