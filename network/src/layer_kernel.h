#pragma once

// The seam between the algorithm and its machinery. brelvik.cpp states the
// forward pass and the training step phase by phase; the kernels declared
// here run the loops of a phase fast. baseline_kernels.cpp runs on any
// processor: it visits a weight matrix a few rows (sending units) at a time,
// keeping one running value per receiving unit, and with double
// intermediates puts two units in the lanes of one two-double pair (SSE2's
// register on x86, NEON's on aarch64, whatever the compiler makes of it
// elsewhere). wide_kernels.cpp puts eight units in an AVX-512 register.
//
// Whatever the machinery, every kernel gives exactly the bits of the plain
// loop it documents: every sum is formed in ascending order of the sending
// units, every product and sum is formed in T, and every running value is
// rounded to a double where the plain loop stores it. Weight matrices are
// stored as the network stores them, sending unit as the row: the weight from
// sending unit r to receiving unit c is at weights[r * cols + c].

#include <cstddef>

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
using LayerKernel = bool (*)(const double* x, const double* weights, std::size_t rows, std::size_t cols,
                             const double* thresholds, double* sums, double* values);

// The layer kernel for intermediates of type T. For double it is the widest
// kernel this processor runs (they all give the same bits); the long double
// kernel forms the sums only and returns false. The choice is made anew on
// every call, so a caller keeps it.
template <typename T>
LayerKernel ChooseLayerKernel() noexcept;

// The layer kernel built for AVX-512, or nullptr where the processor or the
// build has none.
LayerKernel WideLayer() noexcept;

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
