// The calls on whole vectors and on indices of any integer type: the same
// bits as the element calls, and all or nothing.
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brelvik/brelvik.h"
#include "network_state.h"
#include "variants.h"

namespace {

using brelvik::RandomSource;
using brelvik::test::ExpectSameNetwork;

using brelvik::test::Variants;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

template <typename Net>
class WholeVectors : public testing::Test {
};
TYPED_TEST_SUITE(WholeVectors, Variants);

// Inputs in [-1, 1) and a one-hot target, drawn from `values`.
struct Pattern {
    std::vector<double> inputs;
    std::vector<double> targets;
};

template <typename Net>
Pattern Draw(const Net& net, RandomSource& values)
{
    Pattern pattern;
    for (std::int16_t i = 0; i < net.NumInputs(); ++i) {
        pattern.inputs.push_back(values.Next() * 2.0 - 1.0);
    }
    const auto hot = std::int16_t(values.Next() * net.NumOutputs());
    for (std::int16_t k = 0; k < net.NumOutputs(); ++k) {
        pattern.targets.push_back(k == hot ? 1.0 : 0.0);
    }
    return pattern;
}

TYPED_TEST(WholeVectors, TrainEqualsTheElementCallsBitForBit)
{
    // Sizes that reach the kernels' blocks, lane tails and an empty layer.
    const std::int16_t sizes[][3] = {{10, 10, 11}, {1, 1, 1}, {7, 9, 3}, {0, 5, 2}, {17, 0, 4}, {33, 19, 17}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "/" + std::to_string(size[1]) + "/" + std::to_string(size[2]));
        RandomSource source;
        TypeParam byVector(size[0], size[1], size[2], 0.35, source);
        TypeParam byElement = byVector;
        RandomSource values(7);
        for (int step = 0; step < 200; ++step) {
            const Pattern pattern = Draw(byVector, values);
            const double error = byVector.Train(pattern.inputs, pattern.targets);

            for (std::int16_t i = 0; i < byElement.NumInputs(); ++i) {
                byElement.SetInput(i, pattern.inputs[std::size_t(i)]);
            }
            byElement.Propagate();
            double expected = 0.0;
            for (std::int16_t k = 0; k < byElement.NumOutputs(); ++k) {
                byElement.SetTarget(k, pattern.targets[std::size_t(k)]);
                const double difference = byElement.GetOutput(k) - pattern.targets[std::size_t(k)];
                expected += difference * difference;
            }
            byElement.BackPropagate();
            EXPECT_EQ(expected, error);
        }
        ExpectSameNetwork(byElement, byVector);
    }
}

// Propagate on a vector is SetInputs and Propagate: the same bits in every
// array, zero inputs and an empty layer included.
TYPED_TEST(WholeVectors, PropagateOnAVectorEqualsSetInputsAndPropagate)
{
    const std::int16_t sizes[][3] = {{10, 10, 11}, {7, 9, 3}, {0, 5, 2}, {17, 0, 4}, {33, 19, 17}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "/" + std::to_string(size[1]) + "/" + std::to_string(size[2]));
        RandomSource source;
        TypeParam byVector(size[0], size[1], size[2], 0.35, source);
        TypeParam bySteps = byVector;
        RandomSource values(9);
        for (int pass = 0; pass < 50; ++pass) {
            Pattern pattern = Draw(byVector, values);
            for (std::size_t i = 0; i < pattern.inputs.size(); i += 3) {
                pattern.inputs[i] = 0.0;
            }
            byVector.Propagate(pattern.inputs);
            bySteps.SetInputs(pattern.inputs);
            bySteps.Propagate();
            // A step between passes, so that the weights change.
            byVector.Train(pattern.inputs, pattern.targets);
            bySteps.Train(pattern.inputs, pattern.targets);
        }
        byVector.Propagate(byVector.Inputs());
        bySteps.Propagate();
        ExpectSameNetwork(bySteps, byVector);
    }
}

TYPED_TEST(WholeVectors, SetInputsAndSetTargetsEqualTheElementCalls)
{
    RandomSource source;
    TypeParam byVector(5, 4, 3, 0.2, source);
    TypeParam byElement = byVector;
    const std::vector<double> inputs = {0.5, -0.0, 1e300, -2.5, 0x1p-1074};
    const std::vector<double> targets = {1.0, 0.0, -0.25};
    byVector.SetInputs(inputs);
    byVector.SetTargets(targets);
    for (std::int16_t i = 0; i < 5; ++i) {
        byElement.SetInput(i, inputs[std::size_t(i)]);
    }
    for (std::int16_t k = 0; k < 3; ++k) {
        byElement.SetTarget(k, targets[std::size_t(k)]);
    }
    ExpectSameNetwork(byElement, byVector);
}

