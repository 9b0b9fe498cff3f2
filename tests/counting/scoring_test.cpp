// Scoring a network on every input pattern of the counting task.
#include <array>
#include <cmath>
#include <ios>
#include <sstream>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "comma_locale.h"

#include "brelvik/storage.h"
#include "scoring.h"
#include "training_run.h"

namespace {

using brelvik::counting::LargestIs;
using brelvik::counting::ReportLine;
using brelvik::counting::Score;
using brelvik::counting::ScoreNetwork;
using brelvik::counting::ShownCorrectly;

// Eleven outputs, all clear except `value` at `at`.
std::array<double, 11> OneOutput(int at, double value, double rest = 0.0)
{
    std::array<double, 11> outputs{};
    outputs.fill(rest);
    outputs[std::size_t(at)] = value;
    return outputs;
}

struct ShownCase {
    const char* name;
    std::array<double, 11> outputs;
    int count;
    bool shown;
};

TEST(ShownCorrectly, FollowsTheWindowsExtendedThresholds)
{
    const double justBelowNineTenths = std::nextafter(0.9, 0.0);
    const double justBelowOneTenth = std::nextafter(0.1, 0.0);
    const ShownCase cases[] = {
        {"one-hot at the count", OneOutput(4, 1.0), 4, true},
        {"one-hot elsewhere", OneOutput(4, 1.0), 5, false},
        {"the double 0.9 lies above 0.9L", OneOutput(3, 0.9), 3, true},
        {"just below the double 0.9 is grey", OneOutput(3, justBelowNineTenths), 3, false},
        {"the double 0.1 elsewhere is grey", OneOutput(3, 0.95, 0.1), 3, false},
        {"just below the double 0.1 is clear", OneOutput(3, 0.95, justBelowOneTenth), 3, true},
        {"count 0 at the first output", OneOutput(0, 0.99, 0.01), 0, true},
        {"count 10 at the last output", OneOutput(10, 0.99, 0.01), 10, true},
        {"all grey", OneOutput(2, 0.5, 0.5), 2, false},
    };
    for (const ShownCase& c : cases) {
        EXPECT_EQ(c.shown, ShownCorrectly(c.outputs, c.count)) << c.name;
    }
}

TEST(LargestIs, NeedsTheCountStrictlyAboveEveryOtherOutput)
{
    std::array<double, 11> outputs = OneOutput(7, 0.4, 0.3);
    EXPECT_TRUE(LargestIs(outputs, 7));
    EXPECT_FALSE(LargestIs(outputs, 6));
    outputs[0] = 0.4;  // a tie is no answer
    EXPECT_FALSE(LargestIs(outputs, 7));
    EXPECT_FALSE(LargestIs(outputs, 0));
    outputs[10] = 0.41;
    EXPECT_TRUE(LargestIs(outputs, 10));
    EXPECT_FALSE(LargestIs(outputs, 11));
    EXPECT_FALSE(LargestIs(outputs, -1));
}

TEST(ScoreNetwork, RejectsNetworksThatDoNotCount)
{
    brelvik::RandomSource source;
    EXPECT_THROW(ScoreNetwork(brelvik::TBrelvik(10, 10, 10, 0.2, source)), std::invalid_argument);
    EXPECT_THROW(ScoreNetwork(brelvik::TBrelvikDouble(21, 2, 22, 0.2, source)), std::invalid_argument);
}

// Two inputs, one hidden unit and three outputs with chosen weights: the
// hidden unit is Sigmoid(16 x0 - 8), so b = Sigmoid(-8) with input 0 clear
// and a = Sigmoid(8) with it ticked; no output listens to it, and the outputs
// are the constants a, b and 0.5.
TEST(ScoreNetwork, HandMadeNetworkScoresAsWorkedOut)
{
    std::istringstream text(
        "brelvik-network 1\n"
        "sizes 2 1 3\n"
        "rate 0.2\n"
        "Inputs 0 0\n"
        "Hidden 0\n"
        "Outputs 0 0 0\n"
        "HiddenThresholds 8\n"
        "OutputThresholds -8 8 0\n"
        "InputHiddenWeights 16 0\n"
        "HiddenOutputWeights 0 0 0\n"
        "Targets 0 0 0\n"
        "HiddenDeltas 0\n"
        "OutputDeltas 0 0 0\n");
    const auto net = brelvik::LoadNetwork<long double>(text);
    const Score score = ScoreNetwork(net);

    // Count 0 (one pattern) is ticked at output 0 but output 2 is grey: the
    // largest output is right, the display is not. Counts 1 and 2 are wrong.
    EXPECT_EQ(4, score.patterns);
    const std::vector<int> patterns{1, 2, 1};
    const std::vector<int> largest{1, 0, 0};
    for (std::size_t count = 0; count < 3; ++count) {
        EXPECT_EQ(patterns[count], score.perCount[count].patterns) << "count " << count;
        EXPECT_EQ(0, score.perCount[count].shown) << "count " << count;
        EXPECT_EQ(largest[count], score.perCount[count].largest) << "count " << count;
    }
    EXPECT_EQ(0, score.shown);
    EXPECT_EQ(1, score.largest);

    const double a = brelvik::TBrelvik::Sigmoid(8.0);
    const double b = brelvik::TBrelvik::Sigmoid(-8.0);
    const double count0 = (a - 1) * (a - 1) + b * b + 0.25;
    const double count1 = a * a + (b - 1) * (b - 1) + 0.25;
    const double count2 = a * a + b * b + 0.25;
    EXPECT_DOUBLE_EQ((count0 + 2 * count1 + count2) / 12.0, score.mse);

    // The hidden unit flips between b and a: saturated, not constant. Outputs
    // 0 and 1 sit at a and b throughout; output 2 at 0.5 is not saturated.
    EXPECT_EQ(1, score.hidden.units);
    EXPECT_EQ(1, score.hidden.saturated);
    EXPECT_EQ(0, score.hidden.constant);
    EXPECT_EQ(3, score.outputs.units);
    EXPECT_EQ(2, score.outputs.saturated);
    EXPECT_EQ(2, score.outputs.constant);
}

// A network part way through the window's run, and its score.
template <typename Intermediate>
class ScoredRun : public testing::Test {
protected:
    static constexpr int kSteps = 80'000;

