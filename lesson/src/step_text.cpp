// The texts of a unit and a connection of one step. Each quantity is named
// as the textbook names it first (δ, η, Δw) and as the class forms it
// beside, so that a student checking a step by hand finds the textbook's
// signs; every number is the network's own or formed as the network forms it
// (lesson_numbers.h).

#include "brelvik/lesson/step_text.h"

#include <string>

namespace brelvik::lesson {

// Inputs and hidden units are numbered from 1, outputs by their own index from 0. Index 0 gives
// "Input 1", "Hidden 1" and "Output 0".
std::string UnitName(Unit unit)
{
    switch (unit.layer) {
    case Layer::Input:
        return "Input " + std::to_string(unit.index + 1);
    case Layer::Hidden:
        return "Hidden " + std::to_string(unit.index + 1);
    case Layer::Output:
        break;
    }
    return "Output " + std::to_string(unit.index);
}

std::string ConnectionName(Layer from, int sender, int receiver)
{
    // Any sender layer other than Input is read as Hidden, so the receiver is then an output unit.
    const Layer to = from == Layer::Input ? Layer::Hidden : Layer::Output;
    return UnitName({from, sender}) + " \u2192 " + UnitName({to, receiver});
}

template <typename T>
double TStepTextOf<T>::Activation(Unit unit) const
{
    const auto n = std::size_t(unit.index);
    switch (unit.layer) {
    case Layer::Input:
        return numbers_.after().Inputs()[n];
    case Layer::Hidden:
        return numbers_.after().Hidden()[n];
    case Layer::Output:
        break;
    }
    return numbers_.after().Outputs()[n];
}

template <typename T>
double TStepTextOf<T>::WeightBefore(Layer from, int sender, int receiver) const
{
    return from == Layer::Input ? numbers_.before().InputHiddenWeights()[numbers_.InputHiddenAt(sender, receiver)]
                                : numbers_.before().HiddenOutputWeights()[numbers_.HiddenOutputAt(sender, receiver)];
}

template <typename T>
double TStepTextOf<T>::WeightAfter(Layer from, int sender, int receiver) const
{
    return from == Layer::Input ? numbers_.after().InputHiddenWeights()[numbers_.InputHiddenAt(sender, receiver)]
                                : numbers_.after().HiddenOutputWeights()[numbers_.HiddenOutputAt(sender, receiver)];
}

template <typename T>
double TStepTextOf<T>::ClassChange(Layer from, int sender, int receiver) const
{
    const double a = Activation({from, sender});
    return from == Layer::Input ? numbers_.Change(numbers_.after().HiddenDeltas()[std::size_t(receiver)], a)
                                : numbers_.Change(numbers_.after().OutputDeltas()[std::size_t(receiver)], a);
}

template <typename T>
double TStepTextOf<T>::TextbookChange(Layer from, int sender, int receiver) const
{
    const double a = Activation({from, sender});
    return from == Layer::Input ? numbers_.TextbookChange(numbers_.TextbookHiddenDelta(receiver), a)
                                : numbers_.TextbookChange(numbers_.TextbookOutputDelta(receiver), a);
}

template <typename T>
std::string TStepTextOf<T>::ThresholdMove(Unit unit, Digits digits) const
{
    const auto n = std::size_t(unit.index);
    const bool hidden = unit.layer == Layer::Hidden;
    const double before = hidden ? numbers_.before().HiddenThresholds()[n] : numbers_.before().OutputThresholds()[n];
    const double after = hidden ? numbers_.after().HiddenThresholds()[n] : numbers_.after().OutputThresholds()[n];
    const double errorTerm = hidden ? numbers_.after().HiddenDeltas()[n] : numbers_.after().OutputDeltas()[n];
    const BeforeAfter move = WrittenMove(before, after, digits);
    // The change shown is the class's formed value, not after − before, which can differ in its
    // last bits.
    return move.before + " \u2192 " + move.after + " (change " + Written(numbers_.ThresholdChange(errorTerm), digits) +
           ")";
}

template <typename T>
std::string TStepTextOf<T>::HiddenDetail(int j, Digits digits) const
{
    const auto n = std::size_t(j);
    // h is written once and reused in both slopes, so the textbook's and the class's products show
    // the same activation digits.
    const std::string h = WrittenActivation(numbers_.after().Hidden()[n], digits);
    const std::string slope = " \u00d7 " + h + " \u00d7 (1 \u2212 " + h + ") = ";
    return "weighted sum of inputs " + Written(numbers_.HiddenSum(j), digits) + ", threshold " +
           Written(numbers_.before().HiddenThresholds()[n], digits) + ", activation h " + h +
           " = sigmoid(sum \u2212 threshold); the textbook's error term \u03b4 = (\u03a3 output \u03b4 \u00d7 weight "
           "before the step) \u00d7 h \u00d7 (1 \u2212 h) = " +
           Factor(numbers_.TextbookErrorSum(j), digits) + slope + Written(numbers_.TextbookHiddenDelta(j), digits) +
           "; the class's error term (\u03a3 its output error terms \u00d7 weight after the step) \u00d7 h \u00d7 "
           "(1 \u2212 h) = " +
           Factor(numbers_.HiddenErrorSum(j), digits) + slope + Written(numbers_.after().HiddenDeltas()[n], digits) +
           "; threshold " + ThresholdMove({Layer::Hidden, j}, digits) + ", + rate \u00d7 the class's error term";
}

template <typename T>
std::string TStepTextOf<T>::OutputDetail(int k, Digits digits) const
{
    const auto n = std::size_t(k);
    // Only this function writes both the target and the output, which the (t − o) and (o − t)
    // factors need.
    const std::string o = WrittenActivation(numbers_.after().Outputs()[n], digits);
    const std::string t = Written(numbers_.after().Targets()[n], digits);
    const std::string slope = " \u00d7 " + o + " \u00d7 (1 \u2212 " + o + ") = ";
    return "weighted sum of hidden activations " + Written(numbers_.OutputSum(k), digits) + ", threshold " +
           Written(numbers_.before().OutputThresholds()[n], digits) + ", activation o " + o +
           " = sigmoid(sum \u2212 threshold); target " + t +
           "; the textbook's error term \u03b4 = (t \u2212 o) \u00d7 o \u00d7 (1 \u2212 o) = (" + t + " \u2212 " + o +
           ")" + slope + Written(numbers_.TextbookOutputDelta(k), digits) +
           "; the class's error term (o \u2212 t) \u00d7 o \u00d7 (1 \u2212 o) = (" + o + " \u2212 " + t + ")" + slope +
           Written(numbers_.after().OutputDeltas()[n], digits) + "; threshold " +
           ThresholdMove({Layer::Output, k}, digits) + ", + rate \u00d7 the class's error term";
}

template <typename T>
std::string TStepTextOf<T>::UnitDetail(Unit unit, Digits digits) const
{
    switch (unit.layer) {
    case Layer::Input:
        // An input has no sum, threshold or error term, so only its value is written.
        return "input " + Written(Activation(unit), digits) + ", sent to every hidden unit over its weight";
    case Layer::Hidden:
        return HiddenDetail(unit.index, digits);
    case Layer::Output:
        break;
    }
    return OutputDetail(unit.index, digits);
}

template <typename T>
std::string TStepTextOf<T>::ConnectionDetail(Layer from, int sender, int receiver, Digits digits) const
{
    const bool input = from == Layer::Input;
    const auto r = std::size_t(receiver);
    // The textbook's δ and the class's error term are taken for the receiver, since a weight's
    // change uses the error term of the unit it feeds.
    const double delta = input ? numbers_.TextbookHiddenDelta(receiver) : numbers_.TextbookOutputDelta(receiver);
    const double errorTerm = input ? numbers_.after().HiddenDeltas()[r] : numbers_.after().OutputDeltas()[r];
    const std::string rate = Written(numbers_.rate(), digits);
    // Written through Factor so that a negative activation stands in parentheses within the two
    // products.
    const std::string a = Factor(Activation({from, sender}), digits);
    return "weight " + Written(WeightBefore(from, sender, receiver), digits) + " \u2192 " +
           Written(WeightAfter(from, sender, receiver), digits) +
           "; the textbook's change \u0394w = \u03b7 \u00d7 \u03b4 \u00d7 a = " + rate + " \u00d7 " +
           Factor(delta, digits) + " \u00d7 " + a + " = " + Written(TextbookChange(from, sender, receiver), digits) +
           "; the class's, \u2212rate \u00d7 error term \u00d7 activation = \u2212" + rate + " \u00d7 " +
           Factor(errorTerm, digits) + " \u00d7 " + a + " = " + Written(ClassChange(from, sender, receiver), digits);
}

template <typename T>
std::string TStepTextOf<T>::ConnectionLine(Layer from, int sender, int receiver, Digits digits) const
{
    // Both weights are written with enough digits to show the step's change. Fully rounded they
    // could read the same before and after.
    const BeforeAfter move =
        WrittenMove(WeightBefore(from, sender, receiver), WeightAfter(from, sender, receiver), digits);
    std::string line = ConnectionName(from, sender, receiver) + ": " + move.before + " \u2192 " + move.after +
                       " (change " + Written(ClassChange(from, sender, receiver), digits);
    // The textbook's change differs only where the class's hidden error term does.
    if (from == Layer::Input) {
        line += "; the textbook's " + Written(TextbookChange(from, sender, receiver), digits);
    }
    return line + ")";
}

template <typename T>
std::vector<std::string> TStepTextOf<T>::Connections(Unit unit, Digits digits) const
{
    std::vector<std::string> lines;
    // For a hidden unit, the connections from the inputs come before those to the outputs.
    // ChangeLines splits the list at inputs() on that order.
    switch (unit.layer) {
    case Layer::Input:
        for (int j = 0; j < numbers_.hidden(); ++j) {
            lines.push_back(ConnectionLine(Layer::Input, unit.index, j, digits));
        }
        break;
    case Layer::Hidden:
        for (int i = 0; i < numbers_.inputs(); ++i) {
            lines.push_back(ConnectionLine(Layer::Input, i, unit.index, digits));
        }
        for (int k = 0; k < numbers_.outputs(); ++k) {
            lines.push_back(ConnectionLine(Layer::Hidden, unit.index, k, digits));
        }
        break;
    case Layer::Output:
        for (int j = 0; j < numbers_.hidden(); ++j) {
            lines.push_back(ConnectionLine(Layer::Hidden, j, unit.index, digits));
        }
        break;
    }
    return lines;
}

template class TStepTextOf<long double>;
template class TStepTextOf<double>;

}  // namespace brelvik::lesson
