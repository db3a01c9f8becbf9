#!/usr/bin/env bash
# Runs the mirror example's two processes on loopback: the watcher must see the server's particles and clock.
#
#   mirror.sh <mirror-serve> <mirror-watch>    with VYR_PLUGIN_PATH set
set -euo pipefail

# CTest's lock makes the users of port 3333 take turns within one run, but not across two runs on one machine. A port
# that another program listens on already (state 0A) is a reason to skip, which CTest knows by the code 77.
if grep -q '^ *[0-9]*: [0-9A-F]*:0D05 [0-9A-F]*:0000 0A' /proc/net/tcp /proc/net/tcp6 2>/dev/null; then
    echo "Another program listens on port 3333"
    exit 77
fi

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
