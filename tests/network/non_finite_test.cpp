// Values that are not finite never enter a network, and a call that raises
// leaves the network exactly as it was.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "brelvik/brelvik.h"
#include "brelvik/storage.h"
#include "expect_error.h"
#include "network_state.h"
#include "variants.h"

namespace {

using brelvik::RandomSource;
using brelvik::test::ErrorCase;
using brelvik::test::ExpectError;
using brelvik::test::ExpectSameNetwork;

const std::string kRange = "Bereichsüberschreitung";
const std::string kFloat = "Überlauf bei Fließkommaoperation";

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kLargest = std::numeric_limits<double>::max();

struct NonFiniteValue {
    const char* name;
    double value;
};
constexpr NonFiniteValue kNonFinite[] = {{"NaN", kNaN}, {"-NaN", -kNaN}, {"+inf", kInfinity}, {"-inf", -kInfinity}};

template <typename Net>
class NonFinite : public testing::Test {
protected:
    // A network with every array holding values of its own: inputs, a forward
    // pass, targets and a training step.
    NonFinite()
    {
        for (std::int16_t i = 0; i < 10; ++i) {
            network.SetInput(i, i % 3 == 0 ? 1.0 : 0.0);
        }
        network.Propagate();
        network.SetTarget(2, 1.0);
        network.BackPropagate();
        network.SetInput(1, 1.0);
        network.SetTarget(2, 0.0);
        network.SetTarget(3, 1.0);
    }

    RandomSource source;
    Net network{10, 10, 11, 0.2, source};
};
TYPED_TEST_SUITE(NonFinite, brelvik::test::Variants);

TYPED_TEST(NonFinite, InputsAndTargetsRefuseThemAndChangeNothing)
{
    auto& net = this->network;
    const TypeParam before = net;
    for (const auto& [name, value] : kNonFinite) {
        for (const std::int16_t index : {std::int16_t(0), std::int16_t(9)}) {
            const std::string where = "(" + std::to_string(index) + ", " + name + ")";
            ExpectError({"SetInput" + where, [&] { net.SetInput(index, value); }, typeid(brelvik::RangeError), kRange});
            ExpectError(
                {"SetTarget" + where, [&] { net.SetTarget(index, value); }, typeid(brelvik::RangeError), kRange});
        }
    }
    ExpectSameNetwork(before, net);
}

TYPED_TEST(NonFinite, InputsAndTargetsTakeEveryFiniteValue)
{
    auto& net = this->network;
    for (const double value : {kLargest, -kLargest, std::numeric_limits<double>::denorm_min(), -0.0}) {
        net.SetInput(4, value);
        net.SetTarget(4, value);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(net.Inputs()[4]));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(net.Targets()[4]));
    }
}

// The smallest block of a 100-100-100 network is 800 bytes; the error's
// message takes a few dozen.
TYPED_TEST(NonFinite, ARateIsRefusedBeforeAnyBlockOrDraw)
{
    for (const auto& [name, rate] : kNonFinite) {
        SCOPED_TRACE(name);
        RandomSource given(12345);
        const std::uint32_t global = RandomSource::Global().State();
        {
            const brelvik::test::AllocationCounter counter;
            EXPECT_THROW(TypeParam(100, 100, 100, rate, given), brelvik::RangeError);
            EXPECT_THROW(TypeParam(100, 100, 100, rate), brelvik::RangeError);
            EXPECT_GT(100 * sizeof(double), counter.LargestBlock());
        }
        EXPECT_EQ(12345u, given.State());
        EXPECT_EQ(global, RandomSource::Global().State());
        ExpectError({"the message", [&] { const TypeParam net(10, 10, 11, rate, given); }, typeid(brelvik::RangeError),
                     kRange});
    }
}

// Every array of `net` holds finite values only.
template <typename Net>
void ExpectAllFinite(const Net& net)
{
    for (const auto& [name, values] : brelvik::test::ArraysOf(net)) {
        for (const double value : values) {
            ASSERT_TRUE(std::isfinite(value)) << name;
        }
    }
}

// Training a fresh network at a huge rate: BackPropagate raises FloatOverflow
// on the first step that would store a value beyond the double range, and
// that step stores nothing.
TYPED_TEST(NonFinite, AHugeRateRaisesInsteadOfStoringInfinities)
{
    for (const double rate : {1e308, -1e308, 1e200, 1e155}) {
        SCOPED_TRACE(rate);
        TypeParam net(10, 10, 11, rate, this->source);
        bool raised = false;
        for (int step = 0; step < 20 && !raised; ++step) {
            for (std::int16_t i = 0; i < 10; ++i) {
                net.SetInput(i, (i + step) % 2 == 0 ? 1.0 : 0.0);
            }
            try {
                net.Propagate();
            } catch (const brelvik::FloatOverflow&) {
                // Weights grown this large can overflow the forward pass too.
                raised = true;
                break;
            }
            for (std::int16_t k = 0; k < 11; ++k) {
                net.SetTarget(k, k == step % 11 ? 1.0 : 0.0);
            }
            const TypeParam before = net;
            try {
                net.BackPropagate();
            } catch (const brelvik::FloatOverflow& error) {
                raised = true;
                EXPECT_EQ(kFloat, error.what());
                ExpectSameNetwork(before, net);
            }
            ExpectAllFinite(net);
        }
        EXPECT_TRUE(raised);
    }
}

