# run.cmake: one short, fixed-seed pass of the wire fuzzer over the seeds.
#   cmake -DFUZZER=<program> -DCORPUS=<seed folder> -DWORK=<scratch folder> -P run.cmake
# New inputs go to the scratch folder (the first folder named), never to the
# seeds; it starts empty so that every run is the same run. A finding is
# written to the scratch folder and fails the test.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/found)
execute_process(
  COMMAND ${FUZZER} -seed=1 -runs=200000 -max_total_time=20 -max_len=512
    -artifact_prefix=${WORK}/ ${WORK}/found ${CORPUS}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "wire fuzzer finding (exit ${rc}); see ${WORK}")
endif()
