# qe_module(NAME name [SUBDIRS folder ...] [DEPS lib ...] [TEST_DEPS lib ...]
#           [TEST_ENV VAR=value ...])
#
# Makes one library of the folder it is called in and of its SUBDIRS (a large
# folder split by subject; each subfolder is on the include path of this
# folder and of every folder configured after it, so that a header is
# included by its name alone, wherever it lies):
#   *.cpp            the library (minus the files below)
#   *_fake.cpp       the library's test fakes, in NAME_fake, for any test to link
#   *_test.cpp       one GoogleTest program, NAME_tests, registered with CTest
#   *_bench.cpp      one Google Benchmark program, NAME_bench (built, not run)
# With TEST_ENV the test program runs as one CTest test, in one process, with
# those variables in its environment (a program whose tests share one Java
# virtual machine, which also needs sanitizer options of its own).
# Every test program starts with the test environment of testenv.cpp, and so
# does a benchmark that runs the plug-in the way the tests do.
set(QE_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
if((QE_TESTS OR QE_BENCH) AND NOT TARGET qe_testenv)
  add_library(qe_testenv OBJECT ${CMAKE_CURRENT_LIST_DIR}/testenv.cpp)
  target_compile_definitions(qe_testenv PRIVATE QE_TEST_HOME="${CMAKE_BINARY_DIR}/home")
endif()

# qe_test_program(target): what every test program is compiled with. Test
# code is assertions and set-up: unoptimised, it compiles in half the time
# under the sanitizers and runs no slower to notice; the code under test
# keeps its optimisation in its own library.
# Linked as a plain executable, not a position-independent one: a test process
# starts without the dynamic loader's million relocations, a third of its
# start-up under the sanitizers, and CTest starts one process per test.
function(qe_test_program target)
  target_compile_options(${target} PRIVATE -O0)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_link_options(${target} PRIVATE -no-pie)
endfunction()

# qe_test_suites(target): registers a unit-test program with CTest, one test
# per test suite, listed each time the program links (gtestsuites.cmake).
# Until it has linked, a test that fails says so.
function(qe_test_suites target)
  set(suites ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${target}> -D OUT=${suites}
      -D DIR=${CMAKE_CURRENT_BINARY_DIR} -P ${QE_CMAKE_DIR}/gtestsuites.cmake
    VERBATIM)
  file(WRITE ${include}
    "if(EXISTS \"${suites}\")\n  include(\"${suites}\")\n"
    "else()\n  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# qe_module_sources(out folder ...): the library sources of module folders,
# each folder's own and its SUBDIRS' (no tests, fakes or benchmarks), for a
# fuzzer that compiles them again. The folders are configured already.
function(qe_module_sources out)
  set(globs "")
  foreach(dir IN LISTS ARGN)
    get_property(subdirs GLOBAL PROPERTY QE_SUBDIRS_OF_${dir})
    foreach(folder IN ITEMS ${dir} ${subdirs})
      list(APPEND globs ${folder}/*.cpp)
    endforeach()
  endforeach()
  file(GLOB found CONFIGURE_DEPENDS ${globs})
  list(FILTER found EXCLUDE REGEX "_(test|fake|bench)\\.cpp$")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(qe_module)
  cmake_parse_arguments(M "" "NAME" "SUBDIRS;DEPS;TEST_DEPS;TEST_ENV" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  set(subdirs "")
  foreach(sub IN LISTS M_SUBDIRS)
    set(subdir ${CMAKE_CURRENT_SOURCE_DIR}/${sub})
    file(GLOB some CONFIGURE_DEPENDS ${subdir}/*.cpp ${subdir}/*.c)
    list(APPEND all ${some})
    list(APPEND subdirs ${subdir})
    include_directories(${subdir})
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY INCLUDE_DIRECTORIES ${subdir})
  endforeach()
  # The fuzz targets name the folder; they take its subfolders with it.
  set_property(GLOBAL PROPERTY QE_SUBDIRS_OF_${CMAKE_CURRENT_SOURCE_DIR} ${subdirs})
  set(lib_src "")
  set(fake_src "")
  set(test_src "")
  set(bench_src "")
  foreach(f IN LISTS all)
    if(f MATCHES "_test\\.cpp$")
      list(APPEND test_src ${f})
    elseif(f MATCHES "_fake\\.cpp$")
      list(APPEND fake_src ${f})
    elseif(f MATCHES "_bench\\.cpp$")
      list(APPEND bench_src ${f})
    else()
      list(APPEND lib_src ${f})
    endif()
  endforeach()
  add_library(${M_NAME} STATIC ${lib_src})
  target_link_libraries(${M_NAME} PUBLIC ${M_DEPS})
  if(fake_src)
    add_library(${M_NAME}_fake STATIC ${fake_src})
    target_link_libraries(${M_NAME}_fake PUBLIC ${M_NAME})
    # Without the tests a fake is built only for what links it (a benchmark):
    # what a fake needs of the tests' set-up is not there.
    if(NOT QE_TESTS)
      set_target_properties(${M_NAME}_fake PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  endif()
  if(QE_TESTS AND test_src)
    add_executable(${M_NAME}_tests ${test_src})
    target_link_libraries(${M_NAME}_tests PRIVATE ${M_NAME} ${M_TEST_DEPS} qe_testenv GTest::gtest_main GTest::gmock)
    if(fake_src)
      target_link_libraries(${M_NAME}_tests PRIVATE ${M_NAME}_fake)
    endif()
    target_compile_definitions(${M_NAME}_tests PRIVATE QE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    qe_test_program(${M_NAME}_tests)
    # The test framework's headers cost each test file seconds to parse: one
    # precompiled copy a program, where it has more than one file.
    list(LENGTH test_src test_count)
    if(test_count GREATER 1)
      target_precompile_headers(${M_NAME}_tests PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
    endif()
    if(M_TEST_ENV)
      add_test(NAME ${M_NAME}_tests COMMAND ${M_NAME}_tests)
      set_tests_properties(${M_NAME}_tests PROPERTIES
        ENVIRONMENT "${M_TEST_ENV}")
    else()
      qe_test_suites(${M_NAME}_tests)
    endif()
  endif()
  if(QE_BENCH AND bench_src AND benchmark_FOUND)
    add_executable(${M_NAME}_bench ${bench_src})
    target_link_libraries(${M_NAME}_bench PRIVATE ${M_NAME} ${M_TEST_DEPS} benchmark::benchmark_main)
    if(fake_src)
      target_link_libraries(${M_NAME}_bench PRIVATE ${M_NAME}_fake)
    endif()
  endif()
endfunction()

# qe_fuzz_target(MODULE lib NAME name WHAT word ENTRY file
#                SOURCES file ... [DEPENDS file ...] [INCLUDES dir ...] [LIBS lib ...]
#                RUNS n MAX_TIME seconds MAX_LEN bytes [SCRATCH_HOME]
#                [CORPUS folder REPLAY_ENTRY name] [ONLY_WITH option]
#                [SEEDS pattern ...])
#
# Wires one libFuzzer target of a folder, whose seeds lie in fuzz/corpus:
#   - the fuzz ENTRY is linked into MODULE_tests, with QE_FUZZ_CORPUS naming
#     the seeds and fuzzseeds.h on the include path, so that the unit tests
#     replay every seed under the sanitizers of the normal build;
#   - a second target of the same folder names its own CORPUS folder and the
#     REPLAY_ENTRY its entry is called by in MODULE_tests (so that the two
#     entries do not clash there); QE_FUZZ_CORPUS_<NAME> names its seeds;
#   - the fuzzer MODULE_NAME is built beside the main build by clang++-14
#     from SOURCES alone (always with the sanitizers), because libFuzzer
#     comes with clang and the main build may use another compiler; each
#     source is compiled on its own (in parallel, again only when it or a
#     header it includes changed);
#   - ONLY_WITH names an option (OFF unless set) without which the fuzzer of
#     a large part of the system is not built: the seeds are still replayed,
#     and with clang++-14 there every source is still checked (parsed alone,
#     with the fuzzer's own flags and includes) so that a fuzzer nobody builds
#     cannot stop compiling unnoticed;
#   - CTest runs MODULE_NAME_run, one fixed-seed pass bounded by RUNS,
#     MAX_TIME and MAX_LEN (fuzzrun.cmake); SCRATCH_HOME points QE_HOME at
#     the scratch folder for code that makes files there; the files that the
#     SEEDS glob patterns name (test worlds kept elsewhere, examples) seed
#     that pass beside the corpus.
# INCLUDES that names a folder split into SUBDIRS (qe_module) takes its
# subfolders along. Without clang++-14 and its libFuzzer only the seed
# replay is left.
function(qe_fuzz_target)
  cmake_parse_arguments(F "SCRATCH_HOME"
    "MODULE;NAME;WHAT;ENTRY;RUNS;MAX_TIME;MAX_LEN;CORPUS;REPLAY_ENTRY;ONLY_WITH"
    "SOURCES;DEPENDS;INCLUDES;LIBS;SEEDS" ${ARGN})
  if(NOT QE_TESTS)
    return()
  endif()
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  set(corpus ${dir}/fuzz/corpus)
  if(F_CORPUS)
    set(corpus ${F_CORPUS})
  endif()
  target_sources(${F_MODULE}_tests PRIVATE ${F_ENTRY})
  if(F_REPLAY_ENTRY)
    set_source_files_properties(${F_ENTRY} PROPERTIES
      COMPILE_DEFINITIONS "LLVMFuzzerTestOneInput=${F_REPLAY_ENTRY}")
    string(TOUPPER ${F_NAME} upper)
    target_compile_definitions(${F_MODULE}_tests PRIVATE QE_FUZZ_CORPUS_${upper}="${corpus}")
  else()
    target_compile_definitions(${F_MODULE}_tests PRIVATE QE_FUZZ_CORPUS="${corpus}")
  endif()
  target_include_directories(${F_MODULE}_tests PRIVATE ${CMAKE_SOURCE_DIR}/cmake)
  find_program(QE_CLANGXX14 clang++-14)
  set(libfuzzer "")
  if(QE_CLANGXX14)
    execute_process(COMMAND ${QE_CLANGXX14} -print-resource-dir
      OUTPUT_VARIABLE clang_resources OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(libfuzzer ${clang_resources}/lib/linux/libclang_rt.fuzzer-${CMAKE_SYSTEM_PROCESSOR}.a)
  endif()
  if(NOT (QE_CLANGXX14 AND EXISTS "${libfuzzer}"))
    message(STATUS "clang++-14 with libFuzzer not found: the ${F_WHAT} fuzz run is left out")
    return()
  endif()
  # The defines the main build puts on some sources' own lines (the product's
  # version) stand on every fuzzer source's line.
  set(flags -std=c++20 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
    -DQE_PRODUCT_VERSION="${PROJECT_VERSION}" -I${CMAKE_SOURCE_DIR}/cmake)
  foreach(inc IN LISTS F_INCLUDES)
    list(APPEND flags -I${inc})
    get_property(subdirs GLOBAL PROPERTY QE_SUBDIRS_OF_${inc})
    foreach(sub IN LISTS subdirs)
      list(APPEND flags -I${sub})
    endforeach()
  endforeach()
  # Ninja makes the objects' folder itself; the Makefile generator does not.
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}.objs)
  # Each source on its own: compiled into an object, or, for a fuzzer built
  # only when asked, parsed with the same flags into a stamp (no code made, a
  # fraction of a compile's time), part of the default build.
  set(check OFF)
  if(F_ONLY_WITH AND NOT ${F_ONLY_WITH})
    set(check ON)
    message(STATUS "${F_ONLY_WITH} is off: the ${F_WHAT} fuzzer is not built, its seeds replayed "
      "and its sources checked")
  endif()
  set(outputs "")
  set(index 0)
  foreach(src IN LISTS F_SOURCES)
    get_filename_component(stem ${src} NAME_WE)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}.objs/${index}-${stem})
    math(EXPR index "${index} + 1")
    if(check)
      set(out ${out}.checked)
      set(make -fsyntax-only -MT ${out} ${src} COMMAND ${CMAKE_COMMAND} -E touch ${out})
      set(verb Checking)
    else()
      set(out ${out}.o)
      set(make -g -O1 -c ${src} -o ${out})
      set(verb Compiling)
    endif()
    add_custom_command(OUTPUT ${out}
      COMMAND ${QE_CLANGXX14} ${flags} -MD -MF ${out}.d ${make}
      DEPENDS ${src} ${F_DEPENDS} DEPFILE ${out}.d
      COMMENT "${verb} ${stem} for the ${F_WHAT} fuzzer" VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  if(check)
    add_custom_target(${F_MODULE}_${F_NAME}_check ALL DEPENDS ${outputs})
    return()
  endif()
  set(fuzzer ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME})
  add_custom_command(OUTPUT ${fuzzer}
    COMMAND ${QE_CLANGXX14} -fsanitize=fuzzer,address,undefined ${outputs} ${F_LIBS} -o ${fuzzer}
    DEPENDS ${outputs}
    COMMENT "Linking the ${F_WHAT} fuzzer" VERBATIM)
  add_custom_target(${F_MODULE}_${F_NAME} ALL DEPENDS ${fuzzer})
  # A list would be cut at its semicolons on the way to the script.
  string(REPLACE ";" "|" seeds "${F_SEEDS}")
  add_test(NAME ${F_MODULE}_${F_NAME}_run
    COMMAND ${CMAKE_COMMAND} -DFUZZER=${fuzzer} -DCORPUS=${corpus} "-DSEEDS=${seeds}"
      -DWORK=${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}-work -DWHAT=${F_WHAT}
      -DRUNS=${F_RUNS} -DMAX_TIME=${F_MAX_TIME} -DMAX_LEN=${F_MAX_LEN}
      -DSCRATCH_HOME=${F_SCRATCH_HOME}
      -P ${CMAKE_SOURCE_DIR}/cmake/fuzzrun.cmake)
  set_tests_properties(${F_MODULE}_${F_NAME}_run PROPERTIES TIMEOUT 60)
endfunction()
