// The window's training run replayed without a window: the first patterns
// after start-up and the thresholds after the first step.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "training_run.h"

namespace {

using brelvik::RandomSource;
using brelvik::counting::DrawPattern;
using brelvik::counting::Pattern;
using brelvik::counting::TrainingRun;

// The ticked inputs of a pattern, numbered from 1 as the window's boxes are.
std::vector<int> TickedBoxes(const Pattern& pattern)
{
    // Index i of the ticked array is box i + 1, so ticked[0] is box 1.
    std::vector<int> boxes;
    for (std::size_t i = 0; i < pattern.ticked.size(); ++i) {
        if (pattern.ticked[i]) {
            boxes.push_back(int(i) + 1);
        }
    }
    return boxes;
}

std::string TenDigits(double value)
{
    char text[40];
    // Printing with ten decimals and comparing the text checks rounding at the same place as the
    // window test's tolerance.
    std::snprintf(text, sizeof text, "%.10f", value);
    return text;
}

struct ExpectedPattern {
    std::vector<int> boxes;
    int count;
};

// The first three patterns after start-up, shared by both tests below; count is the number of
// ticked boxes.
const ExpectedPattern kFirstPatterns[] = {
    {{3, 4, 5, 7, 8, 9}, 6},
    {{2, 3, 6, 7, 8, 9}, 6},
    {{1, 4, 6, 10}, 4},
};

TEST(DrawPattern, FirstPatternsAfterTheNetworkFollowTheWindow)
{
    RandomSource source;
    // Building the 10-10-11 network draws its values first, so the patterns come from the same
    // point in the source as in the window.
    const brelvik::TBrelvik net(10, 10, 11, 0.2, source);
    for (const ExpectedPattern& expected : kFirstPatterns) {
        const Pattern pattern = DrawPattern(source);
        EXPECT_EQ(expected.boxes, TickedBoxes(pattern));
        EXPECT_EQ(expected.count, pattern.count);
    }
}

TEST(DrawPattern, ConsumesExactlyTenValues)
{
    RandomSource source;
    RandomSource reference;
    DrawPattern(source);
    // DrawPattern takes one value for each of the ten inputs, so ten Next calls leave the
    // reference in the same state.
    for (int n = 0; n < 10; ++n) {
        reference.Next();
    }
    EXPECT_EQ(reference.State(), source.State());
}

// Typed over the run's intermediate type: both long double and double must give the same patterns
// and the same ten-decimal thresholds.
template <typename Intermediate>
class TrainingRunTest : public testing::Test {
};

using Variants = testing::Types<long double, double>;
TYPED_TEST_SUITE(TrainingRunTest, Variants);

TYPED_TEST(TrainingRunTest, StepsDrawTheWindowsPatternsInOrder)
{
    TrainingRun<TypeParam> run;
    for (const ExpectedPattern& expected : kFirstPatterns) {
        const Pattern pattern = run.Step();
        EXPECT_EQ(expected.boxes, TickedBoxes(pattern));
        EXPECT_EQ(expected.count, pattern.count);
    }
    // StepsDone counts each Step call once.
    EXPECT_EQ(3, run.StepsDone());
}

TYPED_TEST(TrainingRunTest, FirstStepMovesTheThresholdsToTheWorkedValues)
{
    TrainingRun<TypeParam> run;
    run.Step();
    EXPECT_EQ("-0.3884021613", TenDigits(run.Network().OutputThresholds()[0]));
    EXPECT_EQ("-0.4974572084", TenDigits(run.Network().HiddenThresholds()[0]));

    // The window's own route: its network, then TrainOn the first pattern.
    RandomSource source;
    // Training the network on the first pattern drawn after it was built must reach the same
    // thresholds as TrainingRun's first Step.
    brelvik::TBrelvikOf<TypeParam> net(10, 10, 11, 0.2, source);
    brelvik::counting::TrainOn(net, DrawPattern(source));
    EXPECT_EQ("-0.3884021613", TenDigits(net.OutputThresholds()[0]));
    EXPECT_EQ("-0.4974572084", TenDigits(net.HiddenThresholds()[0]));
}

}  // namespace
