#!/usr/bin/env bash
# Configures and builds the project into build/ (or $VANTU_BUILD_DIR). Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${VANTU_BUILD_DIR:-build}
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S . -B "$dir" -G Ninja -DVANTU_WERROR=$werror "$@" >/dev/null
ninja -C "$dir"
