# The network's results are defined bit for bit, so its arithmetic must stay
# exactly as written: every product and every sum rounded on its own (no
# contraction into a fused multiply-add, which GCC and Clang form wherever the
# instruction set has one) and no optimisation that changes a value (no
# fast-math). The library target carries these flags (network/CMakeLists.txt);
# the builds that compile its sources directly (tests/network/cross_build,
# tests/fuzz) take them from here. The order matters: -fno-fast-math resets
# the contraction mode, so -ffp-contract=off comes after it.
set(BRELVIK_EXACT_ARITHMETIC_FLAGS -fno-fast-math -ffp-contract=off)
# On x86 doubles are computed in SSE2 registers, which round every result to
# a double, never in the x87 unit, which keeps them at 64 significant bits
# until they happen to be stored: that is 32-bit x86's default arithmetic,
# and x86-64's with -mfpmath=387. long double arithmetic stays the x87's on
# every x86 target. Whether the compiler targets x86 is asked of the compiler
# (its predefined macros, with CMAKE_CXX_FLAGS), not of
# CMAKE_SYSTEM_PROCESSOR, which names the host's processor when a cross
# compiler is given only as CMAKE_CXX_COMPILER. (In script mode nothing can be
# compiled and nothing is added: those builds run on the x86-64 host, whose
# default is SSE2.)
if(NOT CMAKE_SCRIPT_MODE_FILE)
  include(CheckCXXSourceCompiles)
  include(CMakePushCheckState)
  cmake_push_check_state(RESET)
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles([[
#if !defined(__x86_64__) && !defined(__i386__)
#error not an x86 target
#endif
int main() { return 0; }
]] BRELVIK_TARGET_IS_X86)
  cmake_pop_check_state()
  if(BRELVIK_TARGET_IS_X86)
    list(APPEND BRELVIK_EXACT_ARITHMETIC_FLAGS -msse2 -mfpmath=sse)
  endif()
endif()
