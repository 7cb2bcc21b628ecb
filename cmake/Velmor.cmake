# Helpers shared by every folder of the project.

# Adds every folder below DIR that holds a CMakeLists.txt (at any depth).
function(velmor_add_all_subdirectories dir)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS
       RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${dir}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(l IN LISTS lists)
    get_filename_component(d ${l} DIRECTORY)
    add_subdirectory(${PROJECT_SOURCE_DIR}/${d} ${PROJECT_BINARY_DIR}/${d})
  endforeach()
endfunction()

# velmor_library(<target> [DEPS <libs...>] [EXTRA_SOURCES <files...>])
# A static library of the .cpp/.h files of the current folder (not of its
# subfolders: a subfolder with its own CMakeLists.txt is its own library).
function(velmor_library name)
  cmake_parse_arguments(A "" "" "DEPS;EXTRA_SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # Resource files go through rcc as plain commands that wait only for the
  # files they list: the automatic rcc step would wait for every library the
  # target links to be built first.
  file(GLOB qrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  set(rcc_srcs)
  if(qrcs)
    qt6_add_resources(rcc_srcs ${qrcs})
    set_source_files_properties(${rcc_srcs} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON SKIP_AUTOGEN ON)
  endif()
  add_library(${name} STATIC ${srcs} ${rcc_srcs} ${A_EXTRA_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  velmor_library_pch_use(${name})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  velmor_layer_of(${folder} layer)
  set_target_properties(${name} PROPERTIES VELMOR_FOLDER ${folder} VELMOR_LAYER ${layer})
  set_property(GLOBAL APPEND PROPERTY VELMOR_LIBRARIES ${name})
endfunction()

# The headers most files of the libraries include, compiled once for all
# of them: the target velmor_library_pch makes the precompiled header and
# every library reuses it (velmor_library_pch_use). As with the test code's
# (VELMOR_TEST_PCH below), GCC takes it only where the command-line macros
# match: velmor_library_pch has just the definitions of Qt Core, which every
# library links, and the Widgets include folders without Widgets' own
# definitions. A library that stands on Qt Core alone gets those folders
# for the header's sake, only while precompiled headers are on (the build
# without them, scripts/build-nounity.sh, keeps such a library honest).
set(VELMOR_LIBRARY_PCH
    <algorithm> <functional> <memory>
    <QString> <QStringList> <QVariant> <QHash> <QMap> <QSet> <QVector> <QList> <QByteArray>
    <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QRegularExpression> <QTimer> <QPointer>
    <QApplication> <QWidget> <QDialog> <QVBoxLayout> <QHBoxLayout> <QFormLayout> <QPushButton>
    <QLabel> <QLineEdit> <QCheckBox> <QComboBox> <QToolBar> <QToolButton> <QHeaderView>
    <QTreeWidget> <QListWidget> <QMenu> <QAction> <QKeyEvent>
    [["base/VelError.h"]] [["base/VelVariant.h"]])
function(velmor_library_pch_target)
  if(NOT VELMOR_PCH)
    return()
  endif()
  add_library(velmor_library_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/VelLibraryPch.cpp)
  target_link_libraries(velmor_library_pch PRIVATE Qt6::Core)
  velmor_library_pch_use(velmor_library_pch)
  target_precompile_headers(velmor_library_pch PRIVATE ${VELMOR_LIBRARY_PCH})
endfunction()
function(velmor_library_pch_use target)
  if(NOT VELMOR_PCH)
    return()
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_include_directories(${target} SYSTEM PRIVATE $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
  if(NOT target STREQUAL "velmor_library_pch")
    target_precompile_headers(${target} REUSE_FROM velmor_library_pch)
  endif()
endfunction()

# The layer order, lowest first: each folder of src/ with its rank. A
# library may link only libraries of a lower rank; the pieces of the platform
# layer may also use each other. A folder's widgets/ library sits half a
# layer above its logic library (rank + 5), except core's dialogs, which
# stand on the edit controls. A folder without a rank of its own takes the
# rank of the nearest folder above it that has one (platform/ado: platform).
set(VELMOR_LAYER_RANKS
    base 0
    platform 10
    core 20
    definitions 30 controls 30 dorvane 30 server 30
    core/widgets 35
    # local account suites (manager, link, switch), used by both programs
    suites 38
    editors 40
    runtime 50
    statements 60 actions 60
    # reports and documents: the report engine's users, printing
    reports 70
    # developer tools: scripts, definition exports, customisation loading
    devtools 80
    # workflow and data exchange: prints through reports, loads through devtools
    workflow 90
    # administration and upgrade: may use devtools' exporters
    admin 100
    # the business modules: each may use workflow, reports and statements,
    # none uses another module
    modules/production 110 modules/trade 110 modules/hr 110
    shell 120
    server/startup 130
    server/widgets 140)
set(VELMOR_SHARED_LAYER 10)

# The rank of a folder below src/ ("platform/ado", "core/widgets", ...).
function(velmor_layer_of folder out)
  set(ranks ${VELMOR_LAYER_RANKS})
  string(REPLACE "/" ";" parts ${folder})
  list(GET parts -1 last)
  set(widgets FALSE)
  if(last STREQUAL "widgets" AND NOT folder IN_LIST ranks)
    # A widgets/ library stands half a layer above its logic library.
    list(REMOVE_AT parts -1)
    set(widgets TRUE)
  endif()
  # The longest leading part of the path that has a rank.
  set(i -1)
  while(parts)
    list(JOIN parts "/" prefix)
    list(FIND ranks ${prefix} i)
    if(i GREATER_EQUAL 0)
      break()
    endif()
    list(REMOVE_AT parts -1)
  endwhile()
  if(i LESS 0)
    message(FATAL_ERROR "The folder src/${folder} has no place in the layer order (VELMOR_LAYER_RANKS in cmake/Velmor.cmake).")
  endif()
  math(EXPR i "${i} + 1")
  list(GET ranks ${i} rank)
  if(widgets)
    math(EXPR rank "${rank} + 5")
  endif()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# Links refused whatever the ranks say, as pairs of folders: no library of
# the first folder (or below it) may reach a library of the second, directly
# or through others. The server program runs without the desktop shell: it
# stands on the account suites (src/suites), never on src/shell.
set(VELMOR_LAYER_BARS
    server shell)

# True when FOLDER is PREFIX or lies below it.
function(velmor_folder_within folder prefix out)
  string(FIND "${folder}/" "${prefix}/" at)
  if(at EQUAL 0)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The libraries of the project LIB links, directly or through others.
function(velmor_linked_closure lib libs out)
  set(seen "")
  set(todo ${lib})
  while(todo)
    list(POP_FRONT todo cur)
    get_target_property(deps ${cur} LINK_LIBRARIES)
    if(NOT deps)
      continue()
    endif()
    foreach(dep IN LISTS deps)
      if(dep IN_LIST libs AND NOT dep IN_LIST seen)
        list(APPEND seen ${dep})
        list(APPEND todo ${dep})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Fails the configuration when a library links one of its own layer or of a
# layer above it, or reaches a folder VELMOR_LAYER_BARS keeps it from.
# Called once every library has been added.
function(velmor_check_layers)
  get_property(libs GLOBAL PROPERTY VELMOR_LIBRARIES)
  set(faults "")
  foreach(lib IN LISTS libs)
    get_target_property(rank ${lib} VELMOR_LAYER)
    get_target_property(folder ${lib} VELMOR_FOLDER)
    get_target_property(deps ${lib} LINK_LIBRARIES)
    if(NOT deps)
      continue()
    endif()
    foreach(dep IN LISTS deps)
      if(NOT dep IN_LIST libs)
        continue()
      endif()
      get_target_property(dep_rank ${dep} VELMOR_LAYER)
      get_target_property(dep_folder ${dep} VELMOR_FOLDER)
      if(dep_rank LESS rank OR (dep_rank EQUAL rank AND rank EQUAL VELMOR_SHARED_LAYER))
        continue()
      endif()
      string(APPEND faults "\n  ${lib} (src/${folder}) links upward: ${dep} (src/${dep_folder})")
    endforeach()
  endforeach()
  set(bars ${VELMOR_LAYER_BARS})
  while(bars)
    list(POP_FRONT bars from to)
    foreach(lib IN LISTS libs)
      get_target_property(folder ${lib} VELMOR_FOLDER)
      velmor_folder_within(${folder} ${from} inside)
      if(NOT inside)
        continue()
      endif()
      velmor_linked_closure(${lib} "${libs}" reached)
      foreach(dep IN LISTS reached)
        get_target_property(dep_folder ${dep} VELMOR_FOLDER)
        velmor_folder_within(${dep_folder} ${to} barred)
        if(barred)
          string(APPEND faults "\n  ${lib} (src/${folder}) links ${dep} (src/${dep_folder}): src/${from} never uses src/${to}")
        endif()
      endforeach()
    endforeach()
  endwhile()
  if(faults)
    message(FATAL_ERROR "Layers depend only downward (docs/architecture.md):${faults}")
  endif()
endfunction()

# The test code (the test programs and tests/support) is built for less
# than the shipped code: the libraries it drives keep the build type's -O2,
# so the tests run what is shipped, while the tests' own code, mostly
# GoogleTest's macros and widget driving, is compiled at VELMOR_TEST_OPTIMIZE
# in the optimised builds, which costs far less compile time and no test
# time to speak of (docs/testing.md, "Keeping the build cheap").
set(VELMOR_TEST_OPTIMIZE "-Og" CACHE STRING "Optimisation of the test code in the RelWithAsserts build")
# The headers nearly every test file includes, compiled once for all test
# code: the target velmor_test_pch (tests/support) makes the precompiled
# header and every test target reuses it. GCC takes a precompiled header
# only where the macros defined on the command line when it was made are
# defined alike, so velmor_test_pch has just the definitions all test
# targets share (a target's own come on top), and QtTest, which reads the
# per-target QT_TESTCASE_* macros, is not among the headers.
set(VELMOR_TEST_PCH
    <gtest/gtest.h>
    <algorithm> <functional> <memory> <string> <vector>
    <QApplication> <QByteArray> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QMap>
    <QRegularExpression> <QSet> <QString> <QStringList> <QTemporaryDir> <QTimer> <QVariant>
    <QAction> <QCheckBox> <QComboBox> <QDialog> <QHBoxLayout> <QHeaderView> <QKeyEvent> <QLabel>
    <QLineEdit> <QListWidget> <QMenu> <QPushButton> <QTableWidget> <QToolBar> <QToolButton>
    <QTreeWidget> <QVBoxLayout> <QWidget>
    [["base/VelError.h"]] [["base/VelVariant.h"]] [["platform/ado/VelConnection.h"]]
    [["core/VelParameters.h"]] [["VelTestDialogs.h"]])

# velmor_test_code(<target>): builds TARGET as test code (see above).
function(velmor_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithAsserts>:${VELMOR_TEST_OPTIMIZE}>)
  # Test fixtures live in unnamed namespaces; in a unity unit GCC warns about
  # every test class deriving from one, which says nothing here.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if(target STREQUAL "velmor_test_pch")
    target_precompile_headers(${target} PRIVATE ${VELMOR_TEST_PCH})
  else()
    # Once the whole project is read: the folders below tests/ are added in
    # the order of their names, so velmor_test_pch may not exist yet.
    # (EVAL: a deferred call reads its arguments when it runs.)
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL
                   target_precompile_headers ${target} REUSE_FROM velmor_test_pch)")
  endif()
endfunction()

# The folder a CTest run of the test programs shares (tests/support).
set(VELMOR_TEST_RUN_DIR ${PROJECT_BINARY_DIR}/test-run)
# The seconds a test entry may run; the sanitized build, several times
# slower, gives more (scripts/build-sanitize.sh).
set(VELMOR_TEST_TIMEOUT 900 CACHE STRING "Seconds a test entry may run")

# The environment a test entry runs in: offscreen, the staged program
# folder, the source tree and the run's shared folder (tests/support: the
# fixture velmor_test_run, which every entry requires).
function(velmor_test_environment out)
  set(${out} "QT_QPA_PLATFORM=offscreen;VELMOR_STAGE_DIR=${PROJECT_BINARY_DIR}/stage;VELMOR_SOURCE_DIR=${PROJECT_SOURCE_DIR};VELMOR_TEST_RUN_DIR=${VELMOR_TEST_RUN_DIR}" PARENT_SCOPE)
endfunction()

# velmor_test_part(<entry> <target> <gtest filter>)
# A further CTest entry running some tests of a test executable, in the
# environment of its own entries.
function(velmor_test_part entry target filter)
  velmor_test_environment(env)
  add_test(NAME ${entry} COMMAND ${target} --gtest_color=no --gtest_filter=${filter})
  set_tests_properties(${entry} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${VELMOR_TEST_TIMEOUT} FIXTURES_REQUIRED velmor_test_run)
endfunction()

# velmor_test(<target> [DEPS <libs...>] [SHARDS <n>])
# One GoogleTest executable of the .cpp files of the current folder, run by
# CTest. With SHARDS the tests are split over n CTest entries that run in
# parallel (GoogleTest's own sharding), for executables whose tests are slow.
# GoogleTest deals the tests out in turn, and a test on both engines is two
# tests one after the other: with an even n every PostgreSQL variant would
# land in the odd parts, so n is odd.
function(velmor_test name)
  cmake_parse_arguments(A "" "SHARDS" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} velmor_test_support GTest::gtest GTest::gmock)
  velmor_test_code(${name})
  velmor_test_environment(env)
  set(run FIXTURES_REQUIRED velmor_test_run)
  if(NOT A_SHARDS OR A_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${VELMOR_TEST_TIMEOUT} ${run})
    velmor_test_cost(${name})
    return()
  endif()
  math(EXPR odd "${A_SHARDS} % 2")
  if(NOT odd)
    message(FATAL_ERROR "velmor_test(${name}): SHARDS must be odd, so the engines' tests spread over all parts")
  endif()
  math(EXPR last "${A_SHARDS} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${name}_${i} COMMAND ${name} --gtest_color=no)
    set_tests_properties(${name}_${i} PROPERTIES
      ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${i}" TIMEOUT ${VELMOR_TEST_TIMEOUT} ${run})
    velmor_test_cost(${name}_${i})
  endforeach()
endfunction()

# The order CTest starts the entries in: the longest first, so that on a
# small machine no long entry starts last and runs alone at the end. CTest
# keeps the times of its own runs in the build folder and goes by those;
# until a folder has them (a fresh build, as in CI) it goes by COST, the
# seconds an entry took in a measured run (VELMOR_TEST_COSTS in
# cmake/VelmorTestCosts.cmake). An entry not in the table costs nothing.
include(${CMAKE_CURRENT_LIST_DIR}/VelmorTestCosts.cmake OPTIONAL)
function(velmor_test_cost entry)
  list(FIND VELMOR_TEST_COSTS ${entry} i)
  if(i GREATER_EQUAL 0)
    math(EXPR i "${i} + 1")
    list(GET VELMOR_TEST_COSTS ${i} cost)
    set_tests_properties(${entry} PROPERTIES COST ${cost})
  endif()
endfunction()
