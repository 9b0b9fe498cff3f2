// A training run stopped and resumed from nothing but its saved network and
// the stored state of its random source goes on exactly as the run that
// never stopped.
#include <cstdint>
#include <sstream>

#include <gtest/gtest.h>

#include "brelvik/random_source.h"
#include "brelvik/storage.h"
#include "counting_task.h"
#include "network_state.h"
#include "variants.h"

namespace {

using brelvik::RandomSource;

template <typename Net>
class ResumedRun : public testing::Test {
};

using brelvik::test::Variants;
TYPED_TEST_SUITE(ResumedRun, Variants);

TYPED_TEST(ResumedRun, EqualsTheUninterruptedRunBitForBit)
{
    using Intermediate = typename brelvik::test::IntermediateOf<TypeParam>::type;
    constexpr int kStepsBefore = 700;
    constexpr int kStepsAfter = 700;
    RandomSource source;
    TypeParam uninterrupted(brelvik::counting::kInputs, brelvik::counting::kHidden, brelvik::counting::kOutputs,
                            brelvik::counting::kLearningRate, source);
    brelvik::counting::TrainSteps(uninterrupted, source, kStepsBefore);

    // What a resumed run keeps: the saved network and the source's state.
    std::stringstream saved;
    brelvik::SaveNetwork(saved, uninterrupted);
    const std::uint32_t state = source.State();

    brelvik::counting::TrainSteps(uninterrupted, source, kStepsAfter);

    TypeParam resumed = brelvik::LoadNetwork<Intermediate>(saved);
    RandomSource restored(state);
    brelvik::counting::TrainSteps(resumed, restored, kStepsAfter);

    brelvik::test::ExpectSameNetwork(uninterrupted, resumed);
    EXPECT_EQ(source.State(), restored.State());
}

}  // namespace
