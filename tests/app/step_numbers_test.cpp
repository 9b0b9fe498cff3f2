// The inside view's numbers of a training step against the network's own:
// over thousands of steps of the counting task, for both arithmetic variants,
// every sum the view shows gives the network's activation or error term bit
// for bit, and every number it writes exactly reads back as the same double.
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "brelvik/brelvik.h"
#include "counting_task.h"
#include "step_numbers.h"
#include "variants.h"

namespace {

using brelvik::app::Digits;
using brelvik::app::Written;
using brelvik::app::WrittenActivation;

// The number that an exactly written text stands for.
double ReadBack(const QString& text)
{
    const std::string plain = QString(text).replace(u'\u2212', u'-').toStdString();
    char* end = nullptr;
    const double value = std::strtod(plain.c_str(), &end);
    EXPECT_EQ('\0', *end) << plain;
    return value;
}

template <typename Net>
class StepNumbers : public testing::Test {
};
TYPED_TEST_SUITE(StepNumbers, brelvik::test::Variants);

TYPED_TEST(StepNumbers, ShownSumsGiveTheNetworksActivationsAndErrorTermsBitForBit)
{
    using Net = TypeParam;
    using T = std::conditional_t<std::is_same_v<Net, brelvik::TBrelvik>, long double, double>;
    // Small and large hidden layers: the window's 10, and the most the view offers.
    for (const std::int16_t hidden : {std::int16_t(10), std::int16_t(64)}) {
        brelvik::RandomSource source(0);
        Net net(10, hidden, 11, 0.2, source);
        int mismatches = 0;
        const int steps = hidden == 10 ? 20000 : 3000;
        for (int step = 0; step < steps; ++step) {
            const Net before = net;
            brelvik::counting::TrainOn(net, brelvik::counting::DrawPattern(source));
            const brelvik::app::TStepNumbersOf<T> numbers(before, net);
            for (int j = 0; j < hidden; ++j) {
                const auto n = std::size_t(j);
                const double argument = double(T(numbers.HiddenSum(j)) - T(before.HiddenThresholds()[n]));
                const double h = net.Hidden()[n];
                mismatches += Net::Sigmoid(argument) == h ? 0 : 1;
                mismatches +=
                    double(T(numbers.HiddenErrorSum(j)) * T(h) * (T(1.0) - T(h))) == net.HiddenDeltas()[n] ? 0 : 1;
            }
            for (int k = 0; k < 11; ++k) {
                const auto n = std::size_t(k);
                const double argument = double(T(numbers.OutputSum(k)) - T(before.OutputThresholds()[n]));
                mismatches += Net::Sigmoid(argument) == net.Outputs()[n] ? 0 : 1;
            }
            // The exact text carries the very sums, and each reads back as the same double.
            if (step % 997 == 0) {
                const QString text = numbers.Hidden(hidden - 1, Digits::Exact);
                EXPECT_TRUE(text.contains(QStringLiteral("weighted sum of inputs ") +
                                          Written(numbers.HiddenSum(hidden - 1), Digits::Exact)))
                    << text.toStdString();
                EXPECT_EQ(numbers.HiddenSum(hidden - 1),
                          ReadBack(Written(numbers.HiddenSum(hidden - 1), Digits::Exact)));
                EXPECT_EQ(numbers.OutputSum(0), ReadBack(Written(numbers.OutputSum(0), Digits::Exact)));
            }
        }
        EXPECT_EQ(0, mismatches) << hidden << " hidden units";
    }
}

TYPED_TEST(StepNumbers, TextbookErrorTermUsesTheWeightsBeforeTheStep)
{
    using Net = TypeParam;
    brelvik::RandomSource source(0);
    Net net(10, 10, 11, 0.2, source);
    const Net before = net;
    const brelvik::counting::Pattern pattern = brelvik::counting::DrawPattern(source);
    brelvik::counting::TrainOn(net, pattern);
    using T = std::conditional_t<std::is_same_v<Net, brelvik::TBrelvik>, long double, double>;
    const brelvik::app::TStepNumbersOf<T> numbers(before, net);
    // Worked by hand for hidden unit 1 (index 0): the output error terms times the old weights.
    double sum = 0.0;
    for (std::size_t k = 0; k < 11; ++k) {
        sum = double(T(net.OutputDeltas()[k]) * T(before.HiddenOutputWeights()[k]) + T(sum));
    }
    EXPECT_EQ(sum, numbers.TextbookErrorSum(0));
    EXPECT_NE(numbers.HiddenErrorSum(0), numbers.TextbookErrorSum(0));
    // The error before the step, as Train reports it.
    Net again = before;
    std::array<double, 10> inputs{};
    std::array<double, 11> targets{};
    for (std::size_t i = 0; i < 10; ++i) {
        inputs[i] = pattern.ticked[i] ? 1.0 : 0.0;
    }
    targets[std::size_t(pattern.count)] = 1.0;
    EXPECT_EQ(again.Train(inputs, targets), numbers.PatternError());
}

TEST(Written, OneMinusSignNoNegativeZeroAndEnoughDigitsForASaturatedUnit)
{
    const struct {
        double value;
        const char16_t* rounded;
    } cases[] = {
        {-0.0, u"0"}, {0.0, u"0"}, {-0.25, u"\u22120.25"}, {2.78e-09, u"2.78e\u221209"}, {0.123456, u"0.123"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QString::fromUtf16(c.rounded), Written(c.value, Digits::Rounded)) << c.value;
    }
    // A saturated unit: its 1 - y keeps three digits, so y x (1 - y) is not 1 x 0.
    EXPECT_EQ(QStringLiteral("0.99999737"), WrittenActivation(0.9999973712345, Digits::Rounded));
    EXPECT_EQ(QStringLiteral("0.95"), WrittenActivation(0.95, Digits::Rounded));
    EXPECT_EQ(QStringLiteral("0.344"), WrittenActivation(0.34412, Digits::Rounded));
    EXPECT_EQ(QStringLiteral("1"), WrittenActivation(1.0, Digits::Rounded));
    // Exactly: the shortest text that reads back, not 17 digits.
    EXPECT_EQ(QStringLiteral("0.1"), Written(0.1, Digits::Exact));
    for (const double value : {-0.3884021613, 1.0 / 3.0, -2.78e-09, 5e-324, 0.99999737}) {
        EXPECT_EQ(value, ReadBack(Written(value, Digits::Exact)));
    }
}

}  // namespace
