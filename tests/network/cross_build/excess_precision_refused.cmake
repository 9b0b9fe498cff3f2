# Compiles network/src/brelvik.cpp for 32-bit x86 with the compiler's default
# x87 arithmetic, as a build that bypasses the library's CMake target would,
# and expects the compiler to stop with the library's one-line error naming
# the flags to use.
#
#   cmake -DSOURCE_DIR=<project> -P excess_precision_refused.cmake
find_program(compiler i686-linux-gnu-g++)
if(NOT compiler)
  message("CrossBuild skipped: i686-linux-gnu-g++ not found (Debian: g++-i686-linux-gnu, which scripts/install-deps installs)")
  return()
endif()
execute_process(
  COMMAND ${compiler} -std=c++20 -fsyntax-only -I${SOURCE_DIR}/network/include ${SOURCE_DIR}/network/src/brelvik.cpp
  RESULT_VARIABLE result ERROR_VARIABLE errors)
set(expected "error: #error \"brelvik: double arithmetic is evaluated in excess precision here (FLT_EVAL_METHOD != 0); compile the library with -msse2 -mfpmath=sse\"")
string(FIND "${errors}" "${expected}" found)
if(result EQUAL 0 OR found EQUAL -1)
  message(FATAL_ERROR "The x87 build was not refused with the expected error:\n${errors}")
endif()
message("Refused: ${expected}")
