# shellcheck shell=bash
# Sourced by the scripts that run an example: builds the library, installs it into the build tree, and builds the
# example against that installation, as another project would.
source "$(dirname "${BASH_SOURCE[0]}")/packages.sh"

# build_example NAME: the example's programs and plug-ins end up in build/demo/NAME.
build_example() {
    require_packages "${LIBRARY_PACKAGES[@]}" "${EXAMPLE_PACKAGES[@]}"
    local jobs=$(($(nproc) < 6 ? $(nproc) : 6))

    cmake -S . -B build/demo/library -G Ninja -DCMAKE_BUILD_TYPE=Release -DVYR_BUILD_TESTS=OFF --log-level=WARNING
    cmake --build build/demo/library -j"$jobs"
    cmake --install build/demo/library --prefix build/demo/vyr >/dev/null

    cmake -S "examples/$1" -B "build/demo/$1" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_PREFIX_PATH="$PWD/build/demo/vyr" --log-level=WARNING
    cmake --build "build/demo/$1" -j"$jobs"
}
