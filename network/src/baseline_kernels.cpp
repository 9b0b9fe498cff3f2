// The kernels of layer_kernel.h for any processor: the long double
// variant's, the small phases of both variants, the double variant's
// baseline kernel set (lane_kernels.h at two lanes), and the choice of the
// set the double variant runs.
//
// Every loop visits a weight matrix a few rows at a time (sending unit as
// the row, as it is stored) and keeps one running value per receiving unit,
// so every unit's sum is still formed in ascending order of the sending
// units, exactly as a unit-by-unit loop forms it, while the weights stream
// through memory contiguously and independent units overlap. With double
// intermediates two units share the lanes of each operation (a Pair), with
// the same IEEE operations as the scalar loops, so the lanes round exactly as
// they do.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <type_traits>
#include <utility>

#include "layer_kernel.h"
#include "pair.h"
#include "portable_exp.h"
#include "blocks.h"
#include "lane_kernels.h"

namespace brelvik {
namespace {

constexpr std::size_t kPairWidth = 2;

// Whether T's loops run on pairs.
template <typename T>
constexpr bool kInPairs = std::is_same_v<T, double>;

// For Rows rows of weights: sums[c] := start + weights[b * cols + c] * x[b]
// for b ascending, rounded after every addition, where start is 0.0 for the
// first block of a layer and sums[c] otherwise.
template <typename T, std::size_t Rows>
void AccumulateRows(const double* __restrict x, const double* __restrict weights, std::size_t cols,
                    double* __restrict sums, bool first)
{
    T factor[Rows];
    for (std::size_t b = 0; b < Rows; ++b) {
        factor[b] = T(x[b]);
    }
    for (std::size_t c = 0; c < cols; ++c) {
        double s = first ? 0.0 : sums[c];
        for (std::size_t b = 0; b < Rows; ++b) {
            s = double(T(weights[b * cols + c]) * factor[b] + T(s));
        }
        sums[c] = s;
    }
}

// weights[b * cols + c] := weights[b * cols + c] - eta * deltas[c] * x[b]
// for Rows sending units.
template <typename T, std::size_t Rows>
void DescendRows(double* __restrict weights, const double* __restrict deltas, std::size_t cols, T eta,
                 const double* __restrict x)
{
    T factor[Rows];
    for (std::size_t b = 0; b < Rows; ++b) {
        factor[b] = T(x[b]);
    }
    for (std::size_t c = 0; c < cols; ++c) {
        const T step = eta * T(deltas[c]);
        for (std::size_t b = 0; b < Rows; ++b) {
            weights[b * cols + c] = double(T(weights[b * cols + c]) - step * factor[b]);
        }
    }
}

// DescendRows, and sums[b] := sum over c ascending of deltas[c] *
// weights[b * cols + c], each term formed from the weight just moved. The
// rows' sums are independent, which hides the latency of each addition.
template <typename T, std::size_t Rows>
void DescendAndDotRows(double* __restrict weights, const double* __restrict deltas, std::size_t cols, T eta,
                       const double* __restrict x, double (&sums)[Rows])
{
    T factor[Rows];
    for (std::size_t b = 0; b < Rows; ++b) {
        factor[b] = T(x[b]);
        sums[b] = 0.0;
    }
    for (std::size_t c = 0; c < cols; ++c) {
        const T delta = T(deltas[c]);
        const T step = eta * delta;
        for (std::size_t b = 0; b < Rows; ++b) {
            const double w = double(T(weights[b * cols + c]) - step * factor[b]);
            weights[b * cols + c] = w;
            sums[b] = double(delta * T(w) + T(sums[b]));
        }
    }
}

// The long double layer kernel: the sums only (see ExtendedLayerKernel).
bool ExtendedLayer(const double* x, const double* weights, std::size_t rows, std::size_t cols,
                   const double* /*thresholds*/, double* sums, double* /*values*/, const std::uint32_t* /*listed*/)
{
    if (rows == 0) {
        std::fill_n(sums, cols, 0.0);
    }
    InBlocks<4>(rows, [&]<std::size_t Rows>(std::size_t r) {
        AccumulateRows<long double, Rows>(x + r, weights + r * cols, cols, sums, r == 0);
    });
    return false;
}

// The baseline set: the kernels of lane_kernels.h at two lanes.
using BaselineLanes = lanes::PortableLanes<kPairWidth>;

constexpr DoubleKernelSet kBaseline
{
#if defined(__x86_64__) || defined(__i386__)
    "sse2",
#elif defined(__aarch64__)
    "neon",
#else
    "portable",
#endif
        &lanes::Layer<BaselineLanes>, &lanes::UpdateHiddenOutput<BaselineLanes>,
        &lanes::UpdateInputHidden<BaselineLanes>
};

std::atomic<const DoubleKernelSet*> gChosenSet{nullptr};

}  // namespace

LayerKernel ExtendedLayerKernel() noexcept
{
    return &ExtendedLayer;
}

const DoubleKernelSet& BaselineKernelSet() noexcept
{
    return kBaseline;
}

std::span<const DoubleKernelSet* const> AvailableKernelSets() noexcept
{
    static const auto sets = [] {
        std::array<const DoubleKernelSet*, 3> found{};
        std::size_t count = 0;
        for (const DoubleKernelSet* set : {Avx512KernelSet(), Avx2KernelSet(), &kBaseline}) {
            if (set != nullptr) {
                found[count++] = set;
            }
        }
        return std::pair{found, count};
    }();
    return {sets.first.data(), sets.second};
}

const DoubleKernelSet& ActiveKernelSet() noexcept
{
    const DoubleKernelSet* set = gChosenSet.load(std::memory_order_relaxed);
    return set != nullptr ? *set : *AvailableKernelSets().front();
}

void UseKernelSet(const DoubleKernelSet* set) noexcept
{
    gChosenSet.store(set, std::memory_order_relaxed);
}

// Branch-free: a pattern's zeros fall anywhere.
std::size_t ListNonZero(const double* x, std::size_t count, std::uint32_t* listed) noexcept
{
    std::size_t found = 0;
    for (std::size_t i = 0; i < count; ++i) {
        listed[found] = std::uint32_t(i);
        found += x[i] != 0.0 ? 1 : 0;
    }
    return found;
}

// With double intermediates the error terms are stored in the pairs in which
// UpdateHiddenOutputWeights reads them (a pair read from two single stores
// waits for the stores to complete).
template <typename T>
double FormOutputDeltas(const double* outputs, const double* targets, std::size_t count, double* deltas)
{
    std::size_t k = 0;
    double magnitudes = 0.0;
    if constexpr (kInPairs<T>) {
        Pair pairMagnitudes{};
        for (; k + kPairWidth <= count; k += kPairWidth) {
            const Pair y = LoadPair(outputs + k);
            const Pair delta = (y - LoadPair(targets + k)) * y * (1.0 - y);
            StorePair(deltas + k, delta);
            pairMagnitudes += Magnitude(delta);
        }
        magnitudes = pairMagnitudes[0] + pairMagnitudes[1];
    }
    for (; k < count; ++k) {
        const T y = T(outputs[k]);
        deltas[k] = double((y - T(targets[k])) * y * (T(1.0) - y));
        magnitudes += std::fabs(deltas[k]);
    }
    return magnitudes;
}

// The long double variant's (the double variant's are its kernel sets'): a
// block of hidden units at a time; each unit's outgoing weights are moved
// first, and its error term is then summed from the weights as just moved.
template <typename T>
void UpdateHiddenOutputWeights(double* weights, std::size_t hidden, std::size_t outputs, const double* outputDeltas,
                               T eta, const double* activations, double* hiddenDeltas)
{
    InBlocks<8>(hidden, [&]<std::size_t Rows>(std::size_t j) {
        double sums[Rows];
        DescendAndDotRows<T, Rows>(weights + j * outputs, outputDeltas, outputs, eta, activations + j, sums);
        for (std::size_t b = 0; b < Rows; ++b) {
            const T h = T(activations[j + b]);
            hiddenDeltas[j + b] = double(T(sums[b]) * h * (T(1.0) - h));
        }
    });
}

// The long double variant's: a few inputs' outgoing weights at a time.
template <typename T>
void UpdateInputHiddenWeights(double* weights, std::size_t inputs, std::size_t hidden, const double* hiddenDeltas,
                              T eta, const double* x)
{
    InBlocks<4>(inputs, [&]<std::size_t Rows>(std::size_t i) {
        DescendRows<T, Rows>(weights + i * hidden, hiddenDeltas, hidden, eta, x + i);
    });
}

// With double intermediates, two units at a time.
template <typename T>
void UpdateThresholds(double* thresholds, const double* deltas, std::size_t count, T eta)
{
    std::size_t u = 0;
    if constexpr (kInPairs<T>) {
        for (; u + kPairWidth <= count; u += kPairWidth) {
            StorePair(thresholds + u, LoadPair(deltas + u) * eta + LoadPair(thresholds + u));
        }
    }
    for (; u < count; ++u) {
        thresholds[u] = MovedThreshold<T>(thresholds[u], deltas[u], eta);
    }
}

// Two pairs a round: a small network's layers are a few registers long, and
// a call to the C library's memmove would cost more than the copy. On x86
// and aarch64 an empty asm that claims the pairs' registers keeps GCC from
// turning the loop into that call; elsewhere the loop is left to the
// compiler.
void CopyValues(const double* from, std::size_t count, double* to) noexcept
{
    std::size_t v = 0;
    for (; v + 4 <= count; v += 4) {
        Pair first = LoadPair(from + v);
        Pair second = LoadPair(from + v + 2);
#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__)
        asm("" : "+x"(first), "+x"(second));
#endif
        StorePair(to + v, first);
        StorePair(to + v + 2, second);
    }
    if (v + 2 <= count) {
        StorePair(to + v, LoadPair(from + v));
        v += 2;
    }
    if (v < count) {
        to[v] = from[v];
    }
}

// A pair at a time: every training step takes it of the inputs.
double LargestMagnitude(const double* values, std::size_t count) noexcept
{
    Pair largest{};
    std::size_t v = 0;
    for (; v + kPairWidth <= count; v += kPairWidth) {
        const Pair magnitude = Magnitude(LoadPair(values + v));
        largest = magnitude > largest ? magnitude : largest;
    }
    const double result = std::max(largest[0], largest[1]);
    return v < count ? std::max(result, std::fabs(values[v])) : result;
}

template double FormOutputDeltas<long double>(const double*, const double*, std::size_t, double*);
template double FormOutputDeltas<double>(const double*, const double*, std::size_t, double*);
template void UpdateHiddenOutputWeights<long double>(double*, std::size_t, std::size_t, const double*, long double,
                                                     const double*, double*);
template void UpdateInputHiddenWeights<long double>(double*, std::size_t, std::size_t, const double*, long double,
                                                    const double*);
template void UpdateThresholds<long double>(double*, const double*, std::size_t, long double);
template void UpdateThresholds<double>(double*, const double*, std::size_t, double);

}  // namespace brelvik
