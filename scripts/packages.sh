# shellcheck shell=bash
# Sourced by the other scripts: which Debian packages the project needs, and how to get them.

LIBRARY_PACKAGES=(g++ cmake ninja-build pkg-config libboost-dev libopenthreads-dev libpystring-dev libtinyxml-dev
    zlib1g-dev libglew-dev libglu1-mesa-dev)
TEST_PACKAGES=(libgtest-dev libgmock-dev libeigen3-dev locales graphviz xvfb xauth libgl1-mesa-dri libglfw3-dev)
EXAMPLE_PACKAGES=(libglfw3-dev libpng-dev libgl1-mesa-dri xvfb xauth)
BENCH_PACKAGES=(libbenchmark-dev libtbb-dev libcereal-dev python3)
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)
TIDY_PACKAGES=(clang-tidy-14)
# What the presets release, asan and tsan configure: the library, its tests, the examples and the benchmarks.
BUILD_PACKAGES=("${LIBRARY_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${EXAMPLE_PACKAGES[@]}" "${BENCH_PACKAGES[@]}")

# Installs those of the named packages that are missing. Where there is no apt, it names them and carries on.
require_packages() {
    if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
        echo "This is not a Debian system. Make sure that its equivalents of these packages are installed: $*" >&2
        return 0
    fi

    local package missing=()
    for package in "$@"; do
        [[ $(dpkg-query --show --showformat='${db:Status-Status}' "$package" 2>/dev/null) == installed* ]] ||
            missing+=("$package")
    done
    ((${#missing[@]})) || return 0

    local as_root=()
    ((EUID == 0)) || as_root=(sudo)
    echo "Installing ${missing[*]}"
    if ! "${as_root[@]}" apt-get update -qq ||
        ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -qq --no-install-recommends "${missing[@]}"; then
        echo "Please install these packages and try again: ${missing[*]}" >&2
        return 1
    fi
}
