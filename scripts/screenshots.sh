#!/usr/bin/env bash
# Makes the README's pictures again (docs/images/*.png) and the manual's
# (data/Help/images/*.png, one window of each module): builds, then logs on
# to a copy of the staged demo suite on a virtual display (Xvfb) and saves
# the log-on dialog, the main window, the suite manager and one function of
# each top-level folder of the tree.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
bash scripts/build.sh
mkdir -p docs/images
xvfb-run -a -s "-screen 0 1280x800x24" \
  build/apps/screenshots/velmor-screenshots build/stage docs/images data/Help/images
