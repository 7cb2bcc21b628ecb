# The start and end of a CTest run of the test programs (the fixture
# velmor_test_run every test entry requires):
#   cmake -DDIR=<folder> -DSTEP=start -P TestRun.cmake   a fresh, empty run folder
#                                                        with an identity of its own
#   cmake -DDIR=<folder> -DSTEP=end -P TestRun.cmake     the run's kept PostgreSQL
#                                                        databases dropped, the folder removed
# The test programs keep what they share for the run there (VelTestRunSharedDb).
if(STEP STREQUAL "start")
  file(REMOVE_RECURSE ${DIR})
  file(MAKE_DIRECTORY ${DIR})
  string(RANDOM LENGTH 12 ALPHABET abcdefghijklmnopqrstuvwxyz0123456789 run)
  file(WRITE ${DIR}/run-id ${run})
  return()
endif()
if(EXISTS ${DIR}/run-id AND DEFINED ENV{VELMOR_TEST_PG})
  file(READ ${DIR}/run-id run)
  string(STRIP "${run}" run)
  find_program(PSQL psql)
  if(PSQL AND run MATCHES "^[a-z0-9]+$")
    execute_process(COMMAND ${PSQL} -X -At -c "SELECT datname FROM pg_database WHERE datname LIKE 'tpl\\_${run}\\_%'" "$ENV{VELMOR_TEST_PG}"
                    OUTPUT_VARIABLE names RESULT_VARIABLE rc)
    if(rc EQUAL 0)
      string(REPLACE "\n" ";" names "${names}")
      foreach(name IN LISTS names)
        if(name MATCHES "^tpl_[a-z0-9_]+$")
          execute_process(COMMAND ${PSQL} -X -q -c "DROP DATABASE IF EXISTS \"${name}\" WITH (FORCE)" "$ENV{VELMOR_TEST_PG}")
        endif()
      endforeach()
    endif()
  endif()
endif()
file(REMOVE_RECURSE ${DIR})
