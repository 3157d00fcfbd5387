# Run after a test executable is built: lists its GoogleTest suites and
# writes one ctest test per suite into CTEST_FILE, named after the suite
# without its instantiation prefix ("Runs/DebuggerTraceIsZorvis" runs as
# DebuggerTraceIsZorvis), so that every line ctest prints fits an 80-column
# terminal: a name of at most MAX_WIDTH characters. A longer suite name
# still runs, and a test named <executable>_suite_names fails and names it.
#
#   cmake -D TEST_EXECUTABLE=... -D TEST_NAME=... -D CTEST_FILE=...
#         -D WORKING_DIR=... -D MAX_WIDTH=36 -P suite_tests.cmake
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 30)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${status}):\n${listing}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  # A suite line: "Name." with perhaps "  # TypeParam = ..." after it; the
  # tests under it are indented.
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT suite MATCHES "(^|/)DISABLED_")
      list(APPEND suites "${suite}")
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)

set(script "")
set(used "")
set(long "")
foreach(suite IN LISTS suites)
  string(REGEX REPLACE "^.*/" "" short "${suite}")
  # Two instantiations of one suite keep their prefixes apart.
  set(count 0)
  foreach(other IN LISTS suites)
    string(REGEX REPLACE "^.*/" "" other "${other}")
    if(other STREQUAL short)
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  if(count GREATER 1)
    set(short "${suite}")
  endif()
  string(LENGTH "${short}" width)
  if(width GREATER MAX_WIDTH)
    string(APPEND long " ${short}")
  endif()
  string(APPEND script
    "add_test([==[${short}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${short}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==])\n")
endforeach()
if(NOT long STREQUAL "")
  set(why "suites named longer than ${MAX_WIDTH} characters, so that ctest lines pass 80 columns:${long}")
  file(WRITE "${CTEST_FILE}.long.cmake" "message(FATAL_ERROR [==[${why}]==])\n")
  string(APPEND script "add_test([==[${TEST_NAME}_suite_names]==] [==[${CMAKE_COMMAND}]==] -P [==[${CTEST_FILE}.long.cmake]==])\n")
  message(WARNING "${TEST_EXECUTABLE}: ${why}")
endif()
file(WRITE "${CTEST_FILE}" "${script}")
