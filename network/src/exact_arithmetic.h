#pragma once

// The network's results are defined bit for bit: every double operation of
// the library must round to a double at once, and every value stored as a
// double must be rounded exactly where it is stored. Builds in which the
// compiler would keep doubles at a wider precision (the x87 unit's, the
// default arithmetic of 32-bit x86) or change values (fast-math) are refused
// here rather than left to give other bits. The library's CMake target sets
// the flags that avoid both (cmake/ExactArithmetic.cmake); these checks catch
// builds that compile its sources some other way.

#include <cfloat>

#if FLT_EVAL_METHOD != 0
#error \
    "brelvik: double arithmetic is evaluated in excess precision here (FLT_EVAL_METHOD != 0); compile the library with -msse2 -mfpmath=sse"
#endif

#ifdef __FAST_MATH__
#error "brelvik: fast-math changes the library's results; compile it with -fno-fast-math -ffp-contract=off"
#endif