TYPED_TEST(NonFinite, ARateOf1e308RaisesOnTheFirstStep)
{
    TypeParam net(10, 10, 11, 1e308, this->source);
    for (std::int16_t i = 0; i < 10; ++i) {
        net.SetInput(i, 1.0);
    }
    net.Propagate();
    net.SetTarget(0, 1.0);
    const TypeParam before = net;
    ExpectError({"BackPropagate", [&] { net.BackPropagate(); }, typeid(brelvik::FloatOverflow), kFloat});
    ExpectSameNetwork(before, net);
}

std::string Text(double value)
{
    char buffer[32];
    return {buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr};
}

// A network read from the text of its sizes, rate and ten arrays.
template <typename Net>
Net Read(const std::string& arrays)
{
    std::istringstream in("brelvik-network 1\n" + arrays);
    return brelvik::LoadNetwork<typename brelvik::test::IntermediateOf<Net>::type>(in);
}

// A 0-1-1 network: no inputs, hidden activation 0 (so only the output
// threshold moves), output 0.5 and target 0 (error term exactly 0.125), and
// the output threshold and the rate given.
template <typename Net>
Net EdgeNetwork(double outputThreshold, double rate)
{
    return Read<Net>("sizes 0 1 1\nrate " + Text(rate) +
                     "\nInputs\nHidden 0\nOutputs 0.5\nHiddenThresholds 0.25\nOutputThresholds " +
                     Text(outputThreshold) +
                     "\nInputHiddenWeights\nHiddenOutputWeights 0.3\nTargets 0\nHiddenDeltas 0\nOutputDeltas 0\n");
}

