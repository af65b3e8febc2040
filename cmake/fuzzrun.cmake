# fuzzrun.cmake: one short, fixed-seed pass of a fuzzer over its seeds.
#   cmake -DFUZZER=<program> -DCORPUS=<seed folder> -DWORK=<scratch folder>
#         -DWHAT=<word for messages> -DRUNS=<n> -DMAX_TIME=<s> -DMAX_LEN=<bytes>
#         [-DSCRATCH_HOME=ON] [-DSEEDS=pattern|pattern...] -P fuzzrun.cmake
# New inputs go to the scratch folder (the first folder named), never to the
# seeds; it starts empty so that every run is the same run. The files the
# SEEDS glob patterns name are copied to a folder of the scratch folder,
# which seeds the pass beside the corpus. With SCRATCH_HOME
# the folder of made files (QE_HOME) lies in the scratch folder too, so that
# a run leaves nothing behind elsewhere. A finding is written to the scratch
# folder and fails the test.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/found)
set(extra "")
if(SEEDS)
  string(REPLACE "|" ";" patterns "${SEEDS}")
  file(GLOB seed_files ${patterns})
  if(seed_files)
    file(COPY ${seed_files} DESTINATION ${WORK}/seeds)
    set(extra ${WORK}/seeds)
  endif()
endif()
set(env "")
if(SCRATCH_HOME)
  file(MAKE_DIRECTORY ${WORK}/home)
  set(env ${CMAKE_COMMAND} -E env QE_HOME=${WORK}/home)
endif()
execute_process(
  COMMAND ${env} ${FUZZER} -seed=1 -runs=${RUNS} -max_total_time=${MAX_TIME} -max_len=${MAX_LEN}
    -artifact_prefix=${WORK}/ ${WORK}/found ${CORPUS} ${extra}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${WHAT} fuzzer finding (exit ${rc}); see ${WORK}")
endif()
