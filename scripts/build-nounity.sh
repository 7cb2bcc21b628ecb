#!/usr/bin/env bash
# Compiles every file of the programs, libraries and tests without unity
# into build-nounity/, each file as its own unit: a check that every file
# includes what it uses. Only the compiler's syntax and semantic checks run
# (-fsyntax-only: no code is generated and nothing is linked or run), which
# takes about half of an unoptimised compile of the same files.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
if [ ! -f build-nounity/build.ninja ] || ! grep -q -- '-fsyntax-only' build-nounity/CMakeCache.txt; then
  rm -rf build-nounity
  cmake -S . -B build-nounity -G Ninja -DVELMOR_UNITY=OFF -DVELMOR_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG=-fsyntax-only "$@" >/dev/null
fi
# The object files of every target (their generated sources, moc and rcc,
# come with them); no object file is written, so each run checks them all.
mapfile -t objects < <(ninja -C build-nounity -t targets all | sed -n 's/^\(.*\.o\): CXX_COMPILER_.*/\1/p')
[ ${#objects[@]} -gt 0 ] || { echo "build-nounity: no object files found in build-nounity/build.ninja" >&2; exit 1; }
echo "build-nounity: checking ${#objects[@]} files"
ninja -C build-nounity -j "$(nproc)" "${objects[@]}"
