# Run after a GoogleTest program links (cmake -P): lists its tests and writes
# OUT, a CTest file with one test per test suite (--gtest_filter=Suite.*).
#   PROGRAM  the test program
#   OUT      the CTest file to write
#   DIR      the working folder of the tests
# A suite's tests share one process: a test process under the sanitizers
# costs a second of start-up, many times what most tests take to run.
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed: ${status}")
endif()
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(ctest "")
foreach(line IN LISTS lines)
  # A suite's line is its name and a dot, perhaps followed by "  # TypeParam = ...";
  # its tests follow, indented.
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND ctest
      "add_test([==[${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${DIR}]==])\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${ctest}")
