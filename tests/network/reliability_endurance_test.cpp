// Long training of the window's counting task keeps every value finite.
// BRELVIK_ENDURANCE_STEPS sets a longer run (e.g. 100000000) to run by hand.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "brelvik/brelvik.h"
#include "counting_task.h"
#include "network_state.h"
#include "variants.h"

namespace {

using brelvik::RandomSource;

std::int64_t EnduranceSteps()
{
    const char* steps = std::getenv("BRELVIK_ENDURANCE_STEPS");
    return steps != nullptr ? std::stoll(steps) : 1'000'000;
}

// The name of the first array that holds a value other than a finite one, or
// an empty string.
template <typename Net>
std::string FirstNonFiniteArray(const Net& net)
{
    for (const auto& [name, values] : brelvik::test::ArraysOf(net)) {
        for (const double value : values) {
            if (!std::isfinite(value)) {
                return std::string(name);
            }
        }
    }
    return {};
}

template <typename Net>
class Endurance : public testing::Test {
};

using brelvik::test::Variants;
TYPED_TEST_SUITE(Endurance, Variants);

TYPED_TEST(Endurance, CountingTaskStaysFiniteInEveryArrayAfterEveryStep)
{
    // The window's order of draws: the network first, then ten per pattern.
    RandomSource source;
    TypeParam net(10, 10, 11, 0.2, source);
    const double firstWeight = net.InputHiddenWeights()[0];
    const std::int64_t steps = EnduranceSteps();
    for (std::int64_t step = 1; step <= steps; ++step) {
        brelvik::counting::TrainOn(net, brelvik::counting::DrawPattern(source));
        const std::string broken = FirstNonFiniteArray(net);
        ASSERT_EQ("", broken) << "after step " << step;
    }
    EXPECT_NE(firstWeight, net.InputHiddenWeights()[0]);
}

}  // namespace
