#!/usr/bin/env bash
# A compiler launcher that writes the processor seconds of every compile
# (user, system, then wall, then the output file) to $VELMOR_TIMELOG, to see
# where a cold build's time goes (docs/testing.md, "Keeping the build cheap"):
#   CCACHE_DISABLE=1 VELMOR_TIMELOG=$PWD/times.log cmake -S . -B build-times -G Ninja \
#     -DCMAKE_CXX_COMPILER_LAUNCHER=$PWD/scripts/time-launcher.sh
#   cmake --build build-times
#   sort -rn times.log | head -20
# Put it before ccache in the launcher list to time a build that uses the cache.
out=?
prev=
for a in "$@"; do
  [ "$prev" = "-o" ] && out=$a
  prev=$a
done
exec /usr/bin/time -a -o "${VELMOR_TIMELOG:?set VELMOR_TIMELOG to the log file}" -f "%U %S %e $out" "$@"
