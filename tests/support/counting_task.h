#pragma once

// The counting task the demonstration window trains, for any object with the
// network's SetInput, Propagate, SetTarget and BackPropagate: ten inputs, each
// on when its value from the random source is above 0.5, and the target 1.0
// at the output whose index is the number of inputs on.

#include <cstdint>

#include "brelvik/random_source.h"

namespace brelvik::test {

inline constexpr std::int16_t kCountingInputs = 10;
inline constexpr std::int16_t kCountingHidden = 10;
inline constexpr std::int16_t kCountingOutputs = 11;
inline constexpr double kCountingRate = 0.2;

// Draws one pattern from `patterns` and trains `net` on it once.
template <typename Net>
void TrainCountingStep(Net& net, RandomSource& patterns)
{
    std::int16_t count = 0;
    for (std::int16_t i = 0; i < kCountingInputs; ++i) {
        const bool on = patterns.Next() > 0.5;
        net.SetInput(i, on ? 1.0 : 0.0);
        count = std::int16_t(count + (on ? 1 : 0));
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
