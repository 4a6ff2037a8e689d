#!/usr/bin/env bash
# The lock and thread tests under ThreadSanitizer (build-tsan/), in one program of their own (threadTest): the
# foundation's, the installer's for the progress page, whose worker updates the page while the user-interface thread
# runs, and the platform's for the X11 front end (each starts an Xvfb of its own, or skips without one).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# CI precompiles the test headers, as scripts/build.sh does. lld links in a third of the time of the default linker.
pch=()
if [ "${CI:-}" = "true" ]; then pch=(-DVANTU_PCH=ON); fi
cmake -S . -B build-tsan -G Ninja -DVANTU_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld "${pch[@]}" >/dev/null
ninja -C build-tsan threadTest
cd build-tsan
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# The kernel-mutex watchdog test stays out: its timed lock goes through pthread_mutex_clocklock, which this
# toolchain's ThreadSanitizer does not intercept, so every unlock after it is reported as a false positive.
ctest --output-on-failure -j "$(nproc)" --timeout 600 \
    -R '^thread\.(Y4LockTest|Y4ThreadTest|Y4ThreadFailureTest|Y4NotificationCenterTest|InstallServiceDlgTest|GuiFrontEndTest)\.'
