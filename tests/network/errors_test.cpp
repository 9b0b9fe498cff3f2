// The errors the network raises: their types, their messages, and what they
// leave behind.
#include <cstdint>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brelvik/brelvik.h"
#include "brelvik/storage.h"
#include "expect_error.h"
#include "network_state.h"

namespace {

using brelvik::RandomSource;
using brelvik::TBrelvik;
using brelvik::TBrelvikDouble;
using brelvik::test::ErrorCase;
using brelvik::test::ExpectError;

// Builds a network and drops it, so that a constructor error can be written as a lambda that takes
// only the three sizes.
template <typename Net>
void Make(std::int16_t inputs, std::int16_t hidden, std::int16_t outputs)
{
    RandomSource source;
    const Net net(inputs, hidden, outputs, 0.2, source);
}

// These are the exact messages expected for RangeError, IntegerOverflow and FloatOverflow, in that
// order. They are compared exactly, beside the English detail checked further down.
const std::string kRange = "Bereichsüberschreitung";
const std::string kInteger = "Integer-Überlauf";
const std::string kFloat = "Überlauf bei Fließkommaoperation";

TEST(Errors, CarryTheirTypeAndExactMessage)
{
    // 16384 × 16384 = 268435456 = 2^28 weights overflow, whether between inputs and hidden units
    // or between hidden and output units. -32768 is the smallest int16_t.
    const ErrorCase cases[] = {
        {"negative NumInputs", [] { Make<TBrelvik>(-1, 10, 11); }, typeid(brelvik::RangeError), kRange},
        {"negative NumHidden", [] { Make<TBrelvikDouble>(10, -1, 11); }, typeid(brelvik::RangeError), kRange},
        {"negative NumOutputs", [] { Make<TBrelvik>(10, 10, -32768); }, typeid(brelvik::RangeError), kRange},
        {"2^28 input-to-hidden weights", [] { Make<TBrelvik>(16384, 16384, 1); }, typeid(brelvik::IntegerOverflow),
         kInteger},
        {"2^28 hidden-to-output weights", [] { Make<TBrelvikDouble>(1, 16384, 16384); },
         typeid(brelvik::IntegerOverflow), kInteger},
        {"largest sizes", [] { Make<TBrelvik>(brelvik::MaxLayerSize, brelvik::MaxLayerSize, brelvik::MaxLayerSize); },
         typeid(brelvik::IntegerOverflow), kInteger},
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
    // The bad indices are -1, the int16_t extremes and the layer size itself: 5 outputs, so index
    // 5 is the first one past the end.
    for (const std::int16_t bad : {std::int16_t(-1), std::int16_t(-32768), std::int16_t(5), std::int16_t(32767)}) {
        ExpectError({"SetTarget(" + std::to_string(bad) + ")", [&] { net.SetTarget(bad, 1.0); },
                     typeid(brelvik::RangeError), kRange});
        ExpectError({"GetOutput(" + std::to_string(bad) + ")", [&] { net.GetOutput(bad); }, typeid(brelvik::RangeError),
                     kRange});
    }
    // The input layer has 3 units, so index 3 is the first one outside it.
    for (const std::int16_t bad : {std::int16_t(-1), std::int16_t(-32768), std::int16_t(3), std::int16_t(32767)}) {
        ExpectError({"SetInput(" + std::to_string(bad) + ")", [&] { net.SetInput(bad, 1.0); },
                     typeid(brelvik::RangeError), kRange});
    }
    // None of the failed calls may have changed any part of the network.
    brelvik::test::ExpectSameNetwork(before, net);
}

// Every error says in English where it arose, beside the user's message.
TEST(Errors, DetailsNameTheOperationAndTheIndexValueOrLine)
{
    RandomSource source;
    TBrelvikDouble net(10, 4, 3, 0.2, source);
    // Nine values for a network of ten inputs.
    const std::vector<double> nine(9, 0.5);
    std::vector<double> withNaN(10, 0.5);
    // The NaN sits at index 7, which the expected detail names.
    withNaN[7] = std::numeric_limits<double>::quiet_NaN();
    // A rate of 1e308 makes one training step produce a non-finite error term, weight or
    // threshold.
    TBrelvik huge(1, 1, 1, 1e308, source);
    std::istringstream shortHidden("brelvik-network 1\nsizes 1 2 1\nrate 0.2\nInputs 0\nHidden 0.5\n");
    // Index 65536 must be reported whole rather than wrapped to 16 bits (it would become 0). The
    // unsigned 1 << 63 must print as 9223372036854775808. For the block size, 2^28 weights need
    // 2147483648 bytes, which is 8 bytes each.
    const struct {
        std::string name;
        std::function<void()> action;
        std::string detail;
    } cases[] = {
        {"index", [&] { net.SetInput(12, 1.0); }, "SetInput: index 12 outside 0..9"},
        {"index beyond 16 bits", [&] { net.GetOutput(65536); }, "GetOutput: index 65536 outside 0..2"},
        {"unsigned index", [&] { net.SetTarget(std::uint64_t{1} << 63, 1.0); },
         "SetTarget: index 9223372036854775808 outside 0..2"},
        {"value", [&] { net.SetTarget(0, std::numeric_limits<double>::quiet_NaN()); },
         "SetTarget: value nan is not finite"},
        {"vector length", [&] { net.SetInputs(nine); }, "SetInputs: 9 inputs, expected 10"},
        {"vector value", [&] { net.Train(withNaN, std::vector<double>(3, 0.0)); },
         "Train: inputs value nan at index 7 is not finite"},
        {"size", [] { Make<TBrelvik>(10, -1, 11); }, "TBrelvik: NumHidden -1 is negative"},
        {"rate", [] { TBrelvik(1, 1, 1, -std::numeric_limits<double>::infinity()); },
         "TBrelvik: LearningRate -inf is not finite"},
        {"block size", [] { Make<TBrelvik>(16384, 16384, 1); },
         "TBrelvik: InputHiddenWeights needs 2147483648 bytes, 2^31 or more"},
        {"sigmoid", [] { TBrelvik::Sigmoid(-12000.0); },
         "Sigmoid: argument -12000 below -11356.52, beyond the exponential's range"},
        {"training step", [&] { huge.Train(std::vector<double>{1.0}, std::vector<double>{0.0}); },
         "Train: an error term, weight or threshold of the step would not be finite"},
        {"file", [&] { brelvik::LoadNetwork<double>(shortHidden); },
         "LoadNetwork: line 5: field Hidden: expected 2 values, found 1"},
    };
    // Only brelvik::Error is caught, so any other exception fails the test. An action that returns
    // normally is reported through ADD_FAILURE.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.action();
            ADD_FAILURE() << "no error raised";
        } catch (const brelvik::Error& error) {
            EXPECT_EQ(c.detail, error.Detail());
        }
    }
}

}  // namespace
