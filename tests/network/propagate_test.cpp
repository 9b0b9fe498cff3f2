// The logistic function and the forward pass.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "brelvik/brelvik.h"
#include "network_state.h"
#include "variants.h"

namespace {

using brelvik::RandomSource;
using brelvik::test::Bits;

// Fixture for the propagation tests. `source` is declared before `network`, so it is constructed
// first; this matters because the network's constructor takes it. The network has 10 inputs, 10
// hidden units, 11 outputs and learning rate 0.2.
template <typename Net>
class Propagate : public testing::Test {
protected:
    RandomSource source;
    Net network{10, 10, 11, 0.2, source};
};

// Empty fixture: Sigmoid is static, so this exists only to run the sigmoid tests once per variant.
template <typename Net>
class Sigmoid : public testing::Test {
};

using brelvik::test::Variants;
// Each TYPED_TEST below runs once for every type listed in Variants.
TYPED_TEST_SUITE(Propagate, Variants);
TYPED_TEST_SUITE(Sigmoid, Variants);

// Largest double x for which the long double e^x is finite: just below 16384 ln 2.
constexpr double kLargestExponent = 0x1.62e42fefa39efp+13;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Checks the constant itself. The long double e^x is finite at kLargestExponent and infinite one
// double above it, so the sigmoid tests below stand exactly on that edge.
TEST(SigmoidEdge, IsWhereTheLongDoubleExponentialStopsBeingFinite)
{
    EXPECT_TRUE(std::isfinite(std::exp(static_cast<long double>(kLargestExponent))));
    EXPECT_EQ(std::numeric_limits<long double>::infinity(),
              std::exp(static_cast<long double>(std::nextafter(kLargestExponent, kInfinity))));
}

TYPED_TEST(Sigmoid, OfZeroIsExactlyOneHalf)
{
    EXPECT_EQ(0.5, TypeParam::Sigmoid(0.0));
}

TYPED_TEST(Sigmoid, SaturatesToOneAndZero)
{
    // Large positive arguments make the exponential term vanish, giving 1/(1+0) = 1.0. Large
    // negative ones make the denominator so large that the quotient rounds to 0.0 with no error,
    // down to -kLargestExponent itself.
    EXPECT_EQ(1.0, TypeParam::Sigmoid(50.0));
    EXPECT_EQ(1.0, TypeParam::Sigmoid(1e300));
    EXPECT_EQ(0.0, TypeParam::Sigmoid(-745.2));
    EXPECT_EQ(0.0, TypeParam::Sigmoid(-10000.0));
    EXPECT_EQ(0.0, TypeParam::Sigmoid(-kLargestExponent));
}

TYPED_TEST(Sigmoid, OverflowsJustBeyondTheLongDoubleExponentRange)
{
    // Only one double past -kLargestExponent, the argument must raise FloatOverflow rather than
    // return 0.0, and so must minus infinity.
    EXPECT_THROW(TypeParam::Sigmoid(std::nextafter(-kLargestExponent, -kInfinity)), brelvik::FloatOverflow);
    EXPECT_THROW(TypeParam::Sigmoid(-kInfinity), brelvik::FloatOverflow);
}

// Only the extended variant TBrelvik is held to this.
TEST(SigmoidExtended, KeepsSubnormalResultsDownToAbout745)
{
    // 1 / (1 + e^745) is about 2.2e-324, which rounds to the smallest subnormal.
    EXPECT_EQ(std::numeric_limits<double>::denorm_min(), brelvik::TBrelvik::Sigmoid(-745.0));
}

// Relies on a fresh network's inputs being zero. Each hidden sum is then zero, so each activation
// must equal Sigmoid(0 - threshold) exactly.
TYPED_TEST(Propagate, AllInputsZeroGiveSigmoidOfMinusHiddenThreshold)
{
    auto& net = this->network;
    net.Propagate();
    for (std::size_t j = 0; j < 10; ++j) {
        EXPECT_EQ(TypeParam::Sigmoid(-net.HiddenThresholds()[j]), net.Hidden()[j]) << "hidden " << j;
    }
}

TYPED_TEST(Propagate, WithoutInputLayerEveryHiddenSumIsZero)
{
    // With no inputs the weighted-sum loop has no terms, so the weights cannot matter. The three
    // outputs are present but not checked.
    TypeParam net(0, 4, 3, 0.2, this->source);
    net.Propagate();
    for (std::size_t j = 0; j < 4; ++j) {
        EXPECT_EQ(TypeParam::Sigmoid(-net.HiddenThresholds()[j]), net.Hidden()[j]) << "hidden " << j;
    }
}

TYPED_TEST(Propagate, TwiceGivesIdenticalActivations)
{
    auto& net = this->network;
    for (std::int16_t i = 0; i < 10; ++i) {
        // Input i is 1.0 when i is a multiple of 3 and 0.25*i otherwise; for example, i = 2 gives
        // 0.5.
        net.SetInput(i, i % 3 == 0 ? 1.0 : 0.25 * i);
    }
    net.Propagate();
    const auto hidden = Bits(net.Hidden());
    const auto outputs = Bits(net.Outputs());
    // A second pass must reproduce every bit, so propagation may depend only on inputs, weights
    // and thresholds, never on earlier activations.
    net.Propagate();
    EXPECT_EQ(hidden, Bits(net.Hidden()));
    EXPECT_EQ(outputs, Bits(net.Outputs()));
}

TYPED_TEST(Propagate, TouchesNeitherTargetsNorDeltasNorWeights)
{
    auto& net = this->network;
    // Give the deltas and targets non-zero values first.
    for (std::int16_t i = 0; i < 10; ++i) {
        net.SetInput(i, 1.0);
    }
    net.Propagate();
    net.SetTarget(4, 1.0);
    net.BackPropagate();
    // Changing input 0 after training ensures the next pass really changes Hidden (checked at the
    // end), so the test cannot pass with a Propagate that does nothing.
    net.SetInput(0, 0.0);
    const TypeParam before = net;
    net.Propagate();
    const auto beforeArrays = brelvik::test::ArraysOf(before);
    const auto afterArrays = brelvik::test::ArraysOf(net);
    for (std::size_t field = 0; field < beforeArrays.size(); ++field) {
        const std::string_view name = beforeArrays[field].name;
        // Only Hidden and Outputs may differ; every other array, Inputs included, must keep its
        // bits.
        if (name != "Hidden" && name != "Outputs") {
            EXPECT_EQ(Bits(beforeArrays[field].values), Bits(afterArrays[field].values)) << name;
        }
    }
    EXPECT_NE(Bits(before.Hidden()), Bits(net.Hidden()));
}

TYPED_TEST(Propagate, RaisesFloatOverflowForAHugeWeightedSum)
{
    // One input, one hidden unit, no outputs. The input's sign is chosen against the weight's, so
    // weight*input is hugely negative for a non-zero weight.
    TypeParam net(1, 1, 0, 0.2, this->source);
    // A sum far below -11356 for either sign of the one weight.
    net.SetInput(0, net.InputHiddenWeights()[0] < 0 ? 1e6 : -1e6);
    EXPECT_THROW(net.Propagate(), brelvik::FloatOverflow);
}

}  // namespace
