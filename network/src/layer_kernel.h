#pragma once

// The seam between the algorithm and its machinery. brelvik.cpp states the
// forward pass and the training step phase by phase; the kernels declared
// here run the loops of a phase fast. baseline_kernels.cpp runs on any
// processor: it visits a weight matrix a few rows (sending units) at a time,
// keeping one running value per receiving unit, and with double
// intermediates puts two units in the lanes of one two-double vector (SSE2's
// register on x86, NEON's on aarch64, whatever the compiler makes of it
// elsewhere). The double variant's kernels are written once for any width
// (lane_kernels.h) and built in sets: the baseline's two lanes, AVX2's four
// (avx2_kernels.cpp) and AVX-512's eight (avx512_kernels.cpp), of which the
// widest the processor runs is chosen once.
//
// Whatever the machinery, every kernel gives exactly the bits of the plain
// loop it documents: every sum is formed in ascending order of the sending
// units, every product and sum is formed in T, and every running value is
// rounded to a double where the plain loop stores it. Weight matrices are
// stored as the network stores them, sending unit as the row: the weight from
// sending unit r to receiving unit c is at weights[r * cols + c].

#include <cstddef>
#include <cstdint>
#include <span>

#include "exact_arithmetic.h"

namespace brelvik {

// One layer of the forward pass, all or nothing: forms every unit's sum
//     sums[c] := sum over r ascending of weights[r * cols + c] * x[r],
// and, if every unit's sigmoid argument sums[c] - thresholds[c] lies inside
// the exponential's fast range (where the sigmoid can neither overflow nor
// take the exponential's slow path), stores every activation,
//     values[c] := Sigmoid(sums[c] - thresholds[c]),
// and returns true. Otherwise it stores nothing in values and returns
// false, leaving every sum in sums for the caller to finish one by one.
// `sums` is working storage (its contents after a true return are
// undefined) and may be `values` itself.
//
// With `listed` not null, only the rows listed there (`rows` of them,
// ascending) are visited: the caller lists every r with x[r] != 0.0, and
// knows every weight to be finite, so that each row left out would have
// added w * 0.0 = +-0.0 to a sum that is never -0.0 (it starts at +0.0, and
// s + t is -0.0 only when both are), leaving its bits as they are.
using LayerKernel = bool (*)(const double* x, const double* weights, std::size_t rows, std::size_t cols,
                             const double* thresholds, double* sums, double* values, const std::uint32_t* listed);

// The long double layer kernel: it forms the sums only, of every row, and
// returns false.
LayerKernel ExtendedLayerKernel() noexcept;

// The output error terms: deltas[k] := (y - targets[k]) * y * (1 - y) with
// y = outputs[k], for k < count. Returns the sum of their magnitudes, at
// least the largest of them, or a value that is not finite if one is not.
template <typename T>
double FormOutputDeltas(const double* outputs, const double* targets, std::size_t count, double* deltas);

// The hidden-to-output update with the hidden error sums. For every hidden
// unit j < hidden and output k < outputs:
//     weights[j * outputs + k] := weights[j * outputs + k] - eta * outputDeltas[k] * activations[j],
// then, from the weights as just updated,
//     hiddenDeltas[j] := (sum over k ascending of outputDeltas[k] * weights[j * outputs + k])
//                        * activations[j] * (1 - activations[j]).
template <typename T>
void UpdateHiddenOutputWeights(double* weights, std::size_t hidden, std::size_t outputs, const double* outputDeltas,
                               T eta, const double* activations, double* hiddenDeltas);

// The input-to-hidden update. For every input i < inputs and hidden unit j < hidden:
//     weights[i * hidden + j] := weights[i * hidden + j] - eta * hiddenDeltas[j] * x[i].
template <typename T>
void UpdateInputHiddenWeights(double* weights, std::size_t inputs, std::size_t hidden, const double* hiddenDeltas,
                              T eta, const double* x);

// The double variant's kernels of one instruction set: the layer, and the
// two weight updates (each with the bits of the plain loops above). The
// input-to-hidden update, with `listed` not null, moves only the rows of the
// inputs listed there (`inputs` of them, ascending): the caller lists every
// i with x[i] != 0.0 and knows that no weight is -0.0 and that every value
// the step forms is finite, so that a weight left out would have become
// w - (+-0.0) = w.
struct DoubleKernelSet {
    const char* name;
    LayerKernel layer;
    void (*hiddenOutput)(double* weights, std::size_t hidden, std::size_t outputs, const double* outputDeltas,
                         double eta, const double* activations, double* hiddenDeltas);
    void (*inputHidden)(double* weights, std::size_t inputs, std::size_t hidden, const double* hiddenDeltas, double eta,
                        const double* x, const std::uint32_t* listed);
};

// The sets built for this processor's instruction set families, or nullptr
// where the processor or the build has none: AVX2 and AVX-512 on x86-64
// (avx2_kernels.cpp, avx512_kernels.cpp). The baseline set runs on any
// processor (two lanes: SSE2 on x86, NEON on aarch64).
const DoubleKernelSet* Avx512KernelSet() noexcept;
const DoubleKernelSet* Avx2KernelSet() noexcept;
const DoubleKernelSet& BaselineKernelSet() noexcept;

// Every set this processor runs, the widest first; the baseline set last.
std::span<const DoubleKernelSet* const> AvailableKernelSets() noexcept;

// The set the double variant runs: the widest this processor runs, chosen
// at the first call. Tests choose another with UseKernelSet (nullptr: back
// to the widest), to compare the sets' bits; every set gives the same bits,
// so a network may change sets between calls.
const DoubleKernelSet& ActiveKernelSet() noexcept;
void UseKernelSet(const DoubleKernelSet* set) noexcept;

// The rows of x that are not 0.0, ascending, into `listed`; returns their count.
std::size_t ListNonZero(const double* x, std::size_t count, std::uint32_t* listed) noexcept;

// One threshold's move: a threshold is subtracted in the forward pass, so it
// moves with the error term, threshold := delta * eta + threshold.
template <typename T>
[[gnu::always_inline]] inline double MovedThreshold(double threshold, double delta, T eta)
{
    return double(T(delta) * eta + T(threshold));
}

// thresholds[u] := MovedThreshold(thresholds[u], deltas[u], eta) for u < count.
template <typename T>
void UpdateThresholds(double* thresholds, const double* deltas, std::size_t count, T eta);

// to[v] := from[v] for v < count: a layer's values from working storage, or
// a pattern, to their array. The arrays do not overlap, or are the same.
void CopyValues(const double* from, std::size_t count, double* to) noexcept;

// The largest magnitude among `count` finite values (0.0 for none).
double LargestMagnitude(const double* values, std::size_t count) noexcept;

}  // namespace brelvik