// The threshold moves by 0.125 x rate. Beyond half an ulp of the largest
// double the sum is infinite; below it, it rounds back.
TYPED_TEST(NonFinite, BackPropagateRaisesExactlyWhenAStoredValueWouldOverflow)
{
    struct Case {
        const char* name;
        double threshold;
        double rate;
        bool raises;
        double stored;
    };
    const Case cases[] = {
        {"largest plus 2^971", kLargest, 0x1p974, true, 0.0},
        {"largest plus 2^970 (a tie, to even: infinity)", kLargest, 0x1p973, true, 0.0},
        {"largest plus 2^969", kLargest, 0x1p972, false, kLargest},
        {"lowest plus 2^971", -kLargest, 0x1p974, false, -0x1.ffffffffffffep1023},
        {"lowest minus 2^971", -kLargest, -0x1p974, true, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TypeParam net = EdgeNetwork<TypeParam>(c.threshold, c.rate);
        const TypeParam before = net;
        if (c.raises) {
            ExpectError({"BackPropagate", [&] { net.BackPropagate(); }, typeid(brelvik::FloatOverflow), kFloat});
            ExpectSameNetwork(before, net);
        } else {
            net.BackPropagate();
            EXPECT_EQ(c.stored, net.OutputThresholds()[0]);
            EXPECT_EQ(0.125, net.OutputDeltas()[0]);
            EXPECT_EQ(0.3, net.HiddenOutputWeights()[0]);
        }
    }
}

// A saved network never holds a value that is not finite, so a text with
// one is refused, naming the line and the field, and no network can hold
// one for Propagate or BackPropagate to spread.
TYPED_TEST(NonFinite, ValuesThatAreNotFiniteAreRefusedOnLoading)
{
    for (const auto& [name, value] : kNonFinite) {
        SCOPED_TRACE(name);
        ExpectError({"LoadNetwork", [&] { EdgeNetwork<TypeParam>(value, 0.2); }, typeid(brelvik::LoadError),
                     "line 8: field OutputThresholds, value 0: '" + Text(value) + "' is not finite"});
    }
}

// A training step keeps its bound on the weights only while every input is
// finite and every activation lies in [0, 1], as SetInput and Propagate
// leave them. A network read from text may hold other values: each step then
// checks them, the first and every later one, and raises exactly when a
// stored value would not be finite.
TYPED_TEST(NonFinite, ALoadedNetworksInputsAndActivationsAreCheckedNotAssumed)
{
    // A 1-1-1 network with output 0.5, weights 0.5 and the input and hidden
    // activation given. With target 0.5 the error terms are 0 and a step
    // moves nothing; with target 0.4 the output error term is 0.025.
    const auto make = [](double input, double hidden) {
        return Read<TypeParam>("sizes 1 1 1\nrate 0.2\nInputs " + Text(input) + "\nHidden " + Text(hidden) +
                               "\nOutputs 0.5\nHiddenThresholds 0\nOutputThresholds 0\nInputHiddenWeights 0.5\n"
                               "HiddenOutputWeights 0.5\nTargets 0.5\nHiddenDeltas 0\nOutputDeltas 0\n");
    };
    struct Case {
        const char* name;
        double input;
        double hidden;
    };
    // Each first step moves nothing and succeeds; each second one would
    // store an infinity, though the weights, error terms and rate alone
    // bound it far inside the double range. (An input of NaN, which would
    // make every input-layer weight NaN, is refused on loading.)
    const Case cases[] = {
        {"an activation of 1e160: the hidden error term would be about 1e476", 1.0, 1e160},
        {"an activation of -1e160", 1.0, -1e160},
        {"an input of 1e300 and an activation of 1e160", 1e300, 1e160},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TypeParam net = make(c.input, c.hidden);
        net.BackPropagate();
        EXPECT_EQ(0.5, net.HiddenOutputWeights()[0]);
        net.SetTarget(0, 0.4);
        const TypeParam before = net;
        ExpectError({"BackPropagate", [&] { net.BackPropagate(); }, typeid(brelvik::FloatOverflow), kFloat});
        ExpectSameNetwork(before, net);
    }
}

// A 1-20-20 network, wider than the layers a kernel keeps in registers: input
// 1, Hidden 0.25, Outputs 0.75, thresholds 0 and weights 0.01, except
// weights of -1e5 into hidden unit `hugeHidden` and into output unit
// `hugeOutput` (-1 for none).
template <typename Net>
Net WideNetwork(int hugeHidden, int hugeOutput)
{
    const auto values = [](int count, const char* value, int huge = -1) {
        std::string text;
        for (int v = 0; v < count; ++v) {
            text += v % 20 == huge ? " -1e5" : value;
        }
        return text;
    };
    return Read<Net>("sizes 1 20 20\nrate 0.2\nInputs 1\nHidden" + values(20, " 0.25") + "\nOutputs" +
                     values(20, " 0.75") + "\nHiddenThresholds" + values(20, " 0") + "\nOutputThresholds" +
                     values(20, " 0") + "\nInputHiddenWeights" + values(20, " 0.01", hugeHidden) +
                     "\nHiddenOutputWeights" + values(400, " 0.01", hugeOutput) + "\nTargets" + values(20, " 0") +
                     "\nHiddenDeltas" + values(20, " 0") + "\nOutputDeltas" + values(20, " 0") + "\n");
}

// A forward pass that raises leaves Hidden and Outputs as they were, whichever
// layer raises.
TYPED_TEST(NonFinite, AFailedPropagateChangesNothing)
{
    struct Case {
        const char* name;
        std::function<TypeParam()> make;
    };
    const Case cases[] = {
        {"input 0 at -1e300: hidden sums far below -11356",
         [this] {
             TypeParam net = this->network;
             net.SetInput(0, -1e300);
             return net;
         }},
        {"every input at the largest double: hidden sums beyond the double range",
         [this] {
             TypeParam net = this->network;
             for (std::int16_t i = 0; i < 10; ++i) {
                 net.SetInput(i, kLargest);
             }
             return net;
         }},
        {"two inputs at the largest double, weights 1: a hidden sum of +infinity",
         [] {
             return Read<TypeParam>(
                 "sizes 2 1 1\nrate 0.2\nInputs " + Text(kLargest) + " " + Text(kLargest) +
                 "\nHidden 0.25\nOutputs 0.75\nHiddenThresholds 0\nOutputThresholds 0\nInputHiddenWeights 1 1\n"
                 "HiddenOutputWeights 1\nTargets 0\nHiddenDeltas 0.5\nOutputDeltas 0.5\n");
         }},
        {"hidden layer in range, an output sum of -1e5",
         [] {
             return Read<TypeParam>(
                 "sizes 1 1 1\nrate 0.2\nInputs 0\nHidden 0.25\nOutputs 0.75\nHiddenThresholds -50\n"
                 "OutputThresholds 0\nInputHiddenWeights 1\nHiddenOutputWeights -1e5\nTargets 0\nHiddenDeltas 0.5\n"
                 "OutputDeltas 0.5\n");
         }},
        {"layers of 20 units, the last hidden unit's sum at -1e5", [] { return WideNetwork<TypeParam>(19, -1); }},
        {"layers of 20 units, the last output unit's sum below -1e5", [] { return WideNetwork<TypeParam>(-1, 19); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TypeParam net = c.make();
        const TypeParam before = net;
        ExpectError({"Propagate", [&] { net.Propagate(); }, typeid(brelvik::FloatOverflow), kFloat});
        ExpectSameNetwork(before, net);
    }
}

}  // namespace
