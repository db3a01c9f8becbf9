#!/usr/bin/env bash
# Builds the library and the mirror example, and runs the particle demo in one process and a mirror of it in another.
#
#   scripts/mirror.sh [--particles N] [--frames N]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/examples.sh

build_example mirror

# The descriptions are in the examples' folders, and the plug-ins in the build's.
export VYR_PLUGIN_PATH="$PWD/examples/mirror;$PWD/examples/particles;$PWD/build/demo/mirror/plugins"
build/demo/mirror/mirror-serve "$@" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
build/demo/mirror/mirror-watch
wait $server
