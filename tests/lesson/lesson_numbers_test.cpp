// The lesson's numbers of a training step against the network's own: over
// thousands of steps of the counting task, for both arithmetic variants,
// every sum the lesson shows gives the network's activation or error term
// bit for bit, every number it writes exactly reads back as the same double,
// and the textbook's error terms, worked here from the network's arrays, are
// the class's with the sign turned and the hidden ones from the old weights.
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "brelvik/brelvik.h"
#include "brelvik/lesson/lesson_numbers.h"
#include "brelvik/lesson/step_text.h"
#include "brelvik/lesson/written.h"
#include "counting_task.h"
#include "variants.h"

namespace {

using brelvik::lesson::Digits;
using brelvik::lesson::Written;

// The number that an exactly written text stands for (its minus sign U+2212).
double ReadBack(const std::string& text)
{
    std::string plain;
    for (std::size_t n = 0; n < text.size(); ++n) {
        if (text.compare(n, 3, brelvik::lesson::kMinus) == 0) {
            plain += '-';
            n += 2;
        } else {
            plain += text[n];
        }
    }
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
            const brelvik::lesson::TStepNumbersOf<T> numbers(before, net);
            for (int j = 0; j < hidden; ++j) {
                const auto n = std::size_t(j);
                const double argument = double(T(numbers.HiddenSum(j)) - T(before.HiddenThresholds()[n]));
                EXPECT_EQ(argument, numbers.HiddenArgument(j));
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
                const brelvik::lesson::TStepTextOf<T> text(numbers);
                const std::string hiddenText =
                    text.UnitDetail({brelvik::lesson::Layer::Hidden, hidden - 1}, Digits::Exact);
                EXPECT_NE(std::string::npos, hiddenText.find("weighted sum of inputs " +
                                                             Written(numbers.HiddenSum(hidden - 1), Digits::Exact)))
                    << hiddenText;
                EXPECT_EQ(numbers.HiddenSum(hidden - 1),
                          ReadBack(Written(numbers.HiddenSum(hidden - 1), Digits::Exact)));
                EXPECT_EQ(numbers.OutputSum(0), ReadBack(Written(numbers.OutputSum(0), Digits::Exact)));
            }
        }
        EXPECT_EQ(0, mismatches) << hidden << " hidden units";
    }
}

TYPED_TEST(StepNumbers, TextbookErrorTermsHaveTheTextbooksSignAndTheWeightsBeforeTheStep)
{
    using Net = TypeParam;
    using T = std::conditional_t<std::is_same_v<Net, brelvik::TBrelvik>, long double, double>;
    brelvik::RandomSource source(0);
    Net net(10, 10, 11, 0.2, source);
    for (int step = 0; step < 50; ++step) {
        const Net before = net;
        const brelvik::counting::Pattern pattern = brelvik::counting::DrawPattern(source);
        brelvik::counting::TrainOn(net, pattern);
        const brelvik::lesson::TStepNumbersOf<T> numbers(before, net);
        // Worked from the arrays: δ = (t − o) × o × (1 − o) at each output, and for each hidden unit
        // the sum of those times its weights before the step, times h × (1 − h).
        std::array<double, 11> delta{};
        for (std::size_t k = 0; k < 11; ++k) {
            const T o = T(net.Outputs()[k]);
            delta[k] = double((T(net.Targets()[k]) - o) * o * (T(1.0) - o));
            ASSERT_EQ(delta[k], numbers.TextbookOutputDelta(int(k))) << k;
            // The class's is the textbook's with the sign turned, bit for bit.
            ASSERT_EQ(-delta[k], net.OutputDeltas()[k]) << k;
        }
        for (std::size_t j = 0; j < 10; ++j) {
            double sum = 0.0;
            for (std::size_t k = 0; k < 11; ++k) {
                sum = double(T(before.HiddenOutputWeights()[j * 11 + k]) * T(delta[k]) + T(sum));
            }
            ASSERT_EQ(sum, numbers.TextbookErrorSum(int(j)));
            const T h = T(net.Hidden()[j]);
            const double textbook = double(T(sum) * h * (T(1.0) - h));
            ASSERT_EQ(textbook, numbers.TextbookHiddenDelta(int(j)));
            // The class's differs in the order alone besides the sign: the textbook's rule over the
            // moved weights gives it with the sign turned, bit for bit. (The moved weights may turn
            // the sum's sign: the class's and the textbook's error terms then share theirs.)
            double moved = 0.0;
            for (std::size_t k = 0; k < 11; ++k) {
                moved = double(T(net.HiddenOutputWeights()[j * 11 + k]) * T(delta[k]) + T(moved));
            }
            EXPECT_EQ(-double(T(moved) * h * (T(1.0) - h)), net.HiddenDeltas()[j]) << step << " " << j;
            EXPECT_NE(-textbook, net.HiddenDeltas()[j]);
            // Δw = η × δ × x, and the class's change, which moved the weight.
            const double x = net.Inputs()[0];
            EXPECT_EQ(double(T(0.2) * T(textbook) * T(x)), numbers.TextbookChange(textbook, x));
            EXPECT_EQ(double(T(before.InputHiddenWeights()[j]) - T(0.2) * T(net.HiddenDeltas()[j]) * T(x)),
                      net.InputHiddenWeights()[j]);
            EXPECT_EQ(double(-(T(0.2) * T(net.HiddenDeltas()[j]) * T(x))), numbers.Change(net.HiddenDeltas()[j], x));
        }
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
}

}  // namespace
