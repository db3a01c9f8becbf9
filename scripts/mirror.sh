#!/usr/bin/env bash
# Builds the library and the mirror example, and runs the particle demo in one process and a mirror of it in another.
#
#   scripts/mirror.sh [--particles N] [--frames N]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

require_packages "${LIBRARY_PACKAGES[@]}"
jobs=$(($(nproc) < 6 ? $(nproc) : 6))

cmake -S . -B build/demo/library -G Ninja -DCMAKE_BUILD_TYPE=Release -DVYR_BUILD_TESTS=OFF --log-level=WARNING
cmake --build build/demo/library -j"$jobs"
cmake --install build/demo/library --prefix build/demo/vyr >/dev/null

cmake -S examples/mirror -B build/demo/mirror -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$PWD/build/demo/vyr" --log-level=WARNING
cmake --build build/demo/mirror -j"$jobs"

# The descriptions are in the examples' folders, and the plug-ins in the build's.
export VYR_PLUGIN_PATH="$PWD/examples/mirror;$PWD/examples/particles;$PWD/build/demo/mirror/plugins"
build/demo/mirror/mirror-serve "$@" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
build/demo/mirror/mirror-watch
wait $server
