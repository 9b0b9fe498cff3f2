// One training step against the numeric gradient: each weight and threshold
// moves by -rate times the derivative of the squared error
// E = 1/2 * sum over k of (Outputs[k] - Targets[k])^2, found by central
// differences of E with that one value moved up and down. A kernel that
// reads a wrong index or flips a sign moves some value the wrong way.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brelvik/brelvik.h"
#include "brelvik/storage.h"
#include "network_state.h"
#include "variants.h"

namespace {

using brelvik::RandomSource;

template <typename Net>
class Gradient : public testing::Test {
protected:
    // `net` with value `index` of the array `name` set to `value`: the saved
    // text with that one number changed, read back (the text keeps every
    // other value's bits).
    static Net WithValue(const Net& net, std::string_view name, std::size_t index, double value)
    {
        std::stringstream saved;
        brelvik::SaveNetwork(saved, net);
        std::stringstream changed;
        for (std::string line; std::getline(saved, line);) {
            if (line.starts_with(std::string(name) + " ")) {
                std::istringstream words(line);
                std::vector<std::string> parts;
                for (std::string word; words >> word;) {
                    parts.push_back(word);
                }
                char text[32];
                const auto end = std::to_chars(text, text + sizeof text, value).ptr;
                parts.at(index + 1).assign(text, end);
                line = parts.front();
                for (std::size_t n = 1; n < parts.size(); ++n) {
                    line += " " + parts[n];
                }
            }
            changed << line << '\n';
        }
        return brelvik::LoadNetwork<typename brelvik::test::IntermediateOf<Net>::type>(changed);
    }

    // E for the pattern, from a forward pass of `net`.
    static double Error(Net net, const std::vector<double>& inputs, const std::vector<double>& targets)
    {
        net.SetInputs(inputs);
        net.Propagate();
        double sum = 0.0;
        for (std::size_t k = 0; k < targets.size(); ++k) {
            sum += (net.Outputs()[k] - targets[k]) * (net.Outputs()[k] - targets[k]);
        }
        return 0.5 * sum;
    }
};

using brelvik::test::Variants;
TYPED_TEST_SUITE(Gradient, Variants);

TYPED_TEST(Gradient, OneStepMovesEveryWeightAndThresholdDownTheNumericGradient)
{
    // A rate small enough that the hidden error terms, formed from the
    // hidden-to-output weights as already updated, differ from the gradient's
    // only far below the tolerance; shapes with odd sizes, so that the
    // kernels' remainders are covered.
    constexpr double kRate = 1e-6;
    constexpr double kStep = 1e-5;
    const struct {
        std::int16_t inputs, hidden, outputs;
    } shapes[] = {{3, 4, 2}, {7, 9, 5}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.inputs) + "-" + std::to_string(shape.hidden) + "-" +
                     std::to_string(shape.outputs));
        RandomSource source(2026);
        const TypeParam start(shape.inputs, shape.hidden, shape.outputs, kRate, source);
        std::vector<double> inputs;
        std::vector<double> targets;
        for (std::int16_t i = 0; i < shape.inputs; ++i) {
            inputs.push_back(source.Next() * 2.0 - 1.0);
        }
        for (std::int16_t k = 0; k < shape.outputs; ++k) {
            targets.push_back(source.Next());
        }
        TypeParam net = start;
        net.SetInputs(inputs);
        net.Propagate();
        net.SetTargets(targets);
        net.BackPropagate();

        const auto before = brelvik::test::ArraysOf(start);
        const auto after = brelvik::test::ArraysOf(net);
        // Moves and gradients of every learned value, and the largest gradient.
        struct Value {
            std::string name;
            double move;
            double gradient;
        };
        std::vector<Value> values;
        double largest = 0.0;
        for (std::size_t field = 0; field < before.size(); ++field) {
            const std::string_view name = before[field].name;
            if (!name.ends_with("Thresholds") && !name.ends_with("Weights")) {
                continue;
            }
            for (std::size_t n = 0; n < before[field].values.size(); ++n) {
                const double value = before[field].values[n];
                const double up = this->Error(this->WithValue(start, name, n, value + kStep), inputs, targets);
                const double down = this->Error(this->WithValue(start, name, n, value - kStep), inputs, targets);
                const double gradient = (up - down) / (2.0 * kStep);
                values.push_back(
                    {std::string(name) + "[" + std::to_string(n) + "]", after[field].values[n] - value, gradient});
                largest = std::max(largest, std::abs(gradient));
            }
        }
        ASSERT_GT(largest, 1e-3);
        for (const Value& value : values) {
            EXPECT_NEAR(-kRate * value.gradient, value.move, 1e-4 * kRate * largest) << value.name;
        }
    }
}

}  // namespace
