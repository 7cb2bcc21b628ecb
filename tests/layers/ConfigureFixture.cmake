# Configures the layer fixture in a fresh folder with one link and checks
# the outcome: EXPECT=success must configure; otherwise the configuration
# must stop with the layer check's message matching EXPECT.
file(REMOVE_RECURSE ${BUILD})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${BUILD} -G ${GENERATOR} ${LINK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(EXPECT STREQUAL "success")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "An allowed link was refused:\n${out}\n${err}")
  endif()
else()
  if(result EQUAL 0)
    message(FATAL_ERROR "A refused link configured without an error:\n${out}")
  endif()
  string(REGEX REPLACE "\n *" " " err_line "${err}")
  if(NOT err_line MATCHES "${EXPECT}")
    message(FATAL_ERROR "The configuration failed, but not by the layer check:\n${err}")
  endif()
endif()
file(REMOVE_RECURSE ${BUILD})
