#!/usr/bin/env bash
# Runs clang-tidy over the library's sources, and the headers that they include, with the checks of .clang-tidy.
# Fails on any finding. The compile commands come from a build folder, which is configured if need be.
#
#   scripts/tidy.sh [build folder, build/release by default]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

# Each version of clang-tidy has checks of its own, and finds different things.
require_packages "${TIDY_PACKAGES[@]}"

build=${1:-build/release}
if [[ ! -f $build/compile_commands.json ]]; then
    [[ $build == build/release ]] || { echo "$build has no compile_commands.json" >&2; exit 1; }
    require_packages "${BUILD_PACKAGES[@]}"
    cmake --preset release --log-level=WARNING
fi

# xargs fails when any of the runs does. Of what clang prints besides the findings, its counts are left out.
find src -name '*.cpp' -print0 |
    xargs -0 -P "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" -n 4 clang-tidy-14 -p "$build" --quiet \
        2> >(grep -v ' generated\.$' >&2)
