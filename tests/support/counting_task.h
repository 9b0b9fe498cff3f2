#pragma once

// The counting task the demonstration window trains, for any object with the
// network's SetInput, Propagate, SetTarget and BackPropagate: ten inputs, each
// on when its value from the random source is above 0.5, and the target 1.0
// at the output whose index is the number of inputs on. The benchmark draws
// its patterns, of any width, the same way.

#include <array>
#include <cstdint>
#include <span>

#include "brelvik/random_source.h"

namespace brelvik::test {

inline constexpr std::int16_t kCountingInputs = 10;
inline constexpr std::int16_t kCountingHidden = 10;
inline constexpr std::int16_t kCountingOutputs = 11;
inline constexpr double kCountingRate = 0.2;

// Draws one value from `source` per element of `inputs`, sets the element to
// 1.0 when the value is above 0.5 and to 0.0 otherwise, and returns how many
// are 1.0.
inline int DrawCountingInputs(RandomSource& source, std::span<double> inputs)
{
    int count = 0;
    for (double& input : inputs) {
        const bool on = source.Next() > 0.5;
        input = on ? 1.0 : 0.0;
        count += on ? 1 : 0;
    }
    return count;
}

// Draws one pattern from `patterns` and trains `net` on it once.
template <typename Net>
void TrainCountingStep(Net& net, RandomSource& patterns)
{
    std::array<double, kCountingInputs> inputs;
    const int count = DrawCountingInputs(patterns, inputs);
    for (std::int16_t i = 0; i < kCountingInputs; ++i) {
        net.SetInput(i, inputs[std::size_t(i)]);
    }
    net.Propagate();
    for (std::int16_t k = 0; k < kCountingOutputs; ++k) {
        net.SetTarget(k, k == count ? 1.0 : 0.0);
    }
    net.BackPropagate();
}

// Trains `net` on `steps` patterns drawn from `patterns`.
template <typename Net>
void TrainCounting(Net& net, RandomSource& patterns, int steps)
{
    for (int step = 0; step < steps; ++step) {
        TrainCountingStep(net, patterns);
    }
}

}  // namespace brelvik::test
