// Limits at their exact edges. The largest weight matrices a network may
// hold: each array is indexed 0 .. 19,999,999, so 20,000,000 weights are
// allowed and the next product two sizes can form, 1064 x 18797 = 20,000,008
// (20,000,001 to 20,000,007 have no factorisation into two sizes up to
// 32767), is not. And where the extended sigmoid's result reaches 0.0.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "brelvik/brelvik.h"
#include "expect_error.h"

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

// A network whose one weight matrix lies at or beyond the limit, and the
// thresholds drawn before that matrix's weights.
struct MatrixLimitCase {
    std::string name;
    bool extended;  // TBrelvik, else TBrelvikDouble
    std::int16_t inputs, hidden, outputs;
    bool inputToHidden;  // the matrix at the limit; else hidden-to-output
    std::int64_t drawnBeforeTheMatrix;
};

constexpr std::int64_t kMaxElements = 20'000'000;

// An allowed matrix holds every weight, the last one drawn last; a larger one
// is a RangeError at element 20,000,000. Either way the matrix was obtained
// as one block and no block stays obtained.
template <typename Net>
void ExpectMatrixLimit(const MatrixLimitCase& limit)
{
    const std::int64_t elements = limit.inputToHidden ? limit.inputs * limit.hidden : limit.hidden * limit.outputs;
    RandomSource source;
    const AllocationCounter counter;
    if (elements <= kMaxElements) {
        const Net net(limit.inputs, limit.hidden, limit.outputs, 0.2, source);
        const auto matrix = limit.inputToHidden ? net.InputHiddenWeights() : net.HiddenOutputWeights();
        ASSERT_EQ(std::size_t(elements), matrix.size());
        RandomSource expected = After(limit.drawnBeforeTheMatrix + elements - 1);
        EXPECT_EQ(expected.Next() - 0.5, matrix.back());
    } else {
        brelvik::test::ExpectError({limit.name,
                                    [&] { const Net net(limit.inputs, limit.hidden, limit.outputs, 0.2, source); },
                                    typeid(brelvik::RangeError), "Bereichsüberschreitung"});
    }
    EXPECT_EQ(0, counter.LiveBlocks());
    EXPECT_EQ(std::size_t(elements) * sizeof(double), counter.LargestBlock());
    // Elements 0 .. 19,999,999 at the most were drawn.
    EXPECT_EQ(After(limit.drawnBeforeTheMatrix + std::min(elements, kMaxElements)).State(), source.State());
}

TEST(Limits, WeightMatrixOfTwentyMillionIsAllowedAndElementTwentyMillionIsARangeError)
{
    const MatrixLimitCase cases[] = {
        // The hidden thresholds, then every weight.
        {"InputHiddenWeights of exactly 20,000,000", false, 625, 32000, 0, true, 32000},
        // The hidden and the output thresholds, then every weight.
        {"HiddenOutputWeights of exactly 20,000,000", false, 0, 625, 32000, false, 625 + 32000},
        {"InputHiddenWeights of 20,000,008", false, 1064, 18797, 0, true, 18797},
        {"HiddenOutputWeights of 20,000,008", false, 0, 1064, 18797, false, 1064 + 18797},
        // 16383 x 16385 = 268,435,455 weights: the block of 2 GB is allowed,
        // the array's index range is not.
        {"InputHiddenWeights of 268,435,455", true, 16383, 16385, 1, true, 16385 + 1},
    };
    for (const MatrixLimitCase& limit : cases) {
        SCOPED_TRACE(limit.name);
        if (limit.extended) {
            ExpectMatrixLimit<TBrelvik>(limit);
        } else {
            ExpectMatrixLimit<TBrelvikDouble>(limit);
        }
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
