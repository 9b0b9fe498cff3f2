// The double variant's kernel set for processors with AVX-512 (see
// layer_kernel.h): eight units share the lanes of each operation. The
// forward pass of every row has a layer kernel of its own here, the
// exponential's table held in registers; the layer of listed rows and the
// two weight updates are lane_kernels.h's at eight lanes. The lanes run the
// same IEEE operations in the same order as the baseline set's (no fused
// multiply-add: the library is built with -ffp-contract=off, see
// cmake/ExactArithmetic.cmake), so the results are the same bits.
//
// Only the kernels are compiled for AVX-512; Avx512KernelSet() itself runs
// on any processor and hands the set out only where the processor has the
// instructions.
#include "layer_kernel.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(BRELVIK_BASELINE_KERNELS)

// Every standard header the kernels and the internal headers below use is
// included here, before the AVX-512 region, so that no standard function is
// compiled for AVX-512 and shared with baseline code at link time.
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
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f")
// GCC 12's intrinsics start some results from an undefined register, which
// its own analysis then reports as possibly uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define BRELVIK_ISA avx512
#include "blocks.h"
#include "lane_kernels.h"
#include "portable_exp.h"

namespace brelvik {
inline namespace BRELVIK_ISA {
namespace {

// One AVX-512 register of eight doubles, its bit patterns, and its width.
using Register = __m512d;
using RegisterBits = std::uint64_t __attribute__((vector_size(64)));
constexpr std::size_t kRegisterWidth = 8;

// A layer of more than two registers of units is cut into pieces of 8, then
// at most one each of 4, 2 and 1 units, each piece one register of that
// width, and its running sums are stored and read back piece by piece
// between blocks of rows: a piece read back exactly as it was stored is
// forwarded from the store at once, where a wider or masked read would wait
// for the store to complete.
template <std::size_t Width>
struct PieceOf;
template <>
struct PieceOf<8> {
    using Type = __m512d;
};
template <>
struct PieceOf<4> {
    using Type = __m256d;
};
template <>
struct PieceOf<2> {
    using Type = __m128d;
};
template <>
struct PieceOf<1> {
    using Type = double;
};
template <std::size_t Width>
using Piece = typename PieceOf<Width>::Type;

template <std::size_t Width>
Piece<Width> Load(const double* from)
{
    Piece<Width> piece;
    std::memcpy(&piece, from, sizeof piece);
    return piece;
}

template <std::size_t Width>
void Store(double* to, Piece<Width> piece)
{
    std::memcpy(to, &piece, sizeof piece);
}

template <std::size_t Width>
Piece<Width> Broadcast(double value)
{
    return Piece<Width>{} + value;
}

// A piece in the low lanes of a full register, the other lanes 0.0, and back.
template <std::size_t Width>
Register Widen(Piece<Width> piece)
{
    if constexpr (Width == 8) {
        return piece;
    } else if constexpr (Width == 4) {
        return _mm512_zextpd256_pd512(piece);
    } else if constexpr (Width == 2) {
        return _mm512_zextpd128_pd512(piece);
    } else {
        return _mm512_zextpd128_pd512(_mm_set_sd(piece));
    }
}

template <std::size_t Width>
Piece<Width> Narrow(Register lanes)
{
    if constexpr (Width == 8) {
        return lanes;
    } else if constexpr (Width == 4) {
        return _mm512_castpd512_pd256(lanes);
    } else if constexpr (Width == 2) {
        return _mm512_castpd512_pd128(lanes);
    } else {
        return lanes[0];
    }
}

// Calls op.operator()<Width>(first) for the pieces of a layer's units: blocks
// of units, each one register of its width.
template <typename Op>
void InPieces(std::size_t units, const Op& op)
{
    InBlocks<kRegisterWidth>(units, op);
}

// The exponential's table by columns, as static data, so that the registers
// below are loaded from memory written long before, never from stores just
// made (which would wait for the stores to complete).
struct TableColumns {
    alignas(64) double tails[portable_exp::kTableSize];
    alignas(64) double bits[portable_exp::kTableSize];
};

constexpr TableColumns MakeTableColumns()
{
    TableColumns columns{};
    for (std::size_t j = 0; j < portable_exp::kTableSize; ++j) {
        columns.tails[j] = portable_exp::kTable[j].tail;
        columns.bits[j] = __builtin_bit_cast(double, portable_exp::kTable[j].bits);
    }
    return columns;
}

constexpr TableColumns kTableColumns = MakeTableColumns();

// The exponential's table as eight registers of t_j and eight of the bits of
// s_j, j = 0 .. 63, so that a lookup takes permutes rather than a gather
// from memory (a gather's latency is most of a small layer's).
class TableRegisters {
public:
    TableRegisters()
    {
        for (std::size_t q = 0; q < kParts; ++q) {
            tails_[q] = _mm512_load_pd(kTableColumns.tails + q * kRegisterWidth);
            bits_[q] = _mm512_load_pd(kTableColumns.bits + q * kRegisterWidth);
        }
    }

    // t_j and the bits of s_j less j << 46 for j = index mod 64 in each lane.
    void Look(RegisterBits index, Register& tail, RegisterBits& bits) const
    {
        tail = Select(tails_, index);
        bits = __builtin_bit_cast(RegisterBits, Select(bits_, index));
    }

private:
    static constexpr std::size_t kParts = portable_exp::kTableSize / kRegisterWidth;

    // Each permute picks among 16 entries by the index's low four bits; the
    // next two bits choose among the four results.
    static Register Select(const Register (&parts)[kParts], RegisterBits index)
    {
        const auto i = __m512i(index);
        const __mmask8 bit4 = _mm512_test_epi64_mask(i, _mm512_set1_epi64(16));
        const __mmask8 bit5 = _mm512_test_epi64_mask(i, _mm512_set1_epi64(32));
        const Register low = _mm512_mask_blend_pd(bit4, _mm512_permutex2var_pd(parts[0], i, parts[1]),
                                                  _mm512_permutex2var_pd(parts[2], i, parts[3]));
        const Register high = _mm512_mask_blend_pd(bit4, _mm512_permutex2var_pd(parts[4], i, parts[5]),
                                                   _mm512_permutex2var_pd(parts[6], i, parts[7]));
        return _mm512_mask_blend_pd(bit5, low, high);
    }

    Register tails_[kParts];
    Register bits_[kParts];
};

// 1 / (1 + e^-x) of every lane, from minus = -x, when every lane lies inside
// the exponential's fast range.
[[gnu::always_inline]] inline Register FastSigmoid(const TableRegisters& table, Register minus)
{
    using namespace portable_exp;
    const auto argument = ReduceArgument<Register, RegisterBits>(minus);
    Register tail;
    RegisterBits bits;
    table.Look(TableIndex(argument.k), tail, bits);
    const auto [sum, scaleBits] = Combine(argument, tail, bits);
    const auto scale = __builtin_bit_cast(Register, scaleBits);
    return 1.0 / (1.0 + (scale + scale * sum));
}

// Whether every lane lies inside the exponential's fast range.
bool AllFast(Register minus)
{
    using portable_exp::kFastLimit;
    const __mmask8 fast = _mm512_cmp_pd_mask(minus, _mm512_set1_pd(-kFastLimit), _CMP_GT_OQ) &
                          _mm512_cmp_pd_mask(minus, _mm512_set1_pd(kFastLimit), _CMP_LT_OQ);
    return fast == 0xFF;
}

// The minus sigmoid arguments of the Width units from sums, in the low lanes
// of a register; the lanes past the piece hold 0.0, which is inside the
// fast range.
template <std::size_t Width>
Register MinusArguments(const double* sums, const double* thresholds)
{
    return Widen<Width>(-(Load<Width>(sums) - Load<Width>(thresholds)));
}

bool PiecewiseLayer(const double* x, const double* weights, std::size_t rows, std::size_t cols,
                    const double* thresholds, double* sums, double* values)
{
    if (rows == 0) {
        std::fill_n(sums, cols, 0.0);
    }
    // The sums, a few rows at a time: sums[c] := start + weights[b][c] * x[b]
    // for b ascending, start 0.0 for the first block.
    InBlocks<4>(rows, [&]<std::size_t Rows>(std::size_t r) {
        InPieces(cols, [&]<std::size_t Width>(std::size_t c) {
            Piece<Width> sum = r == 0 ? Piece<Width>{} : Load<Width>(sums + c);
            for (std::size_t b = 0; b < Rows; ++b) {
                sum = Load<Width>(weights + (r + b) * cols + c) * Broadcast<Width>(x[r + b]) + sum;
            }
            Store<Width>(sums + c, sum);
        });
    });
    // Every argument in range first; then the sigmoids, piece by piece.
    bool fast = true;
    InPieces(cols, [&]<std::size_t Width>(std::size_t u) {
        fast = fast && AllFast(MinusArguments<Width>(sums + u, thresholds + u));
    });
    if (!fast) {
        return false;
    }
    const TableRegisters table;
    InPieces(cols, [&]<std::size_t Width>(std::size_t u) {
        const Register minus = MinusArguments<Width>(sums + u, thresholds + u);
        Store<Width>(values + u, Narrow<Width>(FastSigmoid(table, minus)));
    });
    return true;
}

// A small layer, of at most two registers of units, keeps its sums in registers
// and reads and writes its partial register under a mask (its weights and
// thresholds were written long before, by the last training step).
__mmask8 LeadingLanes(std::size_t count)
{
    return count >= kRegisterWidth ? __mmask8(0xFF) : __mmask8((1U << count) - 1);
}

bool SmallLayer(const double* x, const double* weights, std::size_t rows, std::size_t cols, const double* thresholds,
                double* sums, double* values)
{
    assert(cols <= 2 * kRegisterWidth);  // Units past the second register would be left unsummed.
    if (cols == 0) {
        return true;  // The layer's arrays may be null.
    }
    // The second register starts 8 units on; without a second part it
    // points at the first and reads nothing.
    const std::size_t second = cols > kRegisterWidth ? kRegisterWidth : 0;
    const __mmask8 firstLanes = LeadingLanes(cols);
    const __mmask8 secondLanes = cols > kRegisterWidth ? LeadingLanes(cols - kRegisterWidth) : __mmask8(0);
    Register firstSums = _mm512_setzero_pd();
    Register secondSums = _mm512_setzero_pd();
    for (std::size_t r = 0; r < rows; ++r) {
        const Register factor = _mm512_set1_pd(x[r]);
        firstSums = _mm512_maskz_loadu_pd(firstLanes, weights + r * cols) * factor + firstSums;
        secondSums = _mm512_maskz_loadu_pd(secondLanes, weights + r * cols + second) * factor + secondSums;
    }
    // Unselected lanes hold 0.0, which is inside the range.
    const Register firstMinus = -(firstSums - _mm512_maskz_loadu_pd(firstLanes, thresholds));
    const Register secondMinus = -(secondSums - _mm512_maskz_loadu_pd(secondLanes, thresholds + second));
    if (!(AllFast(firstMinus) && AllFast(secondMinus))) {
        _mm512_mask_storeu_pd(sums, firstLanes, firstSums);
        _mm512_mask_storeu_pd(sums + second, secondLanes, secondSums);
        return false;
    }
    const TableRegisters table;
    _mm512_mask_storeu_pd(values, firstLanes, FastSigmoid(table, firstMinus));
    if (second != 0) {
        _mm512_mask_storeu_pd(values + second, secondLanes, FastSigmoid(table, secondMinus));
    }
    return true;
}

// The lanes of lane_kernels.h: masked loads and stores, gathers from the
// table's columns.
struct Avx512Lanes : lanes::PortableLanes<8> {
    using Mask = __mmask8;

    static Mask MaskOf(std::size_t count) { return LeadingLanes(count); }

    static V LoadFirst(const double* from, Mask mask) { return _mm512_maskz_loadu_pd(mask, from); }

    static void StoreFirst(double* to, V v, Mask mask) { _mm512_mask_storeu_pd(to, mask, v); }

    template <typename Lanes>
    static bool All(Lanes lanes)
    {
        return _mm512_cmpneq_epi64_mask(__builtin_bit_cast(__m512i, lanes), _mm512_setzero_si512()) == 0xFF;
    }

    static void Look(U index, V& tail, U& bits)
    {
        const auto i = __m512i(index);
        tail = _mm512_i64gather_pd(i, kTableColumns.tails, 8);
        bits = __builtin_bit_cast(U, _mm512_i64gather_pd(i, kTableColumns.bits, 8));
    }
};

bool Layer(const double* x, const double* weights, std::size_t rows, std::size_t cols, const double* thresholds,
           double* sums, double* values, const std::uint32_t* listed)
{
    if (listed != nullptr) {
        return lanes::Layer<Avx512Lanes>(x, weights, rows, cols, thresholds, sums, values, listed);
    }
    return cols <= 2 * kRegisterWidth ? SmallLayer(x, weights, rows, cols, thresholds, sums, values)
                                      : PiecewiseLayer(x, weights, rows, cols, thresholds, sums, values);
}

constexpr DoubleKernelSet kAvx512{"avx512", &Layer, &lanes::UpdateHiddenOutput<Avx512Lanes>,
                                  &lanes::UpdateInputHidden<Avx512Lanes>};

}  // namespace
}  // namespace BRELVIK_ISA
}  // namespace brelvik

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

namespace brelvik {

const DoubleKernelSet* Avx512KernelSet() noexcept
{
    static const bool available = __builtin_cpu_supports("avx512f");
    return available ? &avx512::kAvx512 : nullptr;
}

}  // namespace brelvik

#else

namespace brelvik {

const DoubleKernelSet* Avx512KernelSet() noexcept
{
    return nullptr;
}

}  // namespace brelvik

#endif
