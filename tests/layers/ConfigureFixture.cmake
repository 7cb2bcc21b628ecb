# Configures the layer fixture in a fresh folder with one link and checks
# the outcome: EXPECT=success must configure; EXPECT=failure must stop with
# the layer check's message naming the upward link.
file(REMOVE_RECURSE ${BUILD})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${BUILD} -G ${GENERATOR} ${LINK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(EXPECT STREQUAL "success")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "A downward link was refused:\n${out}\n${err}")
  endif()
else()
  if(result EQUAL 0)
    message(FATAL_ERROR "An upward link configured without an error:\n${out}")
  endif()
  if(NOT err MATCHES "fx_ado \\(src/platform/ado\\) links upward: fx_core \\(src/core\\)")
    message(FATAL_ERROR "The configuration failed, but not by the layer check:\n${err}")
  endif()
endif()
file(REMOVE_RECURSE ${BUILD})
