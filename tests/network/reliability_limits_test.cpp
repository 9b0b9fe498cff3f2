// Limits at their exact edges. The largest weight matrices a network may
// hold: each array is indexed 0 .. 19,999,999, so 20,000,000 weights are
// allowed and the next product two sizes can form, 1064 x 18797 = 20,000,008
// (20,000,001 to 20,000,007 have no factorisation into two sizes up to
// 32767), is not. And where the extended sigmoid's result reaches 0.0.
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "brelvik/brelvik.h"

namespace {

using brelvik::RandomSource;
using brelvik::TBrelvik;
using brelvik::TBrelvikDouble;
using brelvik::test::AllocationCounter;

// Advances a fresh source by `draws` values.
RandomSource After(std::int64_t draws)
{
    RandomSource source;
    for (std::int64_t n = 0; n < draws; ++n) {
        source.Next();
    }
    return source;
}

TEST(Limits, HiddenToOutputMatrixOfExactlyTwentyMillionWeightsIsAllowed)
{
    RandomSource source;
    const TBrelvikDouble net(0, 625, 32000, 0.2, source);
    ASSERT_EQ(20'000'000u, net.HiddenOutputWeights().size());
    // 625 hidden and 32000 output thresholds, then every weight.
    RandomSource expected = After(625 + 32000 + 20'000'000 - 1);
    EXPECT_EQ(expected.Next() - 0.5, net.HiddenOutputWeights().back());
    EXPECT_EQ(expected.State(), source.State());
}

struct OversizedCase {
    std::string matrix;
    std::int16_t inputs, hidden, outputs;
    std::int64_t drawnBeforeTheMatrix;
};

TEST(Limits, SmallestProductAboveTwentyMillionIsARangeErrorAtElementTwentyMillion)
{
    const OversizedCase cases[] = {
        {"InputHiddenWeights", 1064, 18797, 0, 18797},
        {"HiddenOutputWeights", 0, 1064, 18797, 1064 + 18797},
    };
    for (const auto& [matrix, inputs, hidden, outputs, drawnBefore] : cases) {
        SCOPED_TRACE(matrix);
        RandomSource source;
        bool raised = false;
        const AllocationCounter counter;
        try {
            const TBrelvikDouble net(inputs, hidden, outputs, 0.2, source);
        } catch (const brelvik::RangeError& error) {
            raised = true;
            EXPECT_STREQ("Bereichsüberschreitung", error.what());
        }
        const std::int64_t live = counter.LiveBlocks();
        EXPECT_TRUE(raised);
        EXPECT_EQ(0, live);
        EXPECT_EQ(20'000'008u * sizeof(double), counter.LargestBlock());
        // Elements 0 .. 19,999,999 were drawn; element 20,000,000 was refused.
        EXPECT_EQ(After(drawnBefore + 20'000'000).State(), source.State());
    }
}

TEST(Limits, ExtendedSigmoidReachesZeroBetweenTheTwoDoublesAroundMinus1075Ln2)
{
    // At x = -1075 ln 2 = -745.1332191019412076... the quotient is half the
    // smallest subnormal double; above it the result rounds up to that
    // subnormal, below it to 0.0, and no error is raised on either side.
    EXPECT_EQ(std::numeric_limits<double>::denorm_min(), TBrelvik::Sigmoid(-0x1.74910d52d3051p+9));
    EXPECT_EQ(0.0, TBrelvik::Sigmoid(-0x1.74910d52d3052p+9));
}

}  // namespace
