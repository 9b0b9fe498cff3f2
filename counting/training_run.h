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

// The window's training run from start-up: a fresh source, the 10-10-11
// network drawn from it first (231 values), then one pattern of ten values per
// step, so every run gives the same weights and the same patterns.
template <typename Intermediate>
class TrainingRun {
public:
    TrainingRun() = default;

    // Draws the next pattern, trains the network on it and returns it.
    Pattern Step();

    std::int64_t StepsDone() const noexcept { return steps_; }
    const TBrelvikOf<Intermediate>& Network() const noexcept { return net_; }

private:
    RandomSource source_;
    TBrelvikOf<Intermediate> net_{kInputs, kHidden, kOutputs, kLearningRate, source_};
    std::int64_t steps_ = 0;
};

extern template class TrainingRun<long double>;
extern template class TrainingRun<double>;

}  // namespace brelvik::training
