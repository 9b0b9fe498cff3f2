// The training step: error terms and the order of the updates. Exactness
// over many steps and sizes is in bit_identity_test.cpp.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "brelvik/brelvik.h"
#include "counting_task.h"
#include "network_state.h"
#include "plain_network.h"
#include "variants.h"

namespace {

using brelvik::RandomSource;
using brelvik::test::Bits;

template <typename Net>
class BackPropagate : public testing::Test {
protected:
    using Plain = brelvik::plain::NetworkOf<typename brelvik::test::IntermediateOf<Net>::type>;

    // Inputs 1.0 except 0.0 at 0 and 5, forward pass, target 1.0 at output 4.
    template <typename N>
    static void LoadPattern(N& net)
    {
        for (std::int16_t i = 0; i < 10; ++i) {
            net.SetInput(i, i == 0 || i == 5 ? 0.0 : 1.0);
        }
        net.Propagate();
        for (std::int16_t k = 0; k < 11; ++k) {
            net.SetTarget(k, k == 4 ? 1.0 : 0.0);
        }
    }

    RandomSource source;
    Net network{10, 10, 11, 0.2, source};
};

using brelvik::test::Variants;
TYPED_TEST_SUITE(BackPropagate, Variants);

TYPED_TEST(BackPropagate, OutputsEqualToTargetsMoveNothing)
{
    auto& net = this->network;
    this->LoadPattern(net);
    net.BackPropagate();  // leaves non-zero deltas behind
    net.Propagate();
    for (std::int16_t k = 0; k < 11; ++k) {
        net.SetTarget(k, net.GetOutput(k));
    }
    const TypeParam before = net;
    net.BackPropagate();
    EXPECT_EQ(std::vector<double>(10, 0.0), std::vector<double>(net.HiddenDeltas().begin(), net.HiddenDeltas().end()));
    EXPECT_EQ(std::vector<double>(11, 0.0), std::vector<double>(net.OutputDeltas().begin(), net.OutputDeltas().end()));
    EXPECT_EQ(Bits(before.HiddenThresholds()), Bits(net.HiddenThresholds()));
    EXPECT_EQ(Bits(before.OutputThresholds()), Bits(net.OutputThresholds()));
    EXPECT_EQ(Bits(before.InputHiddenWeights()), Bits(net.InputHiddenWeights()));
    EXPECT_EQ(Bits(before.HiddenOutputWeights()), Bits(net.HiddenOutputWeights()));
}

TYPED_TEST(BackPropagate, OutputOfExactlyZeroOrOneHasNoErrorTerm)
{
    // No hidden layer, so each output is Sigmoid(-threshold); one step with a
    // huge rate drives the thresholds far enough to saturate every output.
    TypeParam net(2, 0, 4, 1e4, this->source);
    net.Propagate();
    for (std::int16_t k = 0; k < 4; ++k) {
        net.SetTarget(k, k % 2 == 0 ? 1.0 : 0.0);
    }
    net.BackPropagate();
    net.Propagate();
    ASSERT_EQ((std::vector<double>{1.0, 0.0, 1.0, 0.0}),
              std::vector<double>(net.Outputs().begin(), net.Outputs().end()));

    const double targets[] = {0.0, 1.0, 0.5, 0.5};
    for (std::int16_t k = 0; k < 4; ++k) {
        net.SetTarget(k, targets[k]);
    }
    const auto thresholds = Bits(net.OutputThresholds());
    net.BackPropagate();
    EXPECT_EQ(std::vector<double>(4, 0.0), std::vector<double>(net.OutputDeltas().begin(), net.OutputDeltas().end()));
    EXPECT_EQ(thresholds, Bits(net.OutputThresholds()));
}

TYPED_TEST(BackPropagate, ZeroInputLeavesItsWeightsWhileHiddenThresholdsMove)
{
    auto& net = this->network;
    this->LoadPattern(net);
    const TypeParam before = net;
    net.BackPropagate();
    const auto row = [](const TypeParam& n, std::size_t i) { return Bits(n.InputHiddenWeights().subspan(i * 10, 10)); };
    for (std::size_t i = 0; i < 10; ++i) {
        if (i == 0 || i == 5) {
            EXPECT_EQ(row(before, i), row(net, i)) << "weights leaving input " << i;
        } else {
            EXPECT_NE(row(before, i), row(net, i)) << "weights leaving input " << i;
        }
    }
    for (std::size_t j = 0; j < 10; ++j) {
        EXPECT_NE(before.HiddenThresholds()[j], net.HiddenThresholds()[j]) << "hidden threshold " << j;
    }
}

TYPED_TEST(BackPropagate, HiddenDeltasUseTheOutputWeightsAsAlreadyUpdated)
{
    auto& net = this->network;
    typename TestFixture::Plain documented(net);
    typename TestFixture::Plain textbook(net);
    this->LoadPattern(documented);
    documented.BackPropagate();
    // The textbook order: the hidden error terms from the weights before the step.
    this->LoadPattern(textbook);
    textbook.OutputErrorTerms();
    textbook.HiddenErrorTerms();
    textbook.UpdateOutputLayer();
    textbook.UpdateHiddenLayer();
    this->LoadPattern(net);
    net.BackPropagate();

    brelvik::test::ExpectMatchesPlain(documented, net);
    // Only the hidden error terms and what they move differ from the textbook order.
    EXPECT_EQ(Bits(textbook.OutputDeltas), Bits(net.OutputDeltas()));
    EXPECT_EQ(Bits(textbook.HiddenOutputWeights), Bits(net.HiddenOutputWeights()));
    for (std::size_t j = 0; j < 10; ++j) {
        EXPECT_NE(textbook.HiddenDeltas[j], net.HiddenDeltas()[j]) << "hidden delta " << j;
        EXPECT_NE(textbook.HiddenThresholds[j], net.HiddenThresholds()[j]) << "hidden threshold " << j;
    }
}

TEST(BackPropagateExtended, DiffersFromDoubleIntermediatesInTheLastBits)
{
    // The two variants start alike and part after a few hundred steps: the
    // long double intermediates are really used.
    RandomSource source;
    RandomSource same;
    brelvik::TBrelvik extended(10, 10, 11, 0.2, source);
    brelvik::TBrelvikDouble plain(10, 10, 11, 0.2, same);
    brelvik::counting::TrainSteps(extended, source, 1000);
    brelvik::counting::TrainSteps(plain, same, 1000);
    EXPECT_NE(Bits(extended.InputHiddenWeights()), Bits(plain.InputHiddenWeights()));
}

}  // namespace
