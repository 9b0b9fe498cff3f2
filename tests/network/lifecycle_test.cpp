// Construction, Reset and the element accessors.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "brelvik/brelvik.h"
#include "network_state.h"
#include "variants.h"

namespace {

using brelvik::RandomSource;
using brelvik::test::ArraysOf;

// Typed fixture with no members of its own, so each test below runs unchanged for every network
// type in Variants.
template <typename Net>
class Lifecycle : public testing::Test {
};

using brelvik::test::Variants;
TYPED_TEST_SUITE(Lifecycle, Variants);

// The arrays that Reset leaves at 0.0, and the four it draws.
bool IsDrawn(std::string_view name)
{
    // Matches by substring, so HiddenThresholds, OutputThresholds, InputHiddenWeights and
    // HiddenOutputWeights count as drawn and every other array must read exactly 0.0.
    return name.find("Thresholds") != std::string_view::npos || name.find("Weights") != std::string_view::npos;
}

template <typename Net>
void ExpectFreshState(const Net& net)
{
    for (const auto& [name, values] : ArraysOf(net)) {
        for (std::size_t e = 0; e < values.size(); ++e) {
            if (IsDrawn(name)) {
                // Drawn values must lie in the half-open range [-0.5, 0.5), the range of Next() -
                // 0.5 as Draw forms it.
                EXPECT_LE(-0.5, values[e]) << name << "[" << e << "]";
                EXPECT_GT(0.5, values[e]) << name << "[" << e << "]";
            } else {
                EXPECT_EQ(0.0, values[e]) << name << "[" << e << "]";
            }
        }
    }
    // Outputs are also read through the element accessor GetOutput, not only through the array
    // that ArraysOf returns.
    for (std::int16_t k = 0; k < net.NumOutputs(); ++k) {
        EXPECT_EQ(0.0, net.GetOutput(k)) << "output " << k;
    }
}

// The values a second source gives for the four drawn arrays, in their order.
std::vector<double> Draw(RandomSource& source, std::size_t count)
{
    std::vector<double> values;
    for (std::size_t n = 0; n < count; ++n) {
        // Each value is Next() - 0.5, the same form the network's draws are expected to take, so
        // equal source states give equal values.
        values.push_back(source.Next() - 0.5);
    }
    return values;
}

template <typename Net>
void ExpectDrawnInOrder(const Net& net, RandomSource& expected)
{
    const std::size_t hidden = std::size_t(net.NumHidden());
    const std::size_t outputs = std::size_t(net.NumOutputs());
    const std::size_t inputs = std::size_t(net.NumInputs());
    // The four Draw calls share one source in sequence, so a swapped array order or a wrong count
    // shifts every later value and fails. For 10-10-11 they take 10, 11, 100 and 110 values.
    EXPECT_EQ(Draw(expected, hidden),
              std::vector<double>(net.HiddenThresholds().begin(), net.HiddenThresholds().end()));
    EXPECT_EQ(Draw(expected, outputs),
              std::vector<double>(net.OutputThresholds().begin(), net.OutputThresholds().end()));
    EXPECT_EQ(Draw(expected, inputs * hidden),
              std::vector<double>(net.InputHiddenWeights().begin(), net.InputHiddenWeights().end()));
    EXPECT_EQ(Draw(expected, hidden * outputs),
              std::vector<double>(net.HiddenOutputWeights().begin(), net.HiddenOutputWeights().end()));
}

TYPED_TEST(Lifecycle, ConstructionZeroesActivationsAndDrawsWeightsInHalfOpenRange)
{
    RandomSource source;
    const TypeParam net(10, 10, 11, 0.2, source);
    EXPECT_EQ(10, net.NumInputs());
    EXPECT_EQ(10, net.NumHidden());
    EXPECT_EQ(11, net.NumOutputs());
    EXPECT_EQ(0.2, net.LearningRate());
    ExpectFreshState(net);
}

TYPED_TEST(Lifecycle, ResetDrawsThresholdsThenWeightsInElementOrder)
{
    // Sizes all different, so a mixed-up loop bound or row order shows.
    for (const auto& [inputs, hidden, outputs] : {std::array<std::int16_t, 3>{10, 10, 11}, {3, 5, 7}, {7, 2, 4}}) {
        SCOPED_TRACE(testing::Message() << inputs << "-" << hidden << "-" << outputs);
        // Two fresh sources start from the same state: one feeds the constructor, the other
        // replays its draws.
        RandomSource source;
        RandomSource expected;
        const TypeParam net(inputs, hidden, outputs, 0.2, source);
        ExpectDrawnInOrder(net, expected);
        // Equal states after the replay show that construction drew exactly the four arrays'
        // values and no more.
        EXPECT_EQ(expected.State(), source.State()) << "values drawn beyond the four arrays";
    }
}

TYPED_TEST(Lifecycle, ResetOfTheCountingNetworkConsumes231Values)
{
    RandomSource source;
    const TypeParam net(10, 10, 11, 0.2, source);
    RandomSource expected;
    // 231 = 10 hidden + 11 output thresholds + 10*10 + 10*11 weights.
    for (int n = 0; n < 231; ++n) {
        expected.Next();
    }
    EXPECT_EQ(expected.State(), source.State());
}

TYPED_TEST(Lifecycle, SecondResetDrawsNewWeightsAndClearsEverythingElse)
{
    RandomSource source;
    TypeParam net(10, 10, 11, 0.2, source);
    // Copy taken before training, to show later that Reset replaced the weights rather than
    // keeping them.
    const TypeParam first = net;
    // Setting inputs, propagating and back-propagating fills the non-drawn arrays, so the
    // ExpectFreshState call below checks that Reset clears them.
    for (std::int16_t i = 0; i < 10; ++i) {
        net.SetInput(i, 1.0);
    }
    net.Propagate();
    net.SetTarget(3, 1.0);
    net.BackPropagate();

    // A copy of the source at its current state replays exactly the values Reset will draw next.
    RandomSource expected = source;
    net.Reset(source);
    ExpectFreshState(net);
    ExpectDrawnInOrder(net, expected);
    EXPECT_NE(brelvik::test::Bits(first.InputHiddenWeights()), brelvik::test::Bits(net.InputHiddenWeights()));
}

TYPED_TEST(Lifecycle, SetInputAloneLeavesOutputsUnchanged)
{
    RandomSource source;
    TypeParam net(10, 10, 11, 0.2, source);
    // Propagating first gives Outputs values from the weights; the SetInput calls after it must
    // leave them as they are until the next Propagate.
    net.Propagate();
    const std::vector<double> before(net.Outputs().begin(), net.Outputs().end());
    for (std::int16_t i = 0; i < 10; ++i) {
        net.SetInput(i, 1.0);
    }
    EXPECT_EQ(before, std::vector<double>(net.Outputs().begin(), net.Outputs().end()));
    EXPECT_EQ(std::vector<double>(10, 1.0), std::vector<double>(net.Inputs().begin(), net.Inputs().end()));
}

TYPED_TEST(Lifecycle, SetTargetStoresAtItsIndexOnly)
{
    RandomSource source;
    TypeParam net(2, 3, 4, 0.2, source);
    net.SetTarget(2, 0.75);
    EXPECT_EQ((std::vector<double>{0.0, 0.0, 0.75, 0.0}),
              std::vector<double>(net.Targets().begin(), net.Targets().end()));
}

TYPED_TEST(Lifecycle, SizeZeroGivesEmptyLayers)
{
    for (const auto& [inputs, hidden, outputs] :
         {std::array<std::int16_t, 3>{0, 4, 3}, {4, 0, 3}, {4, 3, 0}, {0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << inputs << "-" << hidden << "-" << outputs);
        RandomSource source;
        RandomSource expected;
        TypeParam net(inputs, hidden, outputs, 0.2, source);
        EXPECT_EQ(std::size_t(inputs), net.Inputs().size());
        EXPECT_EQ(std::size_t(hidden), net.Hidden().size());
        EXPECT_EQ(std::size_t(outputs), net.Outputs().size());
        EXPECT_EQ(std::size_t(inputs * hidden), net.InputHiddenWeights().size());
        EXPECT_EQ(std::size_t(hidden * outputs), net.HiddenOutputWeights().size());
        ExpectFreshState(net);
        // Arrays that touch an empty layer draw nothing; 0-4-3, for instance, draws 4 + 3 + 0 + 12
        // = 19 values.
        ExpectDrawnInOrder(net, expected);
    }
}

}  // namespace
