// The errors the network raises: their types, their messages, and what they
// leave behind.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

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

}  // namespace