    ScoredRun()
    {
        for (int step = 0; step < kSteps; ++step) {
            run.Step();
        }
        score = ScoreNetwork(run.Network());
    }

    brelvik::counting::TrainingRun<Intermediate> run;
    Score score;
};

using Variants = testing::Types<long double, double>;
TYPED_TEST_SUITE(ScoredRun, Variants);

TYPED_TEST(ScoredRun, CountsEveryPatternOnceUnderItsCount)
{
    const std::vector<int> binomial{1, 10, 45, 120, 210, 252, 210, 120, 45, 10, 1};
    const Score& scored = this->score;
    ASSERT_EQ(binomial.size(), scored.perCount.size());
    int shown = 0;
    int largest = 0;
    for (std::size_t count = 0; count < binomial.size(); ++count) {
        const auto& tally = scored.perCount[count];
        EXPECT_EQ(binomial[count], tally.patterns) << "count " << count;
        EXPECT_LE(tally.shown, tally.largest) << "count " << count;
        EXPECT_LE(tally.largest, tally.patterns) << "count " << count;
        shown += tally.shown;
        largest += tally.largest;
    }
    EXPECT_EQ(1024, scored.patterns);
    EXPECT_EQ(shown, scored.shown);
    EXPECT_EQ(largest, scored.largest);
    // Part way through the run the network counts some patterns but not all.
    EXPECT_LT(0, scored.shown);
    EXPECT_LT(scored.shown, scored.largest);
}

// The score of the run's network after 80,000 steps, pinned from the
// current code (when it was written, it agreed with a count made pattern by
// pattern through the network's public operations). The two variants differ
// only in the last bits of the error.
struct PinnedScore {
    std::array<int, 11> shown;
    std::array<int, 11> largest;
    double mse;
};

template <typename Intermediate>
const PinnedScore kPinned{{0, 0, 0, 0, 36, 252, 0, 0, 0, 0, 0},
                          {0, 0, 45, 120, 210, 252, 210, 120, 45, 0, 0},
                          std::is_same_v<Intermediate, double> ? 0x1.a8dbab1b61f76p-8 : 0x1.a8dbab1b61f81p-8};

TYPED_TEST(ScoredRun, GivesThePinnedScoreForEveryCount)
{
    const PinnedScore& pinned = kPinned<TypeParam>;
    for (std::size_t count = 0; count < 11; ++count) {
        EXPECT_EQ(pinned.shown[count], this->score.perCount[count].shown) << "count " << count;
        EXPECT_EQ(pinned.largest[count], this->score.perCount[count].largest) << "count " << count;
    }
    EXPECT_EQ(pinned.mse, this->score.mse) << std::hexfloat << this->score.mse;
}

TEST(ReportLine, WritesTheProgressLine)
{
    Score score;
    score.patterns = 1024;
    score.shown = 17;
    score.largest = 1003;
    score.mse = 0.0012345678912;
    EXPECT_EQ("step 250000 shown 17/1024 largest 1003/1024 mse 0.0012345679", ReportLine(250000, score));
    // The same in a locale whose decimal mark is a comma, as the window's toolkit may set it.
    const brelvik::testing_support::CommaLocale comma;
    ASSERT_TRUE(comma.Set()) << "no comma locale: localedef and Debian's locales make it";
    EXPECT_EQ("step 250000 shown 17/1024 largest 1003/1024 mse 0.0012345679", ReportLine(250000, score));
}

}  // namespace
