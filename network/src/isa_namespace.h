#pragma once

// The library's internal inline code is compiled once for the baseline
// instruction set and, in avx2_kernels.cpp and avx512_kernels.cpp, once more
// for AVX2 and for AVX-512. Each copy
// lives in an inline namespace named after its instruction set, so the
// linker cannot merge the two copies of one inline function and hand the
// AVX-512 one to code that runs on any processor.
#ifndef BRELVIK_ISA
#define BRELVIK_ISA baseline
#endif
