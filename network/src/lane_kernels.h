#pragma once

// The double variant's kernels written once for any vector width, and
// compiled once per instruction set (baseline_kernels.cpp, avx2_kernels.cpp,
// avx512_kernels.cpp) with a traits class L that supplies the vector of
// L::kWidth doubles and the few operations that differ between instruction
// sets (partial loads and stores, the exponential's table lookup): here the
// traits and the forward pass's layer, in lane_updates.h the step's kernels.
//
// Each kernel gives exactly the bits of the plain loops of layer_kernel.h:
// every lane runs the IEEE double operations of one unit in the order the
// plain loop runs them, and every sum is still formed in ascending order of
// its terms. Two facts let the kernels skip work without changing a bit:
// a running sum starts at +0.0 and so is never -0.0 (s + t is -0.0 only when
// both are), so adding a term of +-0.0 leaves it as it is; and lanes past the
// end of a layer hold 0.0 and are stored, if at all, only in the padding of
// a layer's arrays.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "portable_exp.h"

// Loops over the lanes or the rows of a block run unrolled, so that their
// vectors stay in registers.
#ifndef BRELVIK_UNROLLED
#define BRELVIK_UNROLLED _Pragma("GCC unroll 16")
#endif

namespace brelvik {
inline namespace BRELVIK_ISA {
namespace lanes {

// Row r of a weight matrix's visit, and the index of the sending unit it is.
struct DenseRows {
    std::size_t operator()(std::size_t r) const { return r; }
};

// Only the listed sending units (ascending): the others' values are 0.0.
struct ListedRows {
    const std::uint32_t* list;
    std::size_t operator()(std::size_t r) const { return list[r]; }
};

// Vectors of Width doubles and of their bit patterns (spelled out by width:
// a vector size that depends on a template parameter is not one GCC keeps).
template <std::size_t Width>
struct VectorsOf;
template <>
struct VectorsOf<2> {
    using V = double __attribute__((vector_size(16)));
    using U = std::uint64_t __attribute__((vector_size(16)));
};
template <>
struct VectorsOf<4> {
    using V = double __attribute__((vector_size(32)));
    using U = std::uint64_t __attribute__((vector_size(32)));
};
template <>
struct VectorsOf<8> {
    using V = double __attribute__((vector_size(64)));
    using U = std::uint64_t __attribute__((vector_size(64)));
};

// Traits for any processor: partial loads and stores lane by lane, table
// lookups lane by lane.
template <std::size_t Width>
struct PortableLanes {
    static constexpr std::size_t kWidth = Width;
    using V = typename VectorsOf<Width>::V;
    using U = typename VectorsOf<Width>::U;
    using Mask = std::size_t;

    static Mask MaskOf(std::size_t count) { return count; }

    // The first `count` lanes from memory, the others 0.0.
    static V LoadFirst(const double* from, Mask count)
    {
        V v{};
        for (std::size_t l = 0; l < count; ++l) {
            v[l] = from[l];
        }
        return v;
    }

    static void StoreFirst(double* to, V v, Mask count)
    {
        for (std::size_t l = 0; l < count; ++l) {
            to[l] = v[l];
        }
    }

    // Whether every lane of a comparison's result is true.
    template <typename Lanes>
    static bool All(Lanes lanes)
    {
        bool all = true;
        BRELVIK_UNROLLED
        for (std::size_t l = 0; l < Width; ++l) {
            all = all && lanes[l] != 0;
        }
        return all;
    }

    // t_j and the bits of s_j less j << 46 for j = index in each lane.
    static void Look(U index, V& tail, U& bits)
    {
        BRELVIK_UNROLLED
        for (std::size_t l = 0; l < Width; ++l) {
            double t;
            std::uint64_t b;
            portable_exp::Look(index[l], t, b);
            tail[l] = t;
            bits[l] = b;
        }
    }
};

template <typename L>
using V = typename L::V;

template <typename L>
[[gnu::always_inline]] inline V<L> Load(const double* from)
{
    V<L> v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

template <typename L>
[[gnu::always_inline]] inline void Store(double* to, V<L> v)
{
    std::memcpy(to, &v, sizeof v);
}

// value in every lane (one broadcast; V{} + value would add 0.0 to it first).
template <typename L>
[[gnu::always_inline]] inline V<L> Broadcast(double value)
{
    V<L> v;
    BRELVIK_UNROLLED
    for (std::size_t l = 0; l < L::kWidth; ++l) {
        v[l] = value;
    }
    return v;
}

// rows[b][m] becomes rows[m][b]: the lanes of a tile of terms, one vector a
// sending unit, become one vector a term index.
template <typename L>
[[gnu::always_inline]] inline void Transpose(V<L> (&rows)[L::kWidth])
{
    using Vec = V<L>;
    if constexpr (L::kWidth == 2) {
        const Vec a = __builtin_shufflevector(rows[0], rows[1], 0, 2);
        const Vec b = __builtin_shufflevector(rows[0], rows[1], 1, 3);
        rows[0] = a;
        rows[1] = b;
    } else if constexpr (L::kWidth == 4) {
        const Vec t0 = __builtin_shufflevector(rows[0], rows[1], 0, 4, 2, 6);
        const Vec t1 = __builtin_shufflevector(rows[0], rows[1], 1, 5, 3, 7);
        const Vec t2 = __builtin_shufflevector(rows[2], rows[3], 0, 4, 2, 6);
        const Vec t3 = __builtin_shufflevector(rows[2], rows[3], 1, 5, 3, 7);
        rows[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
        rows[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
        rows[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
        rows[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
    } else {
        static_assert(L::kWidth == 8, "tiles of 2, 4 or 8 lanes");
        Vec t[8];
        BRELVIK_UNROLLED
        for (std::size_t p = 0; p < 8; p += 2) {
            t[p] = __builtin_shufflevector(rows[p], rows[p + 1], 0, 8, 2, 10, 4, 12, 6, 14);
            t[p + 1] = __builtin_shufflevector(rows[p], rows[p + 1], 1, 9, 3, 11, 5, 13, 7, 15);
        }
        Vec u[8];
        BRELVIK_UNROLLED
        for (std::size_t q = 0; q < 8; q += 4) {
            u[q] = __builtin_shufflevector(t[q], t[q + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            u[q + 1] = __builtin_shufflevector(t[q + 1], t[q + 3], 0, 1, 8, 9, 4, 5, 12, 13);
            u[q + 2] = __builtin_shufflevector(t[q], t[q + 2], 2, 3, 10, 11, 6, 7, 14, 15);
            u[q + 3] = __builtin_shufflevector(t[q + 1], t[q + 3], 2, 3, 10, 11, 6, 7, 14, 15);
        }
        BRELVIK_UNROLLED
        for (std::size_t m = 0; m < 4; ++m) {
            rows[m] = __builtin_shufflevector(u[m], u[m + 4], 0, 1, 2, 3, 8, 9, 10, 11);
            rows[m + 4] = __builtin_shufflevector(u[m], u[m + 4], 4, 5, 6, 7, 12, 13, 14, 15);
        }
    }
}

// Whether every lane of minus = -(s - theta) lies inside the exponential's
// fast range.
template <typename L>
[[gnu::always_inline]] inline bool AllFast(V<L> minus)
{
    using portable_exp::kFastLimit;
    return L::All((minus > -kFastLimit) & (minus < kFastLimit));
}

// 1 / (1 + e^-x) of every lane from minus = -x, each lane the bits of the
// baseline kernel's sigmoid, when AllFast(minus).
template <typename L>
[[gnu::always_inline]] inline V<L> FastSigmoid(V<L> minus)
{
    using U = typename L::U;
    const auto argument = portable_exp::ReduceArgument<V<L>, U>(minus);
    V<L> tail;
    U bits;
    L::Look(portable_exp::TableIndex(argument.k), tail, bits);
    const auto [sum, scaleBits] = portable_exp::Combine(argument, tail, bits);
    const V<L> scale = __builtin_bit_cast(V<L>, scaleBits);
    return 1.0 / (1.0 + (scale + scale * sum));
}

// ---------------------------------------------------------------------------
// The forward pass's layer (LayerKernel).

// A layer of at most Count vectors of units keeps its sums in registers.
template <typename L, std::size_t Count, typename Rows>
bool SmallLayer(const double* x, const double* weights, std::size_t rows, std::size_t cols, const double* thresholds,
                double* sums, double* values, Rows row)
{
    constexpr std::size_t W = L::kWidth;
    constexpr std::size_t Last = Count - 1;
    const auto tail = L::MaskOf(cols - Last * W);
    V<L> s[Count] = {};
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t from = row(r);
        const double* w = weights + from * cols;
        const V<L> factor = Broadcast<L>(x[from]);
        BRELVIK_UNROLLED
        for (std::size_t v = 0; v < Last; ++v) {
            s[v] = Load<L>(w + v * W) * factor + s[v];
        }
        s[Last] = L::LoadFirst(w + Last * W, tail) * factor + s[Last];
    }
    V<L> minus[Count];
    bool fast = true;
    BRELVIK_UNROLLED
    for (std::size_t v = 0; v < Count; ++v) {
        const V<L> theta = v < Last ? Load<L>(thresholds + v * W) : L::LoadFirst(thresholds + v * W, tail);
        minus[v] = -(s[v] - theta);
        fast = fast && AllFast<L>(minus[v]);
    }
    if (!fast) {
        BRELVIK_UNROLLED
        for (std::size_t v = 0; v < Last; ++v) {
            Store<L>(sums + v * W, s[v]);
        }
        L::StoreFirst(sums + Last * W, s[Last], tail);
        return false;
    }
    // The last vector whole: values has room past the layer (see Layer).
    BRELVIK_UNROLLED
    for (std::size_t v = 0; v < Count; ++v) {
        Store<L>(values + v * W, FastSigmoid<L>(minus[v]));
    }
    return true;
}

// Whether the Block rows from r all send 1.0 (a one-hot input's value):
// w * 1.0 is w, bit for bit, so their terms need no multiplication.
template <std::size_t Block, typename Rows>
[[gnu::always_inline]] inline bool AllOnes(const double* x, std::size_t r, Rows row)
{
    bool ones = true;
    BRELVIK_UNROLLED
    for (std::size_t b = 0; b < Block; ++b) {
        ones = ones && x[row(r + b)] == 1.0;
    }
    return ones;
}

// Block rows from r into the sums: sums[c] := start + w_b[c] * x_b for b
// ascending, start 0.0 for the first block of a layer; the units past the
// last full vector one at a time. With Ones, every x_b is 1.0 and the term
// is w_b[c] itself.
template <typename L, std::size_t Block, bool Ones, typename Rows>
void AccumulateBlock(const double* x, const double* weights, std::size_t r, std::size_t cols, double* sums, Rows row)
{
    constexpr std::size_t W = L::kWidth;
    const std::size_t full = cols - cols % W;
    const double* w[Block];
    double factor[Block];
    BRELVIK_UNROLLED
    for (std::size_t b = 0; b < Block; ++b) {
        const std::size_t from = row(r + b);
        w[b] = weights + from * cols;
        factor[b] = x[from];
    }
    for (std::size_t c = 0; c < full; c += W) {
        V<L> s = r == 0 ? V<L>{} : Load<L>(sums + c);
        BRELVIK_UNROLLED
        for (std::size_t b = 0; b < Block; ++b) {
            s = (Ones ? Load<L>(w[b] + c) : Load<L>(w[b] + c) * factor[b]) + s;
        }
        Store<L>(sums + c, s);
    }
    for (std::size_t c = full; c < cols; ++c) {
        double s = r == 0 ? 0.0 : sums[c];
        BRELVIK_UNROLLED
        for (std::size_t b = 0; b < Block; ++b) {
            s = (Ones ? w[b][c] : w[b][c] * factor[b]) + s;
        }
        sums[c] = s;
    }
}

// -(sums[c] - thresholds[c]) of the vector of units from c; of the first
// lanes under `mask` only when `partial`.
template <typename L>
V<L> MinusAt(const double* sums, const double* thresholds, std::size_t c, typename L::Mask mask, bool partial)
{
    return partial ? -(L::LoadFirst(sums + c, mask) - L::LoadFirst(thresholds + c, mask))
                   : -(Load<L>(sums + c) - Load<L>(thresholds + c));
}

// A larger layer: four rows at a time (then two, then one), the sums in
// memory between blocks.
template <typename L, typename Rows>
bool LargeLayer(const double* x, const double* weights, std::size_t rows, std::size_t cols, const double* thresholds,
                double* sums, double* values, Rows row)
{
    constexpr std::size_t W = L::kWidth;
    const std::size_t full = cols - cols % W;
    if (rows == 0) {
        for (std::size_t c = 0; c < cols; ++c) {
            sums[c] = 0.0;
        }
    }
    std::size_t r = 0;
    for (; r + 4 <= rows; r += 4) {
        if (AllOnes<4>(x, r, row)) {
            AccumulateBlock<L, 4, true>(x, weights, r, cols, sums, row);
        } else {
            AccumulateBlock<L, 4, false>(x, weights, r, cols, sums, row);
        }
    }
    if (r + 2 <= rows) {
        AccumulateBlock<L, 2, false>(x, weights, r, cols, sums, row);
        r += 2;
    }
    if (r < rows) {
        AccumulateBlock<L, 1, false>(x, weights, r, cols, sums, row);
    }
    const auto tail = L::MaskOf(cols - full);
    bool fast = true;
    for (std::size_t c = 0; c < cols; c += W) {
        fast = fast && AllFast<L>(MinusAt<L>(sums, thresholds, c, tail, c == full));
    }
    if (!fast) {
        return false;
    }
    for (std::size_t c = 0; c < full; c += W) {
        Store<L>(values + c, FastSigmoid<L>(MinusAt<L>(sums, thresholds, c, tail, false)));
    }
    if (full < cols) {
        Store<L>(values + full, FastSigmoid<L>(MinusAt<L>(sums, thresholds, full, tail, true)));
    }
    return true;
}

// The vectors of units a layer may have to keep its sums in registers: with
// AVX2's sixteen registers of four lanes, twelve (a layer of 48 units, such
// as fit's hidden layers of up to 64 units mostly are, sums in registers
// beside the weights and the factor).
template <typename L>
constexpr std::size_t kSmallVectors = L::kWidth >= 8   ? 2
                                      : L::kWidth == 4 ? 12
                                                       : 16 / L::kWidth;

template <typename L, typename Rows, std::size_t Count = 1>
bool SmallOrLargeLayer(const double* x, const double* weights, std::size_t rows, std::size_t cols,
                       const double* thresholds, double* sums, double* values, Rows row)
{
    if constexpr (Count > kSmallVectors<L>) {
        return LargeLayer<L>(x, weights, rows, cols, thresholds, sums, values, row);
    } else {
        if (cols <= Count * L::kWidth) {
            return SmallLayer<L, Count>(x, weights, rows, cols, thresholds, sums, values, row);
        }
        return SmallOrLargeLayer<L, Rows, Count + 1>(x, weights, rows, cols, thresholds, sums, values, row);
    }
}

// The layer kernel: every row, or the listed rows only. The activations'
// last vector is stored whole, lanes past the layer included: `values` is
// a layer's padded part of a block (brelvik.h, Stride), and a vector stored
// whole is read again at once (a partial store would make the next phase's
// reads wait for it to reach the cache).
template <typename L>
bool Layer(const double* x, const double* weights, std::size_t rows, std::size_t cols, const double* thresholds,
           double* sums, double* values, const std::uint32_t* listed)
{
    if (cols == 0) {
        return true;
    }
    return listed == nullptr
               ? SmallOrLargeLayer<L>(x, weights, rows, cols, thresholds, sums, values, DenseRows{})
               : SmallOrLargeLayer<L>(x, weights, rows, cols, thresholds, sums, values, ListedRows{listed});
}

}  // namespace lanes
}  // namespace BRELVIK_ISA
}  // namespace brelvik
