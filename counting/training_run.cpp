/*
 * Each step draws a pattern from the run's source, trains the network on it and counts the step.
 */
#include "training_run.h"

namespace brelvik::counting {

template <typename Intermediate>
Pattern TrainingRun<Intermediate>::Step()
{
    const Pattern pattern = DrawPattern(source_);
    TrainOn(net_, pattern);
    ++steps_;
    return pattern;
}

template class TrainingRun<long double>;
template class TrainingRun<double>;

}  // namespace brelvik::counting
