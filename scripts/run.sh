#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop client on the
# demo account suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
cd build/stage
exec ./velmor-desktop "$@"
