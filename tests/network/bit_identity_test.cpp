// The forward pass and training step walk the weights in blocks of rows and,
// with double intermediates, in vector lanes; every unit's sums must still
// come out bit for bit as the plain unit-by-unit loops of the library's
// plain_network.h form them. The sizes
// below reach every block of rows (8, 4, 2, 1), every lane tail and empty
// layers.
#include <cstddef>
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

template <typename Net>
class BitIdentity : public testing::Test {
protected:
    using Plain = brelvik::plain::NetworkOf<typename brelvik::test::IntermediateOf<Net>::type>;
};

using brelvik::test::Variants;
TYPED_TEST_SUITE(BitIdentity, Variants);

// Loads inputs and targets drawn from `values` into the network and its plain
// copy and takes one training step in each. Inputs are real values in [-1, 1), so that every
// product counts; the target is one-hot at a drawn output.
template <typename Net, typename Plain>
void TrainOnDrawnPattern(Net& net, Plain& plain, RandomSource& values)
{
    for (std::int16_t i = 0; i < net.NumInputs(); ++i) {
        const double value = values.Next() * 2.0 - 1.0;
        net.SetInput(i, value);
        plain.SetInput(i, value);
    }
    net.Propagate();
    plain.Propagate();
    const auto hot = std::int16_t(values.Next() * net.NumOutputs());
    for (std::int16_t k = 0; k < net.NumOutputs(); ++k) {
        net.SetTarget(k, k == hot ? 1.0 : 0.0);
        plain.SetTarget(k, k == hot ? 1.0 : 0.0);
    }
    net.BackPropagate();
    plain.BackPropagate();
}

TYPED_TEST(BitIdentity, TenThousandCountingStepsMatchThePlainLoops)
{
    using brelvik::counting::kHidden;
    using brelvik::counting::kInputs;
    using brelvik::counting::kOutputs;
    RandomSource source;
    TypeParam net(kInputs, kHidden, kOutputs, brelvik::counting::kLearningRate, source);
    typename TestFixture::Plain plain(net);
    RandomSource patterns = source;
    RandomSource plainPatterns = source;
    brelvik::counting::TrainSteps(net, patterns, 10'000);
    brelvik::counting::TrainSteps(plain, plainPatterns, 10'000);
    brelvik::test::ExpectMatchesPlain(plain, net);
}

TYPED_TEST(BitIdentity, OddSizesMatchThePlainLoopsInEveryBlockAndLaneTail)
{
    struct Sizes {
        std::int16_t inputs;
        std::int16_t hidden;
        std::int16_t outputs;
    };
    const Sizes cases[] = {{37, 29, 13}, {6, 23, 19}, {15, 15, 15}, {1, 1, 1},
                           {3, 9, 2},    {0, 3, 2},   {3, 0, 2},    {5, 6, 0}};
    for (const Sizes& sizes : cases) {
        SCOPED_TRACE(testing::Message() << sizes.inputs << "-" << sizes.hidden << "-" << sizes.outputs);
        RandomSource source;
        TypeParam net(sizes.inputs, sizes.hidden, sizes.outputs, 0.2, source);
        typename TestFixture::Plain plain(net);
        for (int step = 0; step < 25; ++step) {
            TrainOnDrawnPattern(net, plain, source);
        }
        brelvik::test::ExpectMatchesPlain(plain, net);
    }
}

// The double variant lists the inputs that are not 0.0 once a pass and keeps
// the list for the step that follows; inputs changed between Propagate and
// BackPropagate (one at a time, whole, through Train, or in a copy) must
// reach the step as they are then, as in the plain loops.
TYPED_TEST(BitIdentity, InputsChangedBeforeTheStepMatchThePlainLoops)
{
    RandomSource source;
    TypeParam net(6, 9, 3, 0.3, source);
    typename TestFixture::Plain plain(net);
    std::vector<double> inputs(6);
    const std::vector<double> targets = {1.0, 0.0, 0.5};
    for (int step = 0; step < 40; ++step) {
        SCOPED_TRACE(step);
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            inputs[i] = (i + std::size_t(step)) % 3 == 0 ? 0.0 : source.Next() - 0.5;
        }
        net.SetInputs(inputs);
        for (std::int16_t i = 0; i < 6; ++i) {
            plain.SetInput(i, inputs[std::size_t(i)]);
        }
        net.Propagate();
        plain.Propagate();
        // Zeros become values and values zeros before the step.
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            inputs[i] = inputs[i] == 0.0 ? 0.25 * double(i + 1) : (i % 2 == 0 ? 0.0 : inputs[i]);
        }
        switch (step % 4) {
        case 0:
            for (std::int16_t i = 0; i < 6; ++i) {
                net.SetInput(i, inputs[std::size_t(i)]);
            }
            break;
        case 1:
            net.SetInputs(inputs);
            break;
        case 2: {
            TypeParam copy = net;
            copy.SetInputs(inputs);
            net = copy;
            break;
        }
        default:
            // Train leaves its inputs stored; the step below is a second one on them.
            net.Train(inputs, targets);
            for (std::int16_t i = 0; i < 6; ++i) {
                plain.SetInput(i, inputs[std::size_t(i)]);
            }
            plain.Propagate();
            for (std::int16_t k = 0; k < 3; ++k) {
                plain.SetTarget(k, targets[std::size_t(k)]);
            }
            plain.BackPropagate();
            break;
        }
        for (std::int16_t i = 0; i < 6; ++i) {
            plain.SetInput(i, inputs[std::size_t(i)]);
        }
        for (std::int16_t k = 0; k < 3; ++k) {
            net.SetTarget(k, targets[std::size_t(k)]);
            plain.SetTarget(k, targets[std::size_t(k)]);
        }
        net.BackPropagate();
        plain.BackPropagate();
        brelvik::test::ExpectMatchesPlain(plain, net);
    }
}

// Large inputs drive the units far into saturation, so that groups of units
// mix arguments inside and outside the double exponential's fast range
// (|x| < 704), with subnormal and zero activations among them; in a small
// hidden layer and in one of more than sixteen units.
TYPED_TEST(BitIdentity, SaturatedUnitsMatchThePlainLoops)
{
    for (const std::int16_t hidden : {std::int16_t{9}, std::int16_t{29}}) {
        SCOPED_TRACE(testing::Message() << hidden << " hidden units");
        RandomSource source;
        TypeParam net(2, hidden, 7, 0.2, source);
        typename TestFixture::Plain plain(net);
        const double inputs[][2] = {{1500.0, -900.0}, {-1400.0, 700.0}, {1490.0, 1480.0}};
        for (const auto& pattern : inputs) {
            for (std::int16_t i = 0; i < 2; ++i) {
                net.SetInput(i, pattern[i]);
                plain.SetInput(i, pattern[i]);
            }
            net.Propagate();
            plain.Propagate();
            brelvik::test::ExpectMatchesPlain(plain, net);
        }
    }
}

}  // namespace
