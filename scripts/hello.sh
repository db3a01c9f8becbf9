#!/usr/bin/env bash
# Builds the library and the short example of the README, and runs it: three balls fall for three ticks of a clock.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/examples.sh

build_example hello

# The descriptions are in the example's folder, and the plug-in in the build's.
export VYR_PLUGIN_PATH="$PWD/examples/hello;$PWD/build/demo/hello/plugins"
exec build/demo/hello/hello
