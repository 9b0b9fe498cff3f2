// The step's numbers, each formed by the plain phases' own functions in the
// variant's arithmetic, so that the shown sum of a unit gives its activation
// and the shown sum of error terms its error term, bit for bit.

#include "brelvik/lesson/lesson_numbers.h"

#include "plain_network.h"

namespace brelvik::lesson {

template <typename T>
TStepNumbersOf<T>::TStepNumbersOf(const Net& before, const Net& after) : before_(before), after_(after)
{
}

template <typename T>
std::size_t TStepNumbersOf<T>::InputHiddenAt(int i, int j) const
{
    return std::size_t(i) * std::size_t(hidden()) + std::size_t(j);
}

template <typename T>
std::size_t TStepNumbersOf<T>::HiddenOutputAt(int j, int k) const
{
    return std::size_t(j) * std::size_t(outputs()) + std::size_t(k);
}

// The forward pass's sums of the step's pattern (after_'s inputs and
// activations) with the weights before the step.
template <typename T>
double TStepNumbersOf<T>::HiddenSum(int j) const
{
    return plain::WeightedSum<T>(after_.Inputs(), before_.InputHiddenWeights(), std::size_t(j), std::size_t(hidden()));
}

template <typename T>
double TStepNumbersOf<T>::OutputSum(int k) const
{
    return plain::WeightedSum<T>(after_.Hidden(), before_.HiddenOutputWeights(), std::size_t(k),
                                 std::size_t(outputs()));
}

template <typename T>
double TStepNumbersOf<T>::HiddenArgument(int j) const
{
    return double(T(HiddenSum(j)) - T(before_.HiddenThresholds()[std::size_t(j)]));
}

template <typename T>
double TStepNumbersOf<T>::OutputArgument(int k) const
{
    return double(T(OutputSum(k)) - T(before_.OutputThresholds()[std::size_t(k)]));
}

// A hidden unit's outgoing weights are a row of the hidden-to-output weights.
template <typename T>
double TStepNumbersOf<T>::HiddenErrorSum(int j) const
{
    return plain::WeightedSum<T>(after_.OutputDeltas(), after_.HiddenOutputWeights(), HiddenOutputAt(j, 0), 1);
}

template <typename T>
double TStepNumbersOf<T>::TextbookOutputDelta(int k) const
{
    const auto n = std::size_t(k);
    return plain::ErrorTerm<T>(T(after_.Targets()[n]) - T(after_.Outputs()[n]), after_.Outputs()[n]);
}

template <typename T>
double TStepNumbersOf<T>::TextbookErrorSum(int j) const
{
    double s = 0.0;
    for (int k = 0; k < outputs(); ++k) {
        s = double(T(before_.HiddenOutputWeights()[HiddenOutputAt(j, k)]) * T(TextbookOutputDelta(k)) + T(s));
    }
    return s;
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
    return double(-plain::WeightStep<T>(rate(), errorTerm, activation));
}

template <typename T>
double TStepNumbersOf<T>::TextbookChange(double delta, double activation) const
{
    return double(plain::WeightStep<T>(rate(), delta, activation));
}

template <typename T>
double TStepNumbersOf<T>::ThresholdChange(double errorTerm) const
{
    // As MovedThreshold forms it, error term times rate.
    return double(T(errorTerm) * T(rate()));
}

template <typename T>
double TStepNumbersOf<T>::TextbookThresholdChange(double delta) const
{
    return double(-(T(delta) * T(rate())));
}

template class TStepNumbersOf<long double>;
template class TStepNumbersOf<double>;

}  // namespace brelvik::lesson
