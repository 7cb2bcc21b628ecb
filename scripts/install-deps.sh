#!/usr/bin/env bash
# Installs the Debian packages Velmor needs. Installs nothing when
# everything is already present.
#   scripts/install-deps.sh        what building and running the programs need
#   scripts/install-deps.sh test   that, plus the test and benchmark tools,
#                                  PostgreSQL and the screenshot tools
set -euo pipefail

# Building and running: compiler and build tools, Qt with its Chinese
# translations, the database client libraries, the CJK font.
PACKAGES=(
  g++ cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-serialport-dev qt6-pdf-dev
  libqt6opengl6-dev libqt6svg6 qt6-qpa-plugins qt6-translations-l10n
  libsqlite3-dev libpq-dev
  zlib1g-dev libssl-dev libcurl4-openssl-dev
  libxlsxwriter-dev libzip-dev libfreexl-dev
  libzint-dev libqrencode-dev
  mdbtools-dev
  fonts-wqy-zenhei makeself
  mold  # the fast linker CMake picks when present (cmake/VelmorLinker.cmake)
)
if [ "${1:-}" = "test" ]; then
  # Tests and benchmarks, the throwaway PostgreSQL server, and the virtual
  # display of scripts/screenshots.sh; the report tests read PDFs back with
  # pdftotext and barcodes with zbarimg; the Access tests check their
  # fixtures with the mdbtools programs; the mail sender is tried against
  # a real SMTP server (python3-aiosmtpd).
  PACKAGES+=(libgtest-dev libgmock-dev libbenchmark-dev postgresql xvfb xauth poppler-utils zbar-tools mdbtools python3-aiosmtpd)
fi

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
