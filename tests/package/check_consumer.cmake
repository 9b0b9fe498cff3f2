# Installs the build into a scratch prefix, builds the consumer against it with
# find_package(Brelvik 1.0) and runs it and a program that saves from several
# threads and checks that its umask and signal actions are kept; then checks which versions the
# package's version file accepts.
#   cmake -DBUILD_DIR=... -DCONSUMER_DIR=... -DWORK_DIR=... -DVERSION=<project version> -P check_consumer.cmake
include(${CMAKE_CURRENT_LIST_DIR}/run_command.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/build -G Ninja -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${WORK_DIR}/build/consumer)
message("${run_output}")
if(NOT run_output MATCHES "1 xor 0 = 0\\.99[0-9]")
  message(FATAL_ERROR "the consumer did not learn exclusive-or")
endif()
# Concurrent saves leave the program's umask and signal actions as they were.
run(${WORK_DIR}/build/keeps_to_itself ${WORK_DIR}/saved)
message("${run_output}")

# The same major version is accepted with the same or a lower minor version;
# nothing else is.
string(REPLACE "." ";" parts ${VERSION})
list(GET parts 0 major)
list(GET parts 1 minor)
math(EXPR next_major "${major} + 1")
math(EXPR previous_major "${major} - 1")
math(EXPR next_minor "${minor} + 1")
set(cases "${major}.${minor}=1" "${major}=1" "${major}.0=1"
          "${next_major}.0=0" "${previous_major}=0" "${major}.${next_minor}=0")
set(probe ${WORK_DIR}/version-probe)
file(WRITE ${probe}/CMakeLists.txt [=[
cmake_minimum_required(VERSION 3.25)
project(VersionProbe NONE)
find_package(Brelvik ${WANTED} QUIET)
message("found=${Brelvik_FOUND} version=${Brelvik_VERSION}")
]=])
foreach(case IN LISTS cases)
  string(REPLACE "=" ";" case ${case})
  list(GET case 0 wanted)
  list(GET case 1 accepted)
  file(REMOVE_RECURSE ${probe}/build)
  run(${CMAKE_COMMAND} -S ${probe} -B ${probe}/build -DCMAKE_PREFIX_PATH=${prefix} -DWANTED=${wanted})
  if(accepted)
    set(expected "found=1 version=${VERSION}")
  else()
    set(expected "found=0 ")
  endif()
  string(FIND "${run_output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "find_package(Brelvik ${wanted}) with version ${VERSION} installed: "
                        "expected '${expected}', got:\n${run_output}")
  endif()
  message("find_package(Brelvik ${wanted}): ${expected}")
endforeach()
