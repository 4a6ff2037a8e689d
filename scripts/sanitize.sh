#!/usr/bin/env bash
# The unit tests again under ASan+UBSan (build-asan/, shared with scripts/fuzz.sh; see scripts/asan-build.sh): only
# they are built, with the programs and packages they start or read; the scenario tests are neither built nor run
# there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/asan-build.sh unit_tests
cd build-asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/../scripts/lsan.supp
# The compile-time format checks ("compile") run in the plain build's stage: a sanitizer changes nothing of them.
# Two tests per core, as in the plain stage: many of them wait on the programs they start.
ctest --output-on-failure -j "$((2 * $(nproc)))" --timeout 600 -LE 'scenario|compile'
