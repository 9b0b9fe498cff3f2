// The double variant's kernel set for processors with AVX2: the kernels of
// lane_kernels.h at four lanes, with masked loads and stores for a layer's
// last, partial vector and gathers for the exponential's table. The lanes
// run the same IEEE operations in the same order as the baseline set's (no
// fused multiply-add: the library is built with -ffp-contract=off, and FMA
// is not enabled here), so the results are the same bits.
//
// Only the kernels are compiled for AVX2; Avx2KernelSet() itself runs on
// any processor and hands the set out only where the processor has AVX2.
#include "layer_kernel.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(BRELVIK_BASELINE_KERNELS)

// Every standard header the kernels and the internal headers below use is
// included here, before the AVX2 region, so that no standard function is
// compiled for AVX2 and shared with baseline code at link time.
#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#define BRELVIK_ISA avx2
#include "lane_kernels.h"

namespace brelvik {
inline namespace BRELVIK_ISA {
namespace {

// The exponential's table by columns, for gathers of eight-byte elements.
struct TableColumns {
    alignas(64) double tails[portable_exp::kTableSize];
    alignas(64) std::uint64_t bits[portable_exp::kTableSize];
};

constexpr TableColumns MakeTableColumns()
{
    TableColumns columns{};
    for (std::size_t j = 0; j < portable_exp::kTableSize; ++j) {
        columns.tails[j] = portable_exp::kTable[j].tail;
        columns.bits[j] = portable_exp::kTable[j].bits;
    }
    return columns;
}

constexpr TableColumns kTableColumns = MakeTableColumns();

struct Avx2Lanes : lanes::PortableLanes<4> {
    using Mask = __m256i;

    static Mask MaskOf(std::size_t count)
    {
        return _mm256_cmpgt_epi64(_mm256_set1_epi64x(static_cast<long long>(count)), _mm256_setr_epi64x(0, 1, 2, 3));
    }

    static V LoadFirst(const double* from, Mask mask) { return _mm256_maskload_pd(from, mask); }

    static void StoreFirst(double* to, V v, Mask mask) { _mm256_maskstore_pd(to, mask, v); }

    template <typename Lanes>
    static bool All(Lanes lanes)
    {
        return _mm256_movemask_pd(__builtin_bit_cast(__m256d, lanes)) == 0xF;
    }

    static void Look(U index, V& tail, U& bits)
    {
        const auto i = __m256i(index);
        tail = _mm256_i64gather_pd(kTableColumns.tails, i, 8);
        bits =
            __builtin_bit_cast(U, _mm256_i64gather_epi64(reinterpret_cast<const long long*>(kTableColumns.bits), i, 8));
    }
};

constexpr DoubleKernelSet kAvx2{"avx2", &lanes::Layer<Avx2Lanes>, &lanes::UpdateHiddenOutput<Avx2Lanes>,
                                &lanes::UpdateInputHidden<Avx2Lanes>};

}  // namespace
}  // namespace BRELVIK_ISA
}  // namespace brelvik

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace brelvik {

const DoubleKernelSet* Avx2KernelSet() noexcept
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available ? &avx2::kAvx2 : nullptr;
}

}  // namespace brelvik

#else

namespace brelvik {

const DoubleKernelSet* Avx2KernelSet() noexcept
{
    return nullptr;
}

}  // namespace brelvik

#endif
