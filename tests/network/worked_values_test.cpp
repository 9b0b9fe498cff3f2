// The published worked values of the 10-10-11 counting network, made from a
// fresh random source: initial weights, the untrained forward pass, and one
// training step.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "brelvik/brelvik.h"
#include "variants.h"

namespace {

using brelvik::RandomSource;

// Each test gets a fresh fixture and so a fresh RandomSource, which is why the same expected
// values hold in every test and for both variants.
template <typename Net>
class WorkedValues : public testing::Test {
protected:
    // The source is declared before the network so that it is built first; the network's
    // initialiser draws from it.
    RandomSource source;
    Net network{10, 10, 11, 0.2, source};
};

using brelvik::test::Variants;
TYPED_TEST_SUITE(WorkedValues, Variants);

// Compares values as text at a chosen number of significant digits, so small last-bit differences
// between the variants don't matter.
std::string Digits(double value, int significant)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", significant, value);
    return text;
}

TYPED_TEST(WorkedValues, ResetDrawsExactThresholdsAndWeights)
{
    const auto& net = this->network;
    // Both checks are the same double, written once as 2^-32 minus 0.5 and once in decimal.
    EXPECT_EQ(0x1p-32 - 0.5, net.HiddenThresholds()[0]);
    EXPECT_EQ(-0.49999999976716936, net.HiddenThresholds()[0]);
    EXPECT_EQ(-0.4686200604774058, net.HiddenThresholds()[1]);
    EXPECT_EQ(0.3610484672244638, net.HiddenThresholds()[2]);
    EXPECT_EQ(-0.4179878404829651, net.OutputThresholds()[0]);
    EXPECT_EQ(0.3441709694452584, net.InputHiddenWeights()[0]);
    EXPECT_EQ(-0.27252007694914937, net.HiddenOutputWeights()[0]);
}

TYPED_TEST(WorkedValues, AllInputsClearGiveTheUntrainedOutputs)
{
    this->network.Propagate();
    const char* expected[] = {"0.594787", "0.508886", "0.460829", "0.270162", "0.716304", "0.538952",
                              "0.321427", "0.596871", "0.565139", "0.605567", "0.407239"};
    // One output for each count from 0 to 10 of the ten inputs.
    for (std::int16_t k = 0; k < 11; ++k) {
        EXPECT_EQ(expected[k], Digits(this->network.GetOutput(k), 6)) << "output " << k;
    }
}

TYPED_TEST(WorkedValues, OneStepTowardsCountZeroMovesTheThresholds)
{
    auto& net = this->network;
    net.Propagate();
    net.SetTarget(0, 1.0);
    net.BackPropagate();
    // Checked at 16 significant digits, which both variants reach after one step.
    EXPECT_EQ("-0.4375203863414715", Digits(net.OutputThresholds()[0], 16));
    EXPECT_EQ("-0.4961577243103605", Digits(net.HiddenThresholds()[0], 16));
}

// Only TBrelvik is held to the exact doubles here; the typed test above compares rounded text.
TEST(WorkedValuesExtended, OneStepIsExactToTheLastBit)
{
    RandomSource source;
    brelvik::TBrelvik net(10, 10, 11, 0.2, source);
    net.Propagate();
    net.SetTarget(0, 1.0);
    net.BackPropagate();
    EXPECT_EQ(-0.4375203863414715, net.OutputThresholds()[0]);
    EXPECT_EQ(-0.4961577243103605, net.HiddenThresholds()[0]);
}

}  // namespace
