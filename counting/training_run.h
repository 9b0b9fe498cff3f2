#pragma once

#include <cstdint>

#include "brelvik/brelvik.h"
#include "counting_task.h"

namespace brelvik::counting {

// What a training run starts from: the network's learning rate and hidden
// units, and the state of the source that draws its weights and patterns. The
// defaults are the window's at start-up.
struct RunSettings {
    double learningRate = kLearningRate;
    std::int16_t hidden = kHidden;
    std::uint32_t randomState = 0;
};

// The window's training run from start-up: a source in the settings' state,
// the network drawn from it first (231 values for the 10-10-11 network), then
// one pattern of ten values per step, so every run with the same settings
// gives the same weights and the same patterns.
template <typename Intermediate>
class TrainingRun {
public:
    explicit TrainingRun(const RunSettings& settings = {})
        : source_(settings.randomState), net_(kInputs, settings.hidden, kOutputs, settings.learningRate, source_)
    {
    }

    // Draws the next pattern, trains the network on it and returns it.
    Pattern Step();

    std::int64_t StepsDone() const noexcept { return steps_; }
    const TBrelvikOf<Intermediate>& Network() const noexcept { return net_; }

private:
    RandomSource source_;
    TBrelvikOf<Intermediate> net_;
    std::int64_t steps_ = 0;
};

extern template class TrainingRun<long double>;
extern template class TrainingRun<double>;

}  // namespace brelvik::counting
