#!/usr/bin/env bash
# Configures and builds the project into build/ (or $VANTU_BUILD_DIR). Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${VANTU_BUILD_DIR:-build}
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
launcher=()
# A compiler cache, where one is installed, makes rebuilds of several work trees cheap.
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$dir" -G Ninja -DVANTU_WERROR=$werror "${launcher[@]}" "$@" >/dev/null
ninja -C "$dir"
