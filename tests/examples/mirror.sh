#!/usr/bin/env bash
# Runs the mirror example's two processes on loopback: the watcher must see the server's particles and clock.
#
#   mirror.sh <mirror-serve> <mirror-watch>    with VYR_PLUGIN_PATH set
set -euo pipefail
output=$(mktemp -d)
trap 'kill $server 2>/dev/null || true; rm -rf "$output"' EXIT

"$1" --particles 2000 --frames 180 >"$output/serve" &
server=$!
for _ in $(seq 100); do
    grep -q "^Serving" "$output/serve" && break
    sleep 0.1
done
"$2" --seconds 20 | tee "$output/watch"
wait $server
grep -q "^t = .* s: 2000 particles, the first at" "$output/watch"
