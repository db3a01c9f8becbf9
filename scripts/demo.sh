#!/usr/bin/env bash
# Builds the library and the particle demo, and runs it: a million particles for five simulated seconds on every core.
#
#   scripts/demo.sh [--particles N] [--frames N] [--threads N]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

require_packages "${LIBRARY_PACKAGES[@]}"
jobs=$(($(nproc) < 6 ? $(nproc) : 6))

# The library is installed into the build tree, and the demo finds it there as it would any installation.
cmake -S . -B build/demo/library -G Ninja -DCMAKE_BUILD_TYPE=Release -DVYR_BUILD_TESTS=OFF --log-level=WARNING
cmake --build build/demo/library -j"$jobs"
cmake --install build/demo/library --prefix build/demo/vyr >/dev/null

cmake -S examples/particles -B build/demo/particles -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$PWD/build/demo/vyr" --log-level=WARNING
cmake --build build/demo/particles -j"$jobs"

# The descriptions are in the example's folder, and the plug-ins in the build's.
export VYR_PLUGIN_PATH="$PWD/examples/particles;$PWD/build/demo/particles/plugins"
exec build/demo/particles/particles "$@"
