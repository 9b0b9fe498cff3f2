#include "step_numbers.h"

#include <charconv>
#include <cstddef>

namespace brelvik::app {
namespace {

// The sum of products of `count` pairs, a[n] x b[n * stride], formed at
// extended precision as the network forms its sums.
template <typename A, typename B>
double SumOfProducts(A a, B b, std::size_t count, std::size_t stride)
{
    long double sum = 0.0L;
    for (std::size_t n = 0; n < count; ++n) {
        sum += static_cast<long double>(a[n]) * b[n * stride];
    }
    return static_cast<double>(sum);
}

}  // namespace

QString Written(double value, Digits digits)
{
    if (digits == Digits::Rounded) {
        return QString::number(value, 'g', 3);
    }
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return QString::fromLatin1(text, result.ptr - text);
}

TStepNumbers::TStepNumbers(const TBrelvik& before, const TBrelvik& after) : before_(before), after_(after) {}

QString TStepNumbers::Input(int i, Digits digits) const
{
    return QStringLiteral("input %1").arg(Written(after_.Inputs()[std::size_t(i)], digits));
}

QString TStepNumbers::Hidden(int j, Digits digits) const
{
    const auto n = std::size_t(j);
    const std::size_t hidden = std::size_t(after_.NumHidden());
    const std::size_t outputs = std::size_t(after_.NumOutputs());
    const double sum = SumOfProducts(after_.Inputs(), before_.InputHiddenWeights().subspan(n), after_.Inputs().size(),
                                     hidden);
    const double activation = after_.Hidden()[n];
    // From the output weights as the step has already changed them, as the network forms it.
    const double errors = SumOfProducts(after_.OutputDeltas(), after_.HiddenOutputWeights().subspan(n * outputs),
                                        outputs, 1);
    return QStringLiteral("weighted sum of inputs %1, threshold %2, activation %3 = sigmoid(sum \u2212 threshold); "
                          "error term %4 = %5 (output error terms \u00d7 new weights, summed) \u00d7 %3 \u00d7 "
                          "(1 \u2212 %3); threshold %2 \u2192 %6 (+ rate \u00d7 error term)")
        .arg(Written(sum, digits), Written(before_.HiddenThresholds()[n], digits), Written(activation, digits),
             Written(after_.HiddenDeltas()[n], digits), Written(errors, digits),
             Written(after_.HiddenThresholds()[n], digits));
}

QString TStepNumbers::Output(int k, Digits digits) const
{
    const auto n = std::size_t(k);
    const std::size_t outputs = std::size_t(after_.NumOutputs());
    const double sum = SumOfProducts(after_.Hidden(), before_.HiddenOutputWeights().subspan(n), after_.Hidden().size(),
                                     outputs);
    return QStringLiteral("weighted sum of hidden activations %1, threshold %2, activation %3 = sigmoid(sum "
                          "\u2212 threshold); target %4; error term %5 = (%3 \u2212 %4) \u00d7 %3 \u00d7 (1 \u2212 "
                          "%3); threshold %2 \u2192 %6 (+ rate \u00d7 error term)")
        .arg(Written(sum, digits), Written(before_.OutputThresholds()[n], digits),
             Written(after_.Outputs()[n], digits), Written(after_.Targets()[n], digits),
             Written(after_.OutputDeltas()[n], digits), Written(after_.OutputThresholds()[n], digits));
}

QString TStepNumbers::InputHidden(int i, int j, Digits digits) const
{
    const std::size_t at = std::size_t(i) * std::size_t(after_.NumHidden()) + std::size_t(j);
    return Change(before_.InputHiddenWeights()[at], after_.InputHiddenWeights()[at],
                  after_.HiddenDeltas()[std::size_t(j)], after_.Inputs()[std::size_t(i)], digits);
}

QString TStepNumbers::HiddenOutput(int j, int k, Digits digits) const
{
    const std::size_t at = std::size_t(j) * std::size_t(after_.NumOutputs()) + std::size_t(k);
    return Change(before_.HiddenOutputWeights()[at], after_.HiddenOutputWeights()[at],
                  after_.OutputDeltas()[std::size_t(k)], after_.Hidden()[std::size_t(j)], digits);
}

QString TStepNumbers::Change(double before, double after, double errorTerm, double activation, Digits digits) const
{
    const double rate = after_.LearningRate();
    const auto change = static_cast<double>(-static_cast<long double>(rate) * errorTerm * activation);
    return QStringLiteral("weight %1 \u2192 %2, changed by \u2212rate \u00d7 error term \u00d7 activation = "
                          "\u2212%3 \u00d7 %4 \u00d7 %5 = %6")
        .arg(Written(before, digits), Written(after, digits), Written(rate, digits), Written(errorTerm, digits),
             Written(activation, digits), Written(change, digits));
}

}  // namespace brelvik::app
