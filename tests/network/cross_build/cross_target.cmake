# Builds the library for another processor through the project's own CMake
# (the library target alone, with the toolchain file
# cmake/toolchains/TRIPLE.cmake and CMAKE_CXX_FLAGS=FLAGS), compiles
# checksum.cpp against it with the same compiler and flags (and the library's
# exact-arithmetic ones), statically
# linked, runs it and compares its lines that start with COMPARE ("double" or
# "" for all) with those of REFERENCE (the program as the project builds it).
#
#   cmake -DTRIPLE=i686-linux-gnu "-DFLAGS=-msse2 -mfpmath=sse" -DCOMPARE= -DSOURCE_DIR=<project>
#         -DWORK_DIR=<dir> -DREFERENCE=<cross_build_checksum> -DGENERATOR=Ninja -DMAKE_PROGRAM=<ninja>
#         [-DCOMPILER_ONLY=ON] -P cross_target.cmake
#
# With COMPILER_ONLY the build is configured with CMAKE_CXX_COMPILER=TRIPLE-g++
# and no toolchain file, so that CMake takes the host's processor
# (CMAKE_SYSTEM_PROCESSOR) for the target's.
#
# aarch64, riscv64 and s390x programs run under qemu-aarch64, qemu-riscv64 and
# qemu-s390x. 32-bit x86 programs run natively:
# qemu's x87 unit does not give the processor's bits for the C library's
# expl. Where the kernel cannot run 32-bit programs (ia32 emulation off), the
# program runs under qemu-i386 and the reference under qemu-x86_64, so that
# both see the same emulated x87 unit.
set(compiler ${TRIPLE}-g++)
find_program(cross_compiler ${compiler})
if(NOT cross_compiler)
  message("CrossBuild skipped: ${compiler} not found (Debian: g++-${TRIPLE}, which scripts/install-deps installs)")
  return()
endif()
if(TRIPLE MATCHES "^(aarch64|riscv64|s390x)-")
  set(emulator qemu-${CMAKE_MATCH_1})
elseif(TRIPLE MATCHES "^i.86")
  set(emulator qemu-i386)
  set(reference_emulator qemu-x86_64)
endif()

set(build_dir ${WORK_DIR}/build)
set(program ${WORK_DIR}/checksum)
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
if(COMPILER_ONLY)
  set(target_options -DCMAKE_CXX_COMPILER=${cross_compiler})
else()
  set(target_options --toolchain ${SOURCE_DIR}/cmake/toolchains/${TRIPLE}.cmake)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build_dir} -G ${GENERATOR} -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
          ${target_options} -DCMAKE_BUILD_TYPE=Release
          "-DCMAKE_CXX_FLAGS=${FLAGS}" -DBRELVIK_BUILD_APP=OFF -DBRELVIK_BUILD_TOOLS=OFF -DBUILD_TESTING=OFF
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Configuring for ${TRIPLE} failed:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build_dir} --target brelvik
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Building the library for ${TRIPLE} ${FLAGS} failed:\n${output}")
endif()
# The checksum program compiles the library's plain phases (network/src) and
# so takes the library's exact-arithmetic flags, as a target of the project
# that links the library does; on 32-bit x86 they include SSE2 arithmetic,
# which script mode cannot ask the compiler about.
list(APPEND CMAKE_MODULE_PATH ${SOURCE_DIR}/cmake)
include(ExactArithmetic)
set(exact_flags ${BRELVIK_EXACT_ARITHMETIC_FLAGS})
if(TRIPLE MATCHES "^i.86")
  list(APPEND exact_flags -msse2 -mfpmath=sse)
endif()
execute_process(
  COMMAND ${cross_compiler} ${flags} -std=c++20 -O2 ${exact_flags} -Wall -Wextra -Wconversion -Werror -static
          -I${SOURCE_DIR}/network/include -I${SOURCE_DIR}/network/src
          ${SOURCE_DIR}/tests/network/cross_build/checksum.cpp
          ${build_dir}/network/libbrelvik.a -o ${program}
  RESULT_VARIABLE result ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Compiling the checksum program for ${TRIPLE} ${FLAGS} failed:\n${output}")
endif()

# Runs `command`, sets `out` to its standard output; a program that the
# kernel cannot run leaves `started` false. (The kernel refuses it with
# "Exec format error", upon which the C library's execvp hands the file to
# /bin/sh, which reports a syntax error.)
function(run_checksum out started)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  set(${started} TRUE PARENT_SCOPE)
  if(NOT result MATCHES "^[0-9]+$" OR
     (NOT result EQUAL 0 AND errors MATCHES "Exec format error|cannot execute binary file|Syntax error"))
    set(${started} FALSE PARENT_SCOPE)
    return()
  endif()
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${result}):\n${errors}")
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

set(how "natively")
if(TRIPLE MATCHES "^i.86")
  run_checksum(actual started ${program})
  if(NOT started)
    find_program(emulator_path ${emulator})
    find_program(reference_emulator_path ${reference_emulator})
    if(NOT emulator_path OR NOT reference_emulator_path)
      message("CrossBuild skipped: this kernel does not run 32-bit x86 programs, and ${emulator} or "
              "${reference_emulator} is missing (Debian: qemu-user)")
      return()
    endif()
    set(how "under ${emulator}, the reference under ${reference_emulator} (this kernel does not run 32-bit x86 programs)")
    run_checksum(actual started ${emulator_path} ${program})
    set(REFERENCE ${reference_emulator_path} ${REFERENCE})
  endif()
else()
  find_program(emulator_path ${emulator})
  if(NOT emulator_path)
    message("CrossBuild skipped: ${emulator} not found (Debian: qemu-user, which scripts/install-deps installs)")
    return()
  endif()
  set(how "under ${emulator}")
  run_checksum(actual started ${emulator_path} ${program})
endif()
if(NOT started)
  message(FATAL_ERROR "${program} could not be started")
endif()
run_checksum(expected started ${REFERENCE})

# The lines to compare: those starting with COMPARE.
function(select_lines text out)
  string(REGEX MATCHALL "[^\n]+" lines "${text}")
  set(selected "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^${COMPARE}")
      string(APPEND selected "${line}\n")
    endif()
  endforeach()
  set(${out} "${selected}" PARENT_SCOPE)
endfunction()

message("${TRIPLE} ${FLAGS}, run ${how}:\n${actual}")
select_lines("${actual}" actual_compared)
select_lines("${expected}" expected_compared)
if(NOT actual_compared OR NOT actual_compared STREQUAL expected_compared)
  message(FATAL_ERROR "Checksums differ from the project's build:\n${expected}")
endif()
# The lines not compared must still be there: every network trains.
string(REGEX MATCHALL "\n" actual_lines "${actual}")
string(REGEX MATCHALL "\n" expected_lines "${expected}")
if(NOT actual_lines STREQUAL expected_lines)
  message(FATAL_ERROR "The program printed other lines than the project's build:\n${expected}")
endif()
