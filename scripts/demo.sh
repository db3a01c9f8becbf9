#!/usr/bin/env bash
# Builds the library and the particle demo, and runs it: a million particles for five simulated seconds on every core,
# drawn in a window. Without a display it draws on a virtual one. Either way the last frame is saved as a picture.
#
#   scripts/demo.sh [--particles N] [--frames N] [--threads N]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/examples.sh

# The library is installed into the build tree, and the demo finds it there as it would any installation.
build_example particles

# The descriptions are in the example's folder, and the plug-ins in the build's.
export VYR_PLUGIN_PATH="$PWD/examples/particles;$PWD/build/demo/particles/plugins"
demo=(build/demo/particles/particles --picture build/particles.png "$@")
if [[ -n ${DISPLAY:-} ]]; then
    exec "${demo[@]}"
fi
echo "There is no display, so the particles are drawn on a virtual one"
exec xvfb-run --auto-servernum --server-args="-screen 0 1280x720x24" "${demo[@]}"
