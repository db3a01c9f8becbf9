#!/usr/bin/env bash
# Runs the short program of the README and compares what it prints with what three balls dropped from 10 m at rest
# must do in steps of 0.1 s: v += g dt, then h += v dt, for g = -9.81 m/s².
#
#   hello.sh <program>
set -euo pipefail
diff <("$1") - <<'END'
0.1 s: 3 balls at 9.9019 m
0.2 s: 3 balls at 9.7057 m
0.3 s: 3 balls at 9.4114 m
END
