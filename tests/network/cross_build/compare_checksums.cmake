# Compiles the library's sources (network/sources.cmake) and checksum.cpp with COMPILER and FLAGS (and
# the library's exact-arithmetic flags) into WORK_DIR, runs the program and compares its checksums with those printed by
# REFERENCE (the same program as the project builds it).
#
#   cmake -DCOMPILER=g++ "-DFLAGS=-O3 -mavx2" -DSOURCE_DIR=<project> -DWORK_DIR=<dir>
#         -DREFERENCE=<cross_build_checksum> -P compare_checksums.cmake
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
if(FLAGS MATCHES "avx2" AND EXISTS /proc/cpuinfo)
  file(READ /proc/cpuinfo cpuinfo)
  if(NOT cpuinfo MATCHES "avx2")
    message("CrossBuild skipped: this processor has no AVX2")
    return()
  endif()
endif()

list(APPEND CMAKE_MODULE_PATH ${SOURCE_DIR}/cmake)
include(ExactArithmetic)
include(${SOURCE_DIR}/network/sources.cmake)
list(TRANSFORM BRELVIK_LIBRARY_SOURCES PREPEND ${SOURCE_DIR}/network/ OUTPUT_VARIABLE sources)
file(MAKE_DIRECTORY ${WORK_DIR})
set(program ${WORK_DIR}/checksum)
execute_process(
  COMMAND ${COMPILER} ${flags} -std=c++20 ${BRELVIK_EXACT_ARITHMETIC_FLAGS} -I${SOURCE_DIR}/network/include
          -I${SOURCE_DIR}/network/src ${sources}
          ${SOURCE_DIR}/tests/network/cross_build/checksum.cpp -o ${program}
  RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${COMPILER} ${FLAGS} failed:\n${errors}")
endif()

execute_process(COMMAND ${program} RESULT_VARIABLE result OUTPUT_VARIABLE actual)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${program} failed: ${result}")
endif()
execute_process(COMMAND ${REFERENCE} RESULT_VARIABLE result OUTPUT_VARIABLE expected)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${REFERENCE} failed: ${result}")
endif()

message("${COMPILER} ${FLAGS}:\n${actual}")
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "Checksums differ from the project's build:\n${expected}")
endif()
