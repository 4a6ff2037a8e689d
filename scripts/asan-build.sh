#!/usr/bin/env bash
# Configures and builds the ASan+UBSan tree (build-asan/) that the sanitizer and fuzz stages share, so that the
# libraries are compiled once for both: clang at -O1 with line tables (libFuzzer's usual build), the fuzz targets'
# libraries with libFuzzer's coverage, which the unit tests carry too. Arguments name the targets.
set -euo pipefail
cd "$(dirname "$0")/.."
# Programs are linked without PIE: the sanitizers' metadata would otherwise leave some two million relocations to
# apply at every start of a test program, or of a program a test starts. lld links them in a third of the time.
# The compiler is named (not taken from CC/CXX) so that a tree configured with another one is configured anew.
VANTU_BUILD_DIR=build-asan VANTU_TARGETS="${VANTU_TARGETS:-} $*" bash scripts/build.sh \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVANTU_SANITIZE=address -DVANTU_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" \
  -DVANTU_BUILD_SCENARIOS=OFF -DCMAKE_EXE_LINKER_FLAGS="-no-pie -fuse-ld=lld"
