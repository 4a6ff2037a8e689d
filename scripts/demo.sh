#!/usr/bin/env bash
# Installs what is missing, builds, makes a fresh demo host (build/demo-host) and runs its Install in it.
# Extra arguments go to `vantu-host create` (e.g. --windows 5.1).
set -euo pipefail
# An answer script named relative to where the command was given (VANTU_UI=script:answers.txt).
if [[ "${VANTU_UI:-}" == script:* && "${VANTU_UI#script:}" != /* ]]; then
  export VANTU_UI="script:$PWD/${VANTU_UI#script:}"
fi
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
VANTU_TARGETS=demo bash scripts/build.sh
build=$(cd "${VANTU_BUILD_DIR:-build}" && pwd)
host="$build/demo-host"
# The old host's programs (services, the responder, a client left running) end before their host goes.
if [ -d "$host" ]; then
  VANTU_HOST="$host" "$build/tools/vantu-host" end --all 2>/dev/null || true
  rm -rf "$host"
fi
"$build/tools/vantu-host" create "$host" --build "$build" --demo "$@" >/dev/null
export VANTU_HOST="$host"
drive=$("$build/tools/vantu-host" setting drives main)
setup=$("$build/tools/vantu-host" path "$drive:\\Setup")
echo "demo host: $host (inspect it with: VANTU_HOST=$host $build/tools/vantu-host show)"
cd "$setup"
status=0
./Install.exe || status=$?
echo "Install ended with $status; trace: $host/log/trace.log"
running=$("$build/tools/vantu-host" ps)
if [ -n "$running" ]; then
  echo "still running in the demo host (end them with: VANTU_HOST=$host $build/tools/vantu-host end --all):"
  echo "$running"
fi
exit "$status"
