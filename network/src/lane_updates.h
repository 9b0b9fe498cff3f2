#pragma once

// The double variant's kernels of the training step, written once for any
// vector width beside the forward pass's (lane_kernels.h, whose traits
// class L and vector helpers they use): the hidden-to-output update with
// the hidden error sums, the output error terms, the thresholds' moves and
// the input-to-hidden update. Each gives exactly the bits of the plain
// loops of layer_kernel.h.
//
// The step's phases hand their values on through memory, so each stores
// what the next reads in the widths the next reads it: a vector read of
// values stored one by one, or of a partial vector's store, waits for the
// stores to reach the cache. A layer's arrays are padded for this
// (brelvik.h, Stride): a last vector is stored whole.

#include <cstddef>
#include <cstdint>

#include "lane_kernels.h"

namespace brelvik {
inline namespace BRELVIK_ISA {
namespace lanes {

// ---------------------------------------------------------------------------
// The hidden-to-output update with the hidden error sums
// (UpdateHiddenOutputWeights).

// Tiles tiles of kWidth hidden units from j, at the kWidth outputs from k:
// each unit's outgoing weights move, and the terms delta_k * w_jk of a tile,
// one vector a unit, are transposed into one vector a k, so that the tile's
// sums (a lane a unit) are added in ascending k. The tiles' sums are
// independent chains. The last tile may hold fewer units (lastUnits): its
// other lanes' terms are 0.0, and their weights are neither read nor stored.
template <typename L, std::size_t Tiles>
[[gnu::always_inline]] inline void HiddenTile(double* weights, std::size_t j, std::size_t k, std::size_t outputs,
                                              std::size_t lastUnits, const double* deltas, double eta, const double* h,
                                              V<L> (&sums)[Tiles])
{
    constexpr std::size_t W = L::kWidth;
    const V<L> delta = Load<L>(deltas + k);
    const V<L> step = eta * delta;
    BRELVIK_UNROLLED
    for (std::size_t g = 0; g < Tiles; ++g) {
        V<L> term[W];
        BRELVIK_UNROLLED
        for (std::size_t b = 0; b < W; ++b) {
            if (g + 1 == Tiles && b >= lastUnits) {
                term[b] = V<L>{};
                continue;
            }
            double* w = weights + (j + g * W + b) * outputs + k;
            const V<L> moved = Load<L>(w) - step * h[j + g * W + b];
            Store<L>(w, moved);
            term[b] = delta * moved;
        }
        Transpose<L>(term);
        BRELVIK_UNROLLED
        for (std::size_t m = 0; m < W; ++m) {
            sums[g] = term[m] + sums[g];
        }
    }
}

// The last full vector of outputs from k and the tail after it, for rows of
// outputs that are not a multiple of kWidth: the tail is taken as the row's
// last kWidth outputs, from t = outputs - kWidth, which overlap the vector
// from k. Both vectors of a unit are read before either is stored, so that
// the outputs they share move once (both give them the same bits), and no
// vector straddles the next unit's weights (a partial vector would, and
// would wait for their store to reach the cache). The tail's terms are added
// from the first output past the vector from k.
template <typename L, std::size_t Tiles>
[[gnu::always_inline]] inline void HiddenTailTile(double* weights, std::size_t j, std::size_t k, std::size_t outputs,
                                                  std::size_t lastUnits, const double* deltas, double eta,
                                                  const double* h, V<L> (&sums)[Tiles])
{
    constexpr std::size_t W = L::kWidth;
    const std::size_t t = outputs - W;
    const V<L> delta = Load<L>(deltas + k);
    const V<L> step = eta * delta;
    const V<L> tailDelta = Load<L>(deltas + t);
    const V<L> tailStep = eta * tailDelta;
    BRELVIK_UNROLLED
    for (std::size_t g = 0; g < Tiles; ++g) {
        V<L> term[W];
        V<L> tailTerm[W];
        BRELVIK_UNROLLED
        for (std::size_t b = 0; b < W; ++b) {
            if (g + 1 == Tiles && b >= lastUnits) {
                term[b] = V<L>{};
                tailTerm[b] = V<L>{};
                continue;
            }
            double* w = weights + (j + g * W + b) * outputs;
            const double a = h[j + g * W + b];
            const V<L> original = Load<L>(w + k);
            const V<L> tailOriginal = Load<L>(w + t);
            const V<L> moved = original - step * a;
            const V<L> tailMoved = tailOriginal - tailStep * a;
            Store<L>(w + k, moved);
            Store<L>(w + t, tailMoved);
            term[b] = delta * moved;
            tailTerm[b] = tailDelta * tailMoved;
        }
        Transpose<L>(term);
        Transpose<L>(tailTerm);
        BRELVIK_UNROLLED
        for (std::size_t m = 0; m < W; ++m) {
            sums[g] = term[m] + sums[g];
        }
        for (std::size_t m = k + W - t; m < W; ++m) {
            sums[g] = tailTerm[m] + sums[g];
        }
    }
}

// Tiles tiles of kWidth hidden units from j, the last of lastUnits units,
// for at least kWidth outputs: their weights move and their error terms are
// formed, a vector of outputs at a time (HiddenTile), the last full vector
// with the tail (HiddenTailTile).
template <typename L, std::size_t Tiles>
void HiddenTiles(double* weights, std::size_t j, std::size_t outputs, std::size_t lastUnits, const double* deltas,
                 double eta, const double* h, double* hiddenDeltas)
{
    constexpr std::size_t W = L::kWidth;
    V<L> sums[Tiles] = {};
    const std::size_t full = outputs - outputs % W;
    const std::size_t plain = full == outputs ? full : full - W;
    for (std::size_t k = 0; k < plain; k += W) {
        HiddenTile<L, Tiles>(weights, j, k, outputs, lastUnits, deltas, eta, h, sums);
    }
    if (plain < outputs) {
        HiddenTailTile<L, Tiles>(weights, j, plain, outputs, lastUnits, deltas, eta, h, sums);
    }
    // The last tile whole, its lanes past the layer included (the
    // activations and error terms are padded, see Layer).
    BRELVIK_UNROLLED
    for (std::size_t g = 0; g < Tiles; ++g) {
        const V<L> a = Load<L>(h + j + g * W);
        Store<L>(hiddenDeltas + j + g * W, sums[g] * a * (1.0 - a));
    }
}

// Fewer outputs than lanes: a unit's outgoing weights would fill part of
// one vector, and its partial loads and stores would straddle the next
// unit's weights, which the processor must then order (AMD's wait for the
// straddled stores to reach the cache). Unit by unit in scalars instead:
// each unit's sum is a short chain of its own, and the units overlap.
[[gnu::always_inline]] inline void NarrowHiddenOutput(double* weights, std::size_t hidden, std::size_t outputs,
                                                      const double* deltas, double eta, const double* h,
                                                      double* hiddenDeltas)
{
    for (std::size_t j = 0; j < hidden; ++j) {
        double* w = weights + j * outputs;
        const double a = h[j];
        double sum = 0.0;
        for (std::size_t k = 0; k < outputs; ++k) {
            const double moved = w[k] - eta * deltas[k] * a;
            w[k] = moved;
            sum = deltas[k] * moved + sum;
        }
        hiddenDeltas[j] = sum * a * (1.0 - a);
    }
}

// Three tiles at a time (three chains of additions hide most of an
// addition's latency); the last group of one to three tiles, its last tile
// partial.
template <typename L>
void UpdateHiddenOutput(double* weights, std::size_t hidden, std::size_t outputs, const double* deltas, double eta,
                        const double* h, double* hiddenDeltas)
{
    constexpr std::size_t W = L::kWidth;
    if (outputs < W) {
        NarrowHiddenOutput(weights, hidden, outputs, deltas, eta, h, hiddenDeltas);
        return;
    }
    std::size_t j = 0;
    for (; j + 3 * W < hidden; j += 3 * W) {
        HiddenTiles<L, 3>(weights, j, outputs, W, deltas, eta, h, hiddenDeltas);
    }
    const std::size_t rest = hidden - j;
    const std::size_t lastUnits = rest - (rest - 1) / W * W;
    if (rest > 2 * W) {
        HiddenTiles<L, 3>(weights, j, outputs, lastUnits, deltas, eta, h, hiddenDeltas);
    } else if (rest > W) {
        HiddenTiles<L, 2>(weights, j, outputs, lastUnits, deltas, eta, h, hiddenDeltas);
    } else if (rest > 0) {
        HiddenTiles<L, 1>(weights, j, outputs, lastUnits, deltas, eta, h, hiddenDeltas);
    }
}

// ---------------------------------------------------------------------------
// The output error terms and the thresholds' moves.

// v with its lanes from `count` on 0.0.
template <typename L>
[[gnu::always_inline]] inline V<L> FirstLanes(V<L> v, std::size_t count)
{
    using U = typename L::U;
    U index;
    BRELVIK_UNROLLED
    for (std::size_t l = 0; l < L::kWidth; ++l) {
        index[l] = l;
    }
    const U keep = U(index < count);
    return __builtin_bit_cast(V<L>, __builtin_bit_cast(U, v) & keep);
}

// |x| of each lane, by clearing its sign bit.
template <typename L>
[[gnu::always_inline]] inline V<L> Magnitudes(V<L> v)
{
    using U = typename L::U;
    return __builtin_bit_cast(V<L>, __builtin_bit_cast(U, v) & ~(std::uint64_t{1} << 63));
}

// FormOutputDeltas: deltas[k] := (y - targets[k]) * y * (1 - y), y =
// outputs[k], a vector at a time; the last vector of outputs is read whole
// (outputs are padded, see Layer), its lanes past `count` taken as 0.0,
// and the error terms stored whole. The targets are the caller's, and read
// only to `count`. Returns the sum of the terms' magnitudes (lane by lane,
// then across the lanes): a bound of the step, not a stored value.
template <typename L>
double OutputDeltas(const double* outputs, const double* targets, std::size_t count, double* deltas)
{
    constexpr std::size_t W = L::kWidth;
    V<L> magnitudes{};
    std::size_t k = 0;
    for (; k + W <= count; k += W) {
        const V<L> y = Load<L>(outputs + k);
        const V<L> delta = (y - Load<L>(targets + k)) * y * (1.0 - y);
        Store<L>(deltas + k, delta);
        magnitudes = magnitudes + Magnitudes<L>(delta);
    }
    if (k < count) {
        const V<L> y = FirstLanes<L>(Load<L>(outputs + k), count - k);
        const V<L> delta = (y - L::LoadFirst(targets + k, L::MaskOf(count - k))) * y * (1.0 - y);
        Store<L>(deltas + k, delta);
        magnitudes = magnitudes + Magnitudes<L>(delta);
    }
    double sum = 0.0;
    BRELVIK_UNROLLED
    for (std::size_t l = 0; l < W; ++l) {
        sum += magnitudes[l];
    }
    return sum;
}

// UpdateThresholds: thresholds[u] := deltas[u] * eta + thresholds[u], whole
// vectors, the lanes past `count` included (both arrays are padded).
template <typename L>
void Thresholds(double* thresholds, const double* deltas, std::size_t count, double eta)
{
    for (std::size_t u = 0; u < count; u += L::kWidth) {
        Store<L>(thresholds + u, Load<L>(deltas + u) * eta + Load<L>(thresholds + u));
    }
}

// ---------------------------------------------------------------------------
// The input-to-hidden update (UpdateInputHiddenWeights): every row, or the
// listed rows only (an input of 0.0 leaves its weights as they are, given
// that none is -0.0, see layer_kernel.h).

// With Ones, every row's input is 1.0 (AllOnes, lane_kernels.h) and its
// weights move by the step itself.
template <typename L, std::size_t Block, bool Ones, typename Rows>
void DescendBlock(double* weights, std::size_t r, std::size_t cols, const double* deltas, double eta, const double* x,
                  Rows row)
{
    constexpr std::size_t W = L::kWidth;
    const std::size_t full = cols - cols % W;
    double* w[Block];
    double factor[Block];
    BRELVIK_UNROLLED
    for (std::size_t b = 0; b < Block; ++b) {
        const std::size_t from = row(r + b);
        w[b] = weights + from * cols;
        factor[b] = x[from];
    }
    for (std::size_t c = 0; c < full; c += W) {
        const V<L> step = eta * Load<L>(deltas + c);
        BRELVIK_UNROLLED
        for (std::size_t b = 0; b < Block; ++b) {
            Store<L>(w[b] + c, Load<L>(w[b] + c) - (Ones ? step : step * factor[b]));
        }
    }
    for (std::size_t c = full; c < cols; ++c) {
        const double step = eta * deltas[c];
        BRELVIK_UNROLLED
        for (std::size_t b = 0; b < Block; ++b) {
            w[b][c] = w[b][c] - (Ones ? step : step * factor[b]);
        }
    }
}

template <typename L, typename Rows>
void DescendRows(double* weights, std::size_t rows, std::size_t cols, const double* deltas, double eta, const double* x,
                 Rows row)
{
    std::size_t r = 0;
    for (; r + 4 <= rows; r += 4) {
        if (AllOnes<4>(x, r, row)) {
            DescendBlock<L, 4, true>(weights, r, cols, deltas, eta, x, row);
        } else {
            DescendBlock<L, 4, false>(weights, r, cols, deltas, eta, x, row);
        }
    }
    if (r + 2 <= rows) {
        DescendBlock<L, 2, false>(weights, r, cols, deltas, eta, x, row);
        r += 2;
    }
    if (r < rows) {
        DescendBlock<L, 1, false>(weights, r, cols, deltas, eta, x, row);
    }
}

template <typename L>
void UpdateInputHidden(double* weights, std::size_t inputs, std::size_t hidden, const double* deltas, double eta,
                       const double* x, const std::uint32_t* listed)
{
    if (listed == nullptr) {
        DescendRows<L>(weights, inputs, hidden, deltas, eta, x, DenseRows{});
    } else {
        DescendRows<L>(weights, inputs, hidden, deltas, eta, x, ListedRows{listed});
    }
}

}  // namespace lanes
}  // namespace BRELVIK_ISA
}  // namespace brelvik
