#!/usr/bin/env bash
# Builds and tests everything: the host build (build/host, native unit
# tests) and the Windows build (build/win: the shipped 32-bit programs, their
# tests under Wine). Exits non-zero when any build or test fails.
set -uo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"
bash scripts/setup.sh || exit 1
jobs=$(nproc)
status=0

# build_and_test NAME FOLDER [CMAKE OPTIONS...]
build_and_test() {
    local name=$1 dir=$2
    shift 2
    echo "=== $name: configure and build ($dir)"
    if ! cmake -S . -B "$dir" "$@" >"$dir.configure.log" 2>&1; then
        cat "$dir.configure.log"
        echo "=== $name: configure FAILED"
        status=1
        return
    fi
    if ! cmake --build "$dir" -j"$jobs"; then
        echo "=== $name: build FAILED"
        status=1
        return
    fi
    echo "=== $name: tests"
    if ! (cd "$dir" && ctest --output-on-failure -j"$jobs"); then
        echo "=== $name: tests FAILED"
        status=1
    fi
}

mkdir -p build
build_and_test host build/host

# The Windows tests share one Wine session (prefix, display, server); it
# ends with this script.
# shellcheck source=wine-env.sh
if ! source scripts/wine-env.sh; then
    echo "=== the Wine environment could not be prepared"
    exit 1
fi
trap vuq_wine_stop EXIT

build_and_test windows build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
exit $status
