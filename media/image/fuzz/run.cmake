# run.cmake: one short, fixed-seed pass of the image fuzzer over the seeds.
#   cmake -DFUZZER=<program> -DCORPUS=<seed folder> -DWORK=<scratch folder> -P run.cmake
# New inputs go to the scratch folder (the first folder named), never to the
# seeds; it starts empty so that every run is the same run. The converters'
# folder of made files lies in the scratch folder too. A finding is written to
# the scratch folder and fails the test.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/found ${WORK}/home)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QE_HOME=${WORK}/home
    ${FUZZER} -seed=1 -runs=100000 -max_total_time=10 -max_len=2048
      -artifact_prefix=${WORK}/ ${WORK}/found ${CORPUS}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "image fuzzer finding (exit ${rc}); see ${WORK}")
endif()
