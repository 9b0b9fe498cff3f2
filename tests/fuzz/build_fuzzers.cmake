# cmake -DCLANGXX=... -DSOURCE_DIR=... -DBUILD_DIR=... -P build_fuzzers.cmake
# Configures and builds the fuzz targets with clang++ and makes a scratch
# corpus folder per target, so that runs never write into the seed corpus.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN}\nfailed (${result}):\n${output}")
  endif()
endfunction()

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -G Ninja -DCMAKE_CXX_COMPILER=${CLANGXX})
run(${CMAKE_COMMAND} --build ${BUILD_DIR})
file(GLOB targets RELATIVE ${SOURCE_DIR}/corpus ${SOURCE_DIR}/corpus/*)
foreach(target IN LISTS targets)
  file(MAKE_DIRECTORY ${BUILD_DIR}/corpus/${target})
endforeach()
