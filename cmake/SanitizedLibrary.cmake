# For the small projects under tests/ that build the library from its
# sources with sanitizers of their own (tests/fuzz, tests/threads): the main
# project's language settings, warnings and exact arithmetic, and
#   brelvik_sanitized_library(NAME [OPTION...])
# which makes the static library NAME of every library source, compiled with
# the library's exact-arithmetic flags and the OPTIONs, and
#   brelvik_sanitized_fitting_library(NAME NETWORK [OPTION...])
# which does the same for the fitting library's sources, over NETWORK (a
# library that brelvik_sanitized_library made). The project links its
# sanitizers' INTERFACE target to NAME, PUBLIC, so that they reach every
# program built on it.
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
include(Warnings)
include(ExactArithmetic)

set(BRELVIK_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/..)

function(brelvik_sanitized_library name)
  include(${BRELVIK_SOURCE_DIR}/network/sources.cmake)
  list(TRANSFORM BRELVIK_LIBRARY_SOURCES PREPEND ${BRELVIK_SOURCE_DIR}/network/ OUTPUT_VARIABLE sources)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${BRELVIK_SOURCE_DIR}/network/include)
  target_compile_options(${name} PUBLIC ${BRELVIK_EXACT_ARITHMETIC_FLAGS} PRIVATE ${ARGN})
  target_link_libraries(${name} PRIVATE brelvik_warnings)
endfunction()

function(brelvik_sanitized_fitting_library name network)
  include(${BRELVIK_SOURCE_DIR}/fitting/sources.cmake)
  list(TRANSFORM BRELVIK_FITTING_SOURCES PREPEND ${BRELVIK_SOURCE_DIR}/fitting/ OUTPUT_VARIABLE sources)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${BRELVIK_SOURCE_DIR}/fitting/include)
  target_compile_options(${name} PUBLIC ${BRELVIK_EXACT_ARITHMETIC_FLAGS} PRIVATE ${ARGN})
  target_link_libraries(${name} PUBLIC ${network} PRIVATE brelvik_warnings)
endfunction()
