#pragma once

#include <cstdint>

#include "brelvik/brelvik.h"
#include "counting_task.h"

namespace brelvik::counting {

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

}  // namespace brelvik::counting
