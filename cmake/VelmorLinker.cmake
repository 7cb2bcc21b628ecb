# The linker. GNU ld spends most of a test build's link time reading the
# project's archives and the debug lines again for every executable; mold
# (or lld) does the same work in a fraction of the time and on all cores.
# VELMOR_LINKER names one (mold, lld, gold, bfd); empty takes mold, else lld,
# when installed (scripts/install-deps.sh installs mold), else the default.
set(VELMOR_LINKER "" CACHE STRING "Linker for -fuse-ld= (mold, lld, gold, bfd; empty: mold or lld when installed)")
include(CheckLinkerFlag)
set(velmor_linkers ${VELMOR_LINKER})
if(NOT velmor_linkers)
  set(velmor_linkers mold lld)
endif()
foreach(linker IN LISTS velmor_linkers)
  check_linker_flag(CXX -fuse-ld=${linker} VELMOR_LINKER_${linker}_WORKS)
  if(VELMOR_LINKER_${linker}_WORKS)
    add_link_options(-fuse-ld=${linker})
    message(STATUS "Linker: ${linker}")
    break()
  elseif(VELMOR_LINKER)
    message(FATAL_ERROR "VELMOR_LINKER=${VELMOR_LINKER}: the compiler cannot link with it")
  endif()
endforeach()
