#!/usr/bin/env bash
# Installs a build, moves the installation, and uses it through CMake and through pkg-config. Then it builds the particle
# demo against it, as a project of its own, and runs a small scene on a virtual display.
#
#   check.sh <build folder> <library folder below the prefix>      with the compiler in CXX, c++ by default
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "$1")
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
"${CXX:-c++}" -std=c++20 "$here/Client.cpp" "${flags[@]}" -o with-pkg-config
LD_LIBRARY_PATH="moved/$libdir" ./with-pkg-config | diff - <(printf '%s\n' "${expected[@]}")

# No variable of the library's tells the demo where its files are: it knows its own, and the installation the rest.
cmake -S "$here/../../examples/particles" -B particles -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$scratch/moved"
cmake --build particles
"$here/../vyrGL/xvfb.sh" particles/particles --particles 2000 --frames 60 --threads 2 --picture picture.png | tee run.txt
grep -q "^2000 particles on 2 threads" run.txt
grep -q "frame 60 of 60, 1.00 s simulated" run.txt
grep -q "The last frame is in picture.png" run.txt
[[ $(head -c 8 picture.png | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]]
# The statistics report times the task that moves the particles and the one that draws them.
for task in integrate Render; do
    grep -A1 -x " *$task" run.txt | grep -q "Wall time"
done
