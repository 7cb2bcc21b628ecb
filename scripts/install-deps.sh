#!/usr/bin/env bash
# Installs the Debian packages Velmor needs to build, run and test.
# Installs nothing when everything is already present.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-serialport-dev
  libqt6opengl6-dev libqt6svg6 qt6-qpa-plugins
  libsqlite3-dev libpq-dev postgresql
  zlib1g-dev libssl-dev
  libxlsxwriter-dev libzip-dev libfreexl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-zenhei xvfb xauth makeself
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# postgresql must not drag in upgrades of the rest of the system
$SUDO apt-get install -y -qq --no-install-recommends --no-upgrade "${missing[@]}"
