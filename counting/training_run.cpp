#include "training_run.h"

namespace brelvik::training {

Pattern DrawPattern(RandomSource& source)
{
    Pattern pattern;
    for (std::size_t i = 0; i < pattern.ticked.size(); ++i) {
        pattern.ticked[i] = source.Next() > 0.5;
        pattern.count += pattern.ticked[i] ? 1 : 0;
    }
    return pattern;
}

template <typename Intermediate>
void TrainOn(TBrelvikOf<Intermediate>& net, const Pattern& pattern)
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

template void TrainOn(TBrelvik&, const Pattern&);
template void TrainOn(TBrelvikDouble&, const Pattern&);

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

}  // namespace brelvik::training
