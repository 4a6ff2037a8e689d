#!/usr/bin/env bash
# The source checks CI runs before building: the include check catches each bad form it is fed, every include points
# down its layer (scripts/layers.txt) and every C and C++ file is formatted as .clang-format says.
set -euo pipefail
cd "$(dirname "$0")/.."
python3 scripts/check-layers-test.py
python3 scripts/check-layers.py
git ls-files '*.h' '*.cpp' '*.c' | xargs clang-format --dry-run --Werror
