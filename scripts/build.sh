#!/usr/bin/env bash
# Configures and builds the project into build/ (or $VANTU_BUILD_DIR). Extra arguments go to cmake; VANTU_TARGETS
# names the targets to build (default: all).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${VANTU_BUILD_DIR:-build}
nodebug=()
if [ "${CI:-}" = "true" ]; then
  # CI builds without full debug information: it roughly halves the compile time of the template-heavy sources.
  # The test programs' own sources, over half of the build (the typed tests of every setup class), are compiled
  # unoptimised: a third less work for them, and the code under test keeps its optimisation.
  # The test programs precompile GoogleTest and the standard headers their sources share.
  nodebug=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG"
           -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" -DCMAKE_C_FLAGS_DEBUG="-O0 -g1" -DVANTU_TEST_COMPILE_OPTIONS=-O0
           -DVANTU_PCH=ON)
fi
launcher=()
# A compiler cache, where one is installed, makes rebuilds of several work trees cheap.
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "${nodebug[@]}" "$@" >/dev/null
# shellcheck disable=SC2086
ninja -C "$dir" ${VANTU_TARGETS:-}
