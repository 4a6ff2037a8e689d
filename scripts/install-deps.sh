#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the demo need. Safe to run again.
set -euo pipefail
pkgs=(
  cmake ninja-build g++ clang clang-format lld pkg-config git python3
  libboost-thread-dev libboost-date-time-dev libboost-system-dev libboost-filesystem-dev libboost-regex-dev
  libsqlcipher-dev sqlcipher nettle-dev zlib1g-dev libisal-dev libpng-dev
  libmsi-dev libgcab-dev wixl msitools
  libncurses-dev tmux
  libx11-dev libxft-dev libxrender-dev libfontconfig-dev libxtst-dev xvfb fonts-liberation2 fonts-wqy-microhei
  libgtest-dev libgmock-dev libbenchmark-dev time
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  # Another install holding the package manager's lock is waited for (up to 10 minutes), not taken as a failure.
  lock=(-o DPkg::Lock::Timeout=600)
  apt-get "${lock[@]}" update -qq
  apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
