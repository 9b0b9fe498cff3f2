#pragma once

#include <array>
#include <cstdint>

#include "brelvik/brelvik.h"

namespace brelvik::training {

// The window's counting task: ten inputs, ten hidden units, eleven outputs.
inline constexpr std::int16_t kInputs = 10;
inline constexpr std::int16_t kHidden = 10;
inline constexpr std::int16_t kOutputs = 11;
inline constexpr double kLearningRate = 0.2;

// One input pattern and its count of ticked inputs.
struct Pattern {
    std::array<bool, kInputs> ticked{};
    int count = 0;
};

// Draws ten values from `source`, one per input in order; input i is ticked
// when its value is strictly above 0.5.
Pattern DrawPattern(RandomSource& source);

// One training step on `pattern`: SetInput for the ten inputs (1.0 ticked,
// 0.0 clear), Propagate, SetTarget for the eleven outputs (1.0 at the count,
// 0.0 elsewhere), BackPropagate.
template <typename Intermediate>
void TrainOn(TBrelvikOf<Intermediate>& net, const Pattern& pattern);

}  // namespace brelvik::training
