#include "step_numbers.h"

#include <cmath>

#include <QtCore/QStringList>

#include "brelvik/number_text.h"
#include "plain_network.h"

namespace brelvik::app {
namespace {

constexpr char16_t kMinus = u'\u2212';

QString WithMinus(QString text)
{
    return text.replace(u'-', kMinus);
}

}  // namespace

QString Written(double value, Digits digits)
{
    if (value == 0.0) {
        return QStringLiteral("0");
    }
    if (digits == Digits::Rounded) {
        return WithMinus(QString::number(value, 'g', 3));
    }
    return WithMinus(QString::fromStdString(brelvik::NumberText(value)));
}

QString WrittenActivation(double value, Digits digits)
{
    const double rest = 1.0 - value;
    if (digits == Digits::Exact || !(value > 0.5) || rest <= 0.0) {
        return Written(value, digits);
    }
    // Three significant digits of 1 - value: as many decimals as its first
    // digit's place plus two.
    const int precision = std::max(3, 2 - int(std::floor(std::log10(rest))));
    return QString::number(value, 'g', std::min(precision, 17));
}

template <typename T>
TStepNumbersOf<T>::TStepNumbersOf(const Net& before, const Net& after) : before_(before), after_(after)
{
}

// The forward pass's sums of the step's pattern (after_'s inputs and
// activations) with the weights before the step.
template <typename T>
double TStepNumbersOf<T>::HiddenSum(int j) const
{
    return plain::WeightedSum<T>(after_.Inputs(), before_.InputHiddenWeights(), std::size_t(j),
                                 std::size_t(after_.NumHidden()));
}

template <typename T>
double TStepNumbersOf<T>::OutputSum(int k) const
{
    return plain::WeightedSum<T>(after_.Hidden(), before_.HiddenOutputWeights(), std::size_t(k),
                                 std::size_t(after_.NumOutputs()));
}

// A hidden unit's outgoing weights are a row of the hidden-to-output weights.
template <typename T>
double TStepNumbersOf<T>::HiddenErrorSum(int j) const
{
    return plain::WeightedSum<T>(after_.OutputDeltas(), after_.HiddenOutputWeights(),
                                 std::size_t(j) * std::size_t(after_.NumOutputs()), 1);
}

template <typename T>
double TStepNumbersOf<T>::TextbookErrorSum(int j) const
{
    return plain::WeightedSum<T>(after_.OutputDeltas(), before_.HiddenOutputWeights(),
                                 std::size_t(j) * std::size_t(after_.NumOutputs()), 1);
}

template <typename T>
double TStepNumbersOf<T>::TextbookHiddenDelta(int j) const
{
    return plain::ErrorTerm<T>(T(TextbookErrorSum(j)), after_.Hidden()[std::size_t(j)]);
}

template <typename T>
double TStepNumbersOf<T>::PatternError() const
{
    double sum = 0.0;
    for (std::size_t k = 0; k < after_.Outputs().size(); ++k) {
        const double error = after_.Outputs()[k] - after_.Targets()[k];
        sum += error * error;
    }
    return sum;
}

template <typename T>
double TStepNumbersOf<T>::Change(double errorTerm, double activation) const
{
    // The step the network takes the weight down by, with its sign.
    return double(-plain::WeightStep<T>(after_.LearningRate(), errorTerm, activation));
}

template <typename T>
QString TStepNumbersOf<T>::Input(int i, Digits digits) const
{
    return QStringLiteral("input %1").arg(Written(after_.Inputs()[std::size_t(i)], digits));
}

template <typename T>
QString TStepNumbersOf<T>::Hidden(int j, Digits digits) const
{
    const auto n = std::size_t(j);
    const double delta = after_.HiddenDeltas()[n];
    const double textbook = TextbookHiddenDelta(j);
    const QString y = WrittenActivation(after_.Hidden()[n], digits);
    QString text = QStringLiteral(
                       "weighted sum of inputs %1, threshold %2, activation %3 = sigmoid(sum \u2212 threshold); "
                       "error term %4 = %5 (output error terms \u00d7 weights after the step, summed) \u00d7 %3 "
                       "\u00d7 (1 \u2212 %3); textbook error term %6 = %7 (with the weights before the step) "
                       "\u00d7 %3 \u00d7 (1 \u2212 %3); threshold %2 \u2192 %8 (+ rate \u00d7 error term)")
                       .arg(Written(HiddenSum(j), digits), Written(before_.HiddenThresholds()[n], digits), y,
                            Written(delta, digits), Written(HiddenErrorSum(j), digits), Written(textbook, digits),
                            Written(TextbookErrorSum(j), digits), Written(after_.HiddenThresholds()[n], digits));
    text += QStringLiteral(
        ". The class moves the hidden-to-output weights before it forms the hidden error terms, "
        "so its error term uses the new weights; the usual rule uses the old ones");
    if (delta != 0.0 && textbook != 0.0) {
        text += QStringLiteral(" (here %1% %2)")
                    .arg(QString::number(std::fabs(textbook / delta - 1.0) * 100.0, 'f', 1),
                         std::fabs(textbook) > std::fabs(delta) ? QStringLiteral("larger") : QStringLiteral("smaller"));
    }
    return text + u'.';
}

template <typename T>
QString TStepNumbersOf<T>::Output(int k, Digits digits) const
{
    const auto n = std::size_t(k);
    const QString y = WrittenActivation(after_.Outputs()[n], digits);
    return QStringLiteral(
               "weighted sum of hidden activations %1, threshold %2, activation %3 = sigmoid(sum "
               "\u2212 threshold); target %4; error term %5 = (%3 \u2212 %4) \u00d7 %3 \u00d7 (1 \u2212 "
               "%3); threshold %2 \u2192 %6 (+ rate \u00d7 error term)")
        .arg(Written(OutputSum(k), digits), Written(before_.OutputThresholds()[n], digits), y,
             Written(after_.Targets()[n], digits), Written(after_.OutputDeltas()[n], digits),
             Written(after_.OutputThresholds()[n], digits));
}

template <typename T>
QString TStepNumbersOf<T>::InputHidden(int i, int j, Digits digits) const
{
    const std::size_t at = std::size_t(i) * std::size_t(after_.NumHidden()) + std::size_t(j);
    return ChangeText(before_.InputHiddenWeights()[at], after_.InputHiddenWeights()[at],
                      after_.HiddenDeltas()[std::size_t(j)], after_.Inputs()[std::size_t(i)], digits);
}

template <typename T>
QString TStepNumbersOf<T>::HiddenOutput(int j, int k, Digits digits) const
{
    const std::size_t at = std::size_t(j) * std::size_t(after_.NumOutputs()) + std::size_t(k);
    return ChangeText(before_.HiddenOutputWeights()[at], after_.HiddenOutputWeights()[at],
                      after_.OutputDeltas()[std::size_t(k)], after_.Hidden()[std::size_t(j)], digits);
}

template <typename T>
QStringList TStepNumbersOf<T>::HiddenConnections(int j, Digits digits) const
{
    QStringList lines;
    const std::size_t hidden = std::size_t(after_.NumHidden());
    const std::size_t outputs = std::size_t(after_.NumOutputs());
    const auto n = std::size_t(j);
    for (std::size_t i = 0; i < after_.Inputs().size(); ++i) {
        const std::size_t at = i * hidden + n;
        lines << ConnectionLine(QStringLiteral("Input %1 \u2192 Hidden %2").arg(i + 1).arg(j + 1),
                                before_.InputHiddenWeights()[at], after_.InputHiddenWeights()[at],
                                after_.HiddenDeltas()[n], after_.Inputs()[i], digits);
    }
    for (std::size_t k = 0; k < outputs; ++k) {
        const std::size_t at = n * outputs + k;
        lines << ConnectionLine(QStringLiteral("Hidden %1 \u2192 Output %2").arg(j + 1).arg(k),
                                before_.HiddenOutputWeights()[at], after_.HiddenOutputWeights()[at],
                                after_.OutputDeltas()[k], after_.Hidden()[n], digits);
    }
    return lines;
}

template <typename T>
QStringList TStepNumbersOf<T>::OutputConnections(int k, Digits digits) const
{
    QStringList lines;
    const std::size_t outputs = std::size_t(after_.NumOutputs());
    const auto n = std::size_t(k);
    for (std::size_t j = 0; j < after_.Hidden().size(); ++j) {
        const std::size_t at = j * outputs + n;
        lines << ConnectionLine(QStringLiteral("Hidden %1 \u2192 Output %2").arg(j + 1).arg(k),
                                before_.HiddenOutputWeights()[at], after_.HiddenOutputWeights()[at],
                                after_.OutputDeltas()[n], after_.Hidden()[j], digits);
    }
    return lines;
}

template <typename T>
QString TStepNumbersOf<T>::ConnectionLine(const QString& name, double before, double after, double errorTerm,
                                          double activation, Digits digits) const
{
    return QStringLiteral("%1: %2 \u2192 %3 (change %4)")
        .arg(name, Written(before, digits), Written(after, digits), Written(Change(errorTerm, activation), digits));
}

template <typename T>
QString TStepNumbersOf<T>::ChangeText(double before, double after, double errorTerm, double activation,
                                      Digits digits) const
{
    const double rate = after_.LearningRate();
    return QStringLiteral(
               "weight %1 \u2192 %2, changed by \u2212rate \u00d7 error term \u00d7 activation = "
               "\u2212%3 \u00d7 %4 \u00d7 %5 = %6")
        .arg(Written(before, digits), Written(after, digits), Written(rate, digits), Written(errorTerm, digits),
             Written(activation, digits), Written(Change(errorTerm, activation), digits));
}

template class TStepNumbersOf<long double>;
template class TStepNumbersOf<double>;

}  // namespace brelvik::app
