// The errors the network raises: their types, their messages, and what they
// leave behind.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "brelvik/brelvik.h"
#include "expect_error.h"
#include "network_state.h"

namespace {

using brelvik::RandomSource;
using brelvik::TBrelvik;
using brelvik::TBrelvikDouble;
using brelvik::test::ExpectError;
using brelvik::test::ErrorCase;

template <typename Net>
void Make(std::int16_t inputs, std::int16_t hidden, std::int16_t outputs)
{
    RandomSource source;
    const Net net(inputs, hidden, outputs, 0.2, source);
}

const std::string kRange = "Bereichsüberschreitung";
const std::string kInteger = "Integer-Überlauf";
const std::string kFloat = "Überlauf bei Fließkommaoperation";

TEST(Errors, CarryTheirTypeAndExactMessage)
{
    const ErrorCase cases[] = {
        {"negative NumInputs", [] { Make<TBrelvik>(-1, 10, 11); }, typeid(brelvik::RangeError), kRange},
        {"negative NumHidden", [] { Make<TBrelvikDouble>(10, -1, 11); }, typeid(brelvik::RangeError), kRange},
        {"negative NumOutputs", [] { Make<TBrelvik>(10, 10, -32768); }, typeid(brelvik::RangeError), kRange},
        {"2^28 input-to-hidden weights", [] { Make<TBrelvik>(16384, 16384, 1); }, typeid(brelvik::IntegerOverflow),
         kInteger},
        {"2^28 hidden-to-output weights", [] { Make<TBrelvikDouble>(1, 16384, 16384); },
         typeid(brelvik::IntegerOverflow), kInteger},
        {"largest sizes", [] { Make<TBrelvik>(32767, 32767, 32767); }, typeid(brelvik::IntegerOverflow), kInteger},
        {"sigmoid beyond the exponent range", [] { TBrelvik::Sigmoid(-12000.0); }, typeid(brelvik::FloatOverflow),
         kFloat},
    };
    for (const auto& error : cases) {
        ExpectError(error);
    }
}

TEST(Errors, AccessorIndexOutsideTheLayerIsARangeErrorAndChangesNothing)
{
    RandomSource source;
    TBrelvik net(3, 4, 5, 0.2, source);
    net.Propagate();
    const TBrelvik before = net;
    for (const std::int16_t bad : {std::int16_t(-1), std::int16_t(-32768), std::int16_t(5), std::int16_t(32767)}) {
        ExpectError({"SetTarget(" + std::to_string(bad) + ")", [&] { net.SetTarget(bad, 1.0); },
                     typeid(brelvik::RangeError), kRange});
        ExpectError({"GetOutput(" + std::to_string(bad) + ")", [&] { net.GetOutput(bad); },
                     typeid(brelvik::RangeError), kRange});
    }
    for (const std::int16_t bad : {std::int16_t(-1), std::int16_t(-32768), std::int16_t(3), std::int16_t(32767)}) {
        ExpectError({"SetInput(" + std::to_string(bad) + ")", [&] { net.SetInput(bad, 1.0); },
                     typeid(brelvik::RangeError), kRange});
    }
    brelvik::test::ExpectSameNetwork(before, net);
}

TEST(Errors, ArrayOfExactlyTwentyMillionElementsIsAllowed)
{
    RandomSource source;
    const TBrelvikDouble net(625, 32000, 0, 0.2, source);
    ASSERT_EQ(20'000'000u, net.InputHiddenWeights().size());
    // 32000 hidden thresholds, then every weight.
    RandomSource expected;
    for (int n = 0; n < 32000 + 20'000'000 - 1; ++n) {
        expected.Next();
    }
    EXPECT_EQ(expected.Next() - 0.5, net.InputHiddenWeights().back());
    EXPECT_EQ(expected.State(), source.State());
}

TEST(Errors, ResetRaisesRangeErrorAtElementTwentyMillionAndReleasesTheBlocks)
{
    // 16383 x 16385 = 268,435,455 weights: the block of 2 GB is allowed, the
    // array's index range is not.
    RandomSource source;
    const brelvik::test::AllocationCounter counter;
    bool raised = false;
    try {
        const TBrelvik net(16383, 16385, 1, 0.2, source);
    } catch (const brelvik::RangeError& error) {
        raised = true;
        EXPECT_STREQ(kRange.c_str(), error.what());
    }
    EXPECT_TRUE(raised);
    // Drawn: 16385 hidden thresholds, 1 output threshold, weights 0 .. 19,999,999.
    RandomSource expected;
    for (int n = 0; n < 16385 + 1 + 20'000'000; ++n) {
        expected.Next();
    }
    EXPECT_EQ(expected.State(), source.State());
    EXPECT_EQ(16383u * 16385u * sizeof(double), counter.LargestBlock());
    EXPECT_EQ(0, counter.LiveBlocks());
}

}  // namespace
