#!/usr/bin/env bash
# The unit tests again under ASan+UBSan (build-asan/): only they are built, with the programs and packages they
# start or read; the scenario tests are neither built nor run there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Programs are linked without PIE: the sanitizers' metadata would otherwise leave some two million relocations to
# apply at every start of a test program, or of a program a test starts. lld links them in a third of the time.
VANTU_BUILD_DIR=build-asan VANTU_TARGETS="${VANTU_TARGETS:-} unit_tests" bash scripts/build.sh \
  -DVANTU_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug -DVANTU_BUILD_SCENARIOS=OFF \
  -DCMAKE_EXE_LINKER_FLAGS="-no-pie -fuse-ld=lld"
cd build-asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/../scripts/lsan.supp
# The compile-time format checks ("compile") run in the plain build's stage: a sanitizer changes nothing of them.
# Two tests per core, as in the plain stage: many of them wait on the programs they start.
ctest --output-on-failure -j "$((2 * $(nproc)))" --timeout 600 -LE 'scenario|compile'
