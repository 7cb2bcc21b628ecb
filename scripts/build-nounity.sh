#!/usr/bin/env bash
# Builds everything without unity into build-nounity/, each file as its own
# unit: a check that every file includes what it uses. Unoptimised and
# without debug information (nothing here is run); ccache keeps it short.
# No precompiled headers either: they would hide a missing include as a
# unity batch does.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
if [ ! -f build-nounity/build.ninja ]; then
  cmake -S . -B build-nounity -G Ninja -DVELMOR_UNITY=OFF -DVELMOR_PCH=OFF -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 "$@"
fi
cmake --build build-nounity -j "$(nproc)"