// Training again on the pattern the network holds, through its own Inputs()
// and Targets(), is training on copies of them.
TYPED_TEST(WholeVectors, TrainOnTheNetworksOwnPattern)
{
    RandomSource source;
    TypeParam own(4, 3, 5, 0.3, source);
    own.Train(std::vector<double>{0.5, -1.0, 0.25, 2.0}, std::vector<double>{1.0, 0.0, 0.0, 1.0, 0.5});
    TypeParam copied = own;
    const std::vector<double> inputs(own.Inputs().begin(), own.Inputs().end());
    const std::vector<double> targets(own.Targets().begin(), own.Targets().end());
    EXPECT_EQ(copied.Train(inputs, targets), own.Train(own.Inputs(), own.Targets()));
    ExpectSameNetwork(copied, own);
}

// Refuses every bad vector for every call that takes one, at every position.
template <typename Net>
void ExpectEveryBadVectorRefused(Net& net)
{
    net.Train(std::vector<double>{1.0, 0.0, 1.0, 0.0}, std::vector<double>{1.0, 0.0});
    const Net before = net;
    const std::vector<double> inputs = {0.25, 0.5, 0.75, 1.0};
    const std::vector<double> targets = {0.0, 1.0};
    std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"SetInputs, too few", [&] { net.SetInputs(std::vector<double>(3, 0.5)); }},
        {"SetInputs, too many", [&] { net.SetInputs(std::vector<double>(5, 0.5)); }},
        {"SetTargets, too few", [&] { net.SetTargets(std::vector<double>(1, 0.5)); }},
        {"SetTargets, none", [&] { net.SetTargets({}); }},
        {"Propagate, too few", [&] { net.Propagate(std::vector<double>(3, 0.5)); }},
        {"Propagate, too many", [&] { net.Propagate(std::vector<double>(5, 0.5)); }},
        {"Train, inputs too few", [&] { net.Train(std::vector<double>(3, 0.5), targets); }},
        {"Train, targets too many", [&] { net.Train(inputs, std::vector<double>(3, 0.5)); }},
    };
    for (const double bad : {kNaN, kInfinity, -kInfinity}) {
        for (std::size_t at = 0; at < inputs.size(); ++at) {
            auto badInputs = inputs;
            badInputs[at] = bad;
            const std::string where = std::to_string(bad) + " at " + std::to_string(at);
            cases.push_back({"SetInputs, " + where, [&net, badInputs] { net.SetInputs(badInputs); }});
            cases.push_back({"Train, input " + where, [&net, badInputs, targets] { net.Train(badInputs, targets); }});
            cases.push_back({"Propagate, " + where, [&net, badInputs] { net.Propagate(badInputs); }});
        }
        for (std::size_t at = 0; at < targets.size(); ++at) {
            auto badTargets = targets;
            badTargets[at] = bad;
            const std::string where = std::to_string(bad) + " at " + std::to_string(at);
            cases.push_back({"SetTargets, " + where, [&net, badTargets] { net.SetTargets(badTargets); }});
            cases.push_back({"Train, target " + where, [&net, inputs, badTargets] { net.Train(inputs, badTargets); }});
        }
    }
    for (const auto& [name, action] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(action(), brelvik::RangeError);
        ExpectSameNetwork(before, net);
    }
}

// Every way a whole-vector call can be refused, at every position: a
// RangeError, and the network as it was. Train and Propagate find a bad value
// through the failure it causes, so the networks include one without hidden units (where
// the inputs reach nothing) and one that does not learn (rate 0).
TYPED_TEST(WholeVectors, ABadVectorChangesNothing)
{
    const std::pair<std::int16_t, double> shapes[] = {{3, 0.2}, {0, 0.2}, {3, 0.0}};
    for (const auto& [hidden, rate] : shapes) {
        SCOPED_TRACE("hidden " + std::to_string(hidden) + ", rate " + std::to_string(rate));
        RandomSource source;
        TypeParam net(4, hidden, 2, rate, source);
        ExpectEveryBadVectorRefused(net);
    }
}

