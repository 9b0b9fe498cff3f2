#pragma once

// The counting task the demonstration window trains: ten input boxes, each
// ticked when its value from the random source is above 0.5, and eleven
// output boxes, the one whose index is the number of ticked inputs the
// target. The window, the trainer, the tests and the benchmarks all take the
// task from here.

#include <array>
#include <cstdint>

#include "brelvik/random_source.h"

namespace brelvik::counting {

// Ten inputs, ten hidden units, eleven outputs (one per possible count).
inline constexpr std::int16_t kInputs = 10;
inline constexpr std::int16_t kHidden = 10;
inline constexpr std::int16_t kOutputs = 11;
inline constexpr double kLearningRate = 0.2;

// The window's recall display: an output is ticked above 0.9 and clear below
// 0.1, both thresholds held at extended precision and compared with the
// double output (so an output of exactly the double 0.9 is ticked and one of
// exactly the double 0.1 is grey).
inline constexpr long double kClearBelow = 0.1L;
inline constexpr long double kTickedAbove = 0.9L;

constexpr bool ShowsClear(double output) noexcept
{
    return output < kClearBelow;
}

constexpr bool ShowsTicked(double output) noexcept
{
    return output > kTickedAbove;
}

// Draws one value from `source`: true (the box is ticked) when it is
// strictly above 0.5.
inline bool DrawTicked(RandomSource& source) noexcept
{
    return source.Next() > 0.5;
}

// One input pattern and its count of ticked inputs.
struct Pattern {
    std::array<bool, kInputs> ticked{};
    int count = 0;
};

// Draws the ten inputs from `source`, in order.
inline Pattern DrawPattern(RandomSource& source) noexcept
{
    Pattern pattern;
    for (bool& ticked : pattern.ticked) {
        ticked = DrawTicked(source);
        pattern.count += ticked ? 1 : 0;
    }
    return pattern;
}

// One training step on `pattern` for any object with the network's SetInput,
// Propagate, SetTarget and BackPropagate: SetInput for the ten inputs (1.0
// ticked, 0.0 clear), Propagate, SetTarget for the eleven outputs (1.0 at
// the count, 0.0 elsewhere), BackPropagate.
template <typename Net>
void TrainOn(Net& net, const Pattern& pattern)
{
    for (std::int16_t i = 0; i < kInputs; ++i) {
        net.SetInput(i, pattern.ticked[std::size_t(i)] ? 1.0 : 0.0);
    }
    net.Propagate();
    for (std::int16_t k = 0; k < kOutputs; ++k) {
        net.SetTarget(k, k == pattern.count ? 1.0 : 0.0);
    }
    net.BackPropagate();
}

// Trains `net` for `steps` steps, each on a pattern drawn from `patterns`
// just before it. (TBrelvikOf::Train is one step on one pattern.)
template <typename Net>
void TrainSteps(Net& net, RandomSource& patterns, std::int64_t steps)
{
    for (std::int64_t step = 0; step < steps; ++step) {
        TrainOn(net, DrawPattern(patterns));
    }
}

}  // namespace brelvik::counting
