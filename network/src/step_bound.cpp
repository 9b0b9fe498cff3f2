#include "step_bound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "bit_cast.h"
#include "layer_kernel.h"
#include "pair.h"

namespace brelvik {
namespace {

constexpr double kFiniteBound = 0x1p1000;
constexpr double kUnknown = std::numeric_limits<double>::infinity();

// The largest magnitude of a weight or threshold in a block: magnitudes
// order as bit patterns without the sign, infinity above every finite value
// and NaN above infinity.
std::uint64_t LargestMagnitudeBits(std::span<const double> values) noexcept
{
    std::uint64_t largest = 0;
    for (const double value : values) {
        largest = std::max(largest, BitCast<std::uint64_t>(value) & kMagnitudeBits);
    }
    return largest;
}

// The largest magnitude of a weight or threshold (NaN or infinity if one is
// not finite).
double LargestWeight(const StepArrays& net) noexcept
{
    std::uint64_t largest = 0;
    for (const auto values :
         {net.hiddenThresholds, net.outputThresholds, net.inputHiddenWeights, net.hiddenOutputWeights}) {
        largest = std::max(largest, LargestMagnitudeBits(values));
    }
    return BitCast<double>(largest);
}

// Whether every value lies in [0, 1] (not a NaN).
bool AllInUnitRange(std::span<const double> values) noexcept
{
    return std::all_of(values.begin(), values.end(), [](double value) { return value >= 0.0 && value <= 1.0; });
}

// Whether every value is finite.
bool AllFinite(std::span<const double> values) noexcept
{
    return std::all_of(values.begin(), values.end(), [](double value) { return std::isfinite(value); });
}

// The bounds of step_bound.h from B = weights, D = outputDeltas, X = inputs,
// E = rate. A NaN or an infinity among them gives a bound that is not finite.
StepBound FromMagnitudes(double weights, double outputDeltas, double inputs, double rate) noexcept
{
    const double outputLayer = weights + rate * outputDeltas;
    const double hiddenSums = outputDeltas * outputLayer;
    const double inputLayer = weights + rate * (hiddenSums * 0.25) * (inputs < 1.0 ? 1.0 : inputs);
    // Each compared on its own, so that a NaN anywhere fails.
    const bool finite = outputLayer <= kFiniteBound && hiddenSums <= kFiniteBound && inputLayer <= kFiniteBound;
    return {finite, true, std::max(outputLayer, inputLayer) * (1.0 + 0x1p-30)};
}

// The training step formed exactly as BackPropagate forms it (the kernels
// give the bits of these plain loops), storing only the hidden error terms,
// into `hiddenDeltas`: whether every value it would store is finite.
template <typename T>
bool StepStaysFinite(const StepArrays& net, const double* outputDeltas, double* hiddenDeltas) noexcept
{
    const std::size_t inputs = net.inputs.size();
    const std::size_t hidden = net.hidden.size();
    const std::size_t outputs = net.outputThresholds.size();
    const T eta = T(net.rate);
    const double* x = net.inputs.data();
    const double* h = net.hidden.data();
    bool finite = AllFinite({outputDeltas, outputs});
    for (std::size_t j = 0; j < hidden; ++j) {
        const double* weights = net.hiddenOutputWeights.data() + j * outputs;
        double sum = 0.0;
        for (std::size_t k = 0; k < outputs; ++k) {
            const T delta = T(outputDeltas[k]);
            const double w = double(T(weights[k]) - eta * delta * T(h[j]));
            finite = finite && std::isfinite(w);
            sum = double(delta * T(w) + T(sum));
        }
        hiddenDeltas[j] = double(T(sum) * T(h[j]) * (T(1.0) - T(h[j])));
        finite = finite && std::isfinite(hiddenDeltas[j]);
    }
    for (std::size_t k = 0; k < outputs; ++k) {
        finite = finite && std::isfinite(MovedThreshold<T>(net.outputThresholds[k], outputDeltas[k], eta));
    }
    for (std::size_t i = 0; i < inputs; ++i) {
        const double* weights = net.inputHiddenWeights.data() + i * hidden;
        for (std::size_t j = 0; j < hidden; ++j) {
            finite = finite && std::isfinite(double(T(weights[j]) - eta * T(hiddenDeltas[j]) * T(x[i])));
        }
    }
    for (std::size_t j = 0; j < hidden; ++j) {
        finite = finite && std::isfinite(MovedThreshold<T>(net.hiddenThresholds[j], hiddenDeltas[j], eta));
    }
    return finite;
}

}  // namespace

template <typename T>
StepBound BoundStep(const StepArrays& net, double weightBound, const double* outputDeltas, double deltaSum,
                    double* scratch) noexcept
{
    const double largestInput = LargestMagnitude(net.inputs.data(), net.inputs.size());
    const double rate = std::fabs(net.rate);
    StepBound bound = FromMagnitudes(weightBound, deltaSum, largestInput, rate);
    if (bound.finite) [[likely]] {
        return bound;
    }
    // Whether the inputs and activations are as the bound assumes; only a
    // network read by LoadNetwork can fail.
    const bool keeps = AllFinite(net.inputs) && AllInUnitRange(net.hidden);
    bound = FromMagnitudes(LargestWeight(net), deltaSum, largestInput, rate);
    bound.keeps = keeps;
    if (!(bound.finite && keeps)) {
        bound.finite = StepStaysFinite<T>(net, outputDeltas, scratch);
        bound.weightMagnitude = kUnknown;
    }
    return bound;
}

double WeightBoundAfter(const StepBound& bound, const StepArrays& net) noexcept
{
    if (!bound.keeps) [[unlikely]] {
        return kUnknown;
    }
    return std::isfinite(bound.weightMagnitude) ? bound.weightMagnitude : LargestWeight(net);
}

template StepBound BoundStep<long double>(const StepArrays&, double, const double*, double, double*) noexcept;
template StepBound BoundStep<double>(const StepArrays&, double, const double*, double, double*) noexcept;

}  // namespace brelvik
