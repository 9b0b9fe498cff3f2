# Installs the build into a scratch prefix and builds the README's example (its
# first C++ block) with the flags of `pkg-config --cflags --libs brelvik`, as
# the README shows, then runs it.
#   cmake -DBUILD_DIR=... -DREADME=... -DWORK_DIR=... -DLIBDIR=<relative libdir> -DCXX=... -DVERSION=...
#         -P check_pkg_config.cmake
include(${CMAKE_CURRENT_LIST_DIR}/run_command.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

file(READ ${README} readme)
set(opening "```cpp\n")
string(FIND "${readme}" "${opening}" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${README} has no C++ example")
endif()
string(LENGTH "${opening}" length)
math(EXPR start "${start} + ${length}")
string(SUBSTRING "${readme}" ${start} -1 example)
string(FIND "${example}" "```" length)
string(SUBSTRING "${example}" 0 ${length} example)
file(WRITE ${WORK_DIR}/example.cpp "${example}")

set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run(pkg-config --modversion brelvik)
string(STRIP "${run_output}" modversion)
if(NOT modversion STREQUAL VERSION)
  message(FATAL_ERROR "pkg-config reports version ${modversion}, the project is ${VERSION}")
endif()
execute_process(COMMAND pkg-config --cflags --libs brelvik OUTPUT_VARIABLE flags COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CXX} -std=c++20 ${WORK_DIR}/example.cpp ${flags} -o ${WORK_DIR}/example)
run(${WORK_DIR}/example)
message("${run_output}")

# The example prints the version from brelvik/version.h, its output and
# squared error before one training step towards 1, and its output after it.
if(NOT run_output MATCHES "^brelvik ([^:]+): ([0-9.]+) \\(squared error [0-9.]+\\), after one step towards 1: ([0-9.]+)\n$")
  message(FATAL_ERROR "unexpected output of the example")
endif()
set(header_version ${CMAKE_MATCH_1})
set(before ${CMAKE_MATCH_2})
set(after ${CMAKE_MATCH_3})
if(NOT header_version STREQUAL VERSION)
  message(FATAL_ERROR "brelvik/version.h says ${header_version}, the project is ${VERSION}")
endif()
if(NOT after GREATER before)
  message(FATAL_ERROR "one training step towards 1 did not raise the output")
endif()
