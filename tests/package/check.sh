#!/usr/bin/env bash
# Installs a build, moves the installation, and uses it through CMake and through pkg-config.
#
#   check.sh <build folder> <library folder below the prefix>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
libdir=$2
unset "${!VYR_@}"

scratch=$(realpath "$(mktemp -d)")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

cmake --install "$build" --prefix "$scratch/installed" >/dev/null
mv installed moved
expected=("$scratch/moved/$libdir/vyr/plugins" @Root)

cmake -S "$here" -B with-cmake -G Ninja -DCMAKE_PREFIX_PATH="$scratch/moved"
cmake --build with-cmake
with-cmake/client "$scratch/with-cmake/plugins" | diff - <(printf '%s\n' "${expected[@]}" @body.mass)

read -ra flags <<<"$(PKG_CONFIG_PATH="moved/$libdir/pkgconfig" pkg-config --cflags --libs vyrCore)"
"$CXX" -std=c++20 "$here/Client.cpp" "${flags[@]}" -o with-pkg-config
LD_LIBRARY_PATH="moved/$libdir" ./with-pkg-config | diff - <(printf '%s\n' "${expected[@]}")
