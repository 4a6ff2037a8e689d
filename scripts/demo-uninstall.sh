#!/usr/bin/env bash
# Builds, makes a fresh demo host (build/demo-uninstall-host, apart from the Install demo's host) with the demo client
# package installed through the stand-in msiexec and the values an install records, then runs its Uninstall. Extra
# arguments go to `vantu-host create`.
set -euo pipefail
# An answer script named relative to where the command was given (VANTU_UI=script:answers.txt).
if [[ "${VANTU_UI:-}" == script:* && "${VANTU_UI#script:}" != /* ]]; then
  export VANTU_UI="script:$PWD/${VANTU_UI#script:}"
fi
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
VANTU_TARGETS=demo bash scripts/build.sh
build=$(cd "${VANTU_BUILD_DIR:-build}" && pwd)
host="$build/demo-uninstall-host"
# The old host's programs (services, the responder, a client left running) end before their host goes.
if [ -d "$host" ]; then
  VANTU_HOST="$host" "$build/tools/vantu-host" end --all 2>/dev/null || true
  rm -rf "$host"
fi
"$build/tools/vantu-host" create "$host" --build "$build" --demo "$@" >/dev/null
export VANTU_HOST="$host"
tool="$build/tools/vantu-host"
drive=$("$tool" setting drives main)
target="$drive:\\Program Files\\oBRI"
cp "$build/resources/packages/oBRI.msi" "$("$tool" path "$drive:\\Setup\\oBRI.msi")"
system32=$("$tool" path "$drive:\\Windows\\System32")
"$system32/msiexec.exe" /i "$drive:\\Setup\\oBRI.msi" "TARGETDIR=$target" /qn
"$tool" reg set 'HKLM\SOFTWARE\VANTU' Path sz "$target" >/dev/null
echo "demo host: $host (inspect it with: VANTU_HOST=$host $tool show)"
cd "$("$tool" path "$drive:\\Setup\\bin")"
status=0
./Uninstall.exe || status=$?
echo "Uninstall ended with $status; trace: $host/log/trace.log"
exit "$status"
