#!/usr/bin/env bash
# Formats the C++ sources in place. With --check it changes nothing and fails if any file needs it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

# Each version of clang-format lays code out a little differently.
require_packages clang-format-14

mode=(-i)
[[ ${1:-} != --check ]] || mode=(--dry-run --Werror)
find . -path ./build -prune -o \( -name '*.h' -o -name '*.cpp' \) -print0 | xargs -0 clang-format-14 "${mode[@]}"
