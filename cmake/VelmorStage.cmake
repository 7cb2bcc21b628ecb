# Stages a runnable program folder in build/stage: the two programs, the
# folders the system expects beside them, and the data that ships with it.
# Other folders add their own steps to velmor_stage (the template and demo
# account suites, for example).
set(VELMOR_STAGE ${PROJECT_BINARY_DIR}/stage)
add_custom_target(velmor_stage ALL
  COMMAND ${CMAKE_COMMAND} -DSTAGE=${VELMOR_STAGE} -DSRC=${PROJECT_SOURCE_DIR}
          -DDESKTOP=$<TARGET_FILE:velmor-desktop> -DSERVER=$<TARGET_FILE:velmor-server>
          -P ${PROJECT_SOURCE_DIR}/cmake/StageFiles.cmake
  DEPENDS velmor-desktop velmor-server
  COMMENT "Staging the program folder"
  VERBATIM)
# The template and demo account suites (src/dorvane/tool).
if(TARGET velmor_generated_suites)
  add_dependencies(velmor_stage velmor_generated_suites)
endif()
# The demo suite's example files (apps/demofiles).
if(TARGET velmor_demo_files)
  add_dependencies(velmor_stage velmor_demo_files)
endif()
# The Access reader beside the programs (src/platform/ado/tool).
if(TARGET velmor-mdbstage)
  add_dependencies(velmor_stage velmor-mdbstage)
endif()
# The measuring-device plug-in and its port map (src/platform/devices/wexmeter).
if(TARGET wexmeter)
  add_dependencies(velmor_stage wexmeter)
endif()
