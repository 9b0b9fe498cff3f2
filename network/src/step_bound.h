#pragma once

// Keeping a training step finite.
//
// A training step stores nothing until it knows that every value it stores
// is finite. It knows this from magnitudes alone, in a few operations per
// unit: with every weight and threshold at most B in magnitude, the output
// error terms summing to at most D in magnitude, every activation in [0, 1],
// every input at most X in magnitude and the rate at most E,
//   - an output-layer weight or threshold moves by at most E D, so it ends at
//     most W1 = B + E D;
//   - a hidden error sum is at most D W1, and the error term a quarter of
//     that (h (1 - h) <= 1/4), Dh = D W1 / 4;
//   - an input-layer weight or hidden threshold moves by at most E Dh max(X, 1),
//     so it ends at most W2 = B + E Dh max(X, 1).
// Every product and partial sum the step forms is at most one of these. The
// bounds are computed in double, so rounded, and with sums of up to 32767
// terms the true values can exceed them by a factor of no more than
// 1 + 2^-34; a bound below 2^1000 therefore means every value is finite. B
// is carried from step to step as max(W1, W2) with room for that factor.
// It only grows, so every few thousand steps (every few hundred for
// networks of a thousand units) it reaches 2^1000 and is measured afresh
// from the weights. When even the measured bound is too large, the step is
// formed once without storing it, to tell exactly whether every value is
// finite, and only then taken.
//
// The inputs and activations need no check on this path: SetInput takes
// only finite values, every Propagate leaves Hidden in [0, 1], and B is
// carried only while both are known to hold. A network read by LoadNetwork,
// whose arrays may hold anything, starts with B unknown (infinite), and a
// step keeps the B it measures only where both hold.

#include <span>

namespace brelvik {

// The arrays and the rate a training step reads, as the network holds them
// before the step.
struct StepArrays {
    std::span<const double> inputs;
    std::span<const double> hidden;
    std::span<const double> hiddenThresholds;
    std::span<const double> outputThresholds;
    std::span<const double> inputHiddenWeights;
    std::span<const double> hiddenOutputWeights;
    double rate;
};

struct StepBound {
    // Every value the step stores is finite.
    bool finite;
    // The inputs and activations are as the bound assumes, so that B can be
    // kept after the step.
    bool keeps;
    // B after the step: the magnitude no weight or threshold exceeds then;
    // +infinity when it is to be measured after the step.
    double weightMagnitude;
};

// Whether the step from `net` with these output error terms (D = deltaSum,
// the sum of their magnitudes) stays finite, from B = weightBound and, where
// that does not tell, from the step itself, formed without storing it
// (`scratch` takes its hidden error terms, one per hidden unit).
template <typename T>
StepBound BoundStep(const StepArrays& net, double weightBound, const double* outputDeltas, double deltaSum,
                    double* scratch) noexcept;

// B for the next step, from the bound of the step just taken and the
// arrays as that step left them: +infinity (unknown) when the bound did not
// keep.
double WeightBoundAfter(const StepBound& bound, const StepArrays& net) noexcept;

}  // namespace brelvik
