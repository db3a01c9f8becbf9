#!/usr/bin/env bash
# Runs a program on a virtual display of its own, which the server picks so that parallel runs do not collide.
set -uo pipefail

folder=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$folder/display" 2>"$folder/log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$folder"' EXIT

for ((attempt = 0; attempt < 200; attempt++)); do
    [[ -s $folder/display ]] && break
    if ! kill -0 "$server" 2>/dev/null; then
        echo "Xvfb did not start:" >&2
        cat "$folder/log" >&2
        exit 1
    fi
    sleep 0.05
done
[[ -s $folder/display ]] || { echo "Xvfb did not report its display" >&2; exit 1; }

# Mesa's software rasteriser draws on the calling thread, which keeps its own threads out of the sanitizers' view.
DISPLAY=":$(head -n 1 "$folder/display")" LP_NUM_THREADS=0 "$@"