// A step or a forward pass on a vector that overflows, in the forward pass
// or in the training step, leaves every array as it was: the inputs and
// targets too.
TYPED_TEST(WholeVectors, AnOverflowingTrainOrPropagateChangesNothing)
{
    RandomSource source;
    TypeParam forward(1, 1, 1, 0.2, source);
    // An input that drives the hidden unit's argument far below the range.
    const double far = forward.InputHiddenWeights()[0] < 0 ? 1e6 : -1e6;
    const TypeParam beforeForward = forward;
    EXPECT_THROW(forward.Train(std::vector<double>{far}, std::vector<double>{1.0}), brelvik::FloatOverflow);
    ExpectSameNetwork(beforeForward, forward);
    EXPECT_THROW(forward.Propagate(std::vector<double>{far}), brelvik::FloatOverflow);
    ExpectSameNetwork(beforeForward, forward);
    // A bad target is reported as such, even where the forward pass fails.
    EXPECT_THROW(forward.Train(std::vector<double>{far}, std::vector<double>{kNaN}), brelvik::RangeError);
    ExpectSameNetwork(beforeForward, forward);

    TypeParam step(2, 2, 2, 1e308, source);
    const TypeParam beforeStep = step;
    EXPECT_THROW(step.Train(std::vector<double>{1.0, 1.0}, std::vector<double>{1.0, 0.0}), brelvik::FloatOverflow);
    ExpectSameNetwork(beforeStep, step);
    EXPECT_THROW(step.Train(std::vector<double>{1.0, 1.0}, std::vector<double>{1.0, -kInfinity}), brelvik::RangeError);
    ExpectSameNetwork(beforeStep, step);
}

template <typename Net>
class Indices : public testing::Test {
};
TYPED_TEST_SUITE(Indices, Variants);

// Every call that takes an index, with indices of several integer types
// just outside the layer, beyond 16 bits and at the ends of 64 bits: a
// RangeError, and the network as it was. An index that wraps to 16 bits
// (65536 to 0) must not reach a unit.
TYPED_TEST(Indices, OutsideTheLayerIsARangeErrorWhateverTheType)
{
    RandomSource source;
    TypeParam net(3, 4, 2, 0.2, source);
    net.Propagate();
    const TypeParam before = net;
    const std::int64_t kIndices[] = {-1,
                                     3,
                                     32767,
                                     65536,
                                     -32769,
                                     65536 + 1,
                                     std::numeric_limits<std::int64_t>::max(),
                                     std::numeric_limits<std::int64_t>::min()};
    for (const std::int64_t index : kIndices) {
        // Outputs count 2, so index 3 is outside them too.
        const std::vector<std::pair<std::string, std::function<void()>>> calls = {
            {"SetInput(int64)", [&] { net.SetInput(index, 1.0); }},
            {"SetTarget(int64)", [&] { net.SetTarget(index, 1.0); }},
            {"GetOutput(int64)", [&] { net.GetOutput(index); }},
            {"SetInput(int32)", [&] { net.SetInput(std::int32_t(index), 1.0); }},
            {"SetTarget(long long)", [&] { net.SetTarget(static_cast<long long>(index), 1.0); }},
            {"GetOutput(uint64)", [&] { net.GetOutput(std::uint64_t(index)); }},
            {"SetInput(uint64)", [&] { net.SetInput(std::uint64_t(index), 1.0); }},
        };
        for (const auto& [name, call] : calls) {
            if (name.find("int32") != std::string::npos && index != std::int64_t(std::int32_t(index))) {
                continue;  // Not an int32 value.
            }
            SCOPED_TRACE(name + " with " + std::to_string(index));
            EXPECT_THROW(call(), brelvik::RangeError);
            ExpectSameNetwork(before, net);
        }
    }
}

TYPED_TEST(Indices, InsideTheLayerAnyTypeReachesTheUnit)
{
    RandomSource source;
    TypeParam net(3, 4, 2, 0.2, source);
    net.SetInput(std::uint64_t{2}, 0.5);
    net.SetInput(std::int64_t{1}, 0.25);
    net.SetInput(short{0}, 0.125);
    net.SetTarget(1u, 0.75);
    net.Propagate();
    EXPECT_EQ((std::vector<double>{0.125, 0.25, 0.5}), std::vector<double>(net.Inputs().begin(), net.Inputs().end()));
    EXPECT_EQ(0.75, net.Targets()[1]);
    EXPECT_EQ(net.Outputs()[1], net.GetOutput(std::size_t{1}));
}

}  // namespace
