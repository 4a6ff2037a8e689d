#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
cd "${VANTU_BUILD_DIR:-build}"
# Twice as many tests as cores: the scenario tests mostly wait on the programs they drive (on 2 cores they took 111-132
# s one per core and 53 s two per core), and the unit tests lose nothing by it.
ctest --output-on-failure -j "$((2 * $(nproc)))" --timeout 300
