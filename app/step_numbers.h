#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "brelvik/brelvik.h"

namespace brelvik::app {

// How a value is written: rounded to three significant digits for reading,
// or exactly (the shortest decimal that reads back as the same double).
// Negative values take the minus sign U+2212, as the formulas do, and a zero
// is written "0" whatever its sign.
enum class Digits { Rounded, Exact };
QString Written(double value, Digits digits);
// An activation: as Written, except that rounded, one close to 1 keeps the
// digits that 1 - activation needs to show three of its own (0.99999737, not
// 1), so that "y x (1 - y)" beside its error term reads true.
QString WrittenActivation(double value, Digits digits);

// One training step's numbers, read from the network's own arrays before and
// after the step: the forward pass (the step's inputs, activations), the
// targets, the error terms, and the thresholds and weights before and after.
// The values formed here for the reader are formed by the functions of the
// network's plain statement of its phases (plain_network.h), with the bits
// the network gives: a unit's weighted sum, a hidden unit's weighted sum of
// output error terms, and a weight's change as rate x error term x
// activation. Beside the network's own hidden error term it forms the
// textbook's, from the output weights before the step. Units are counted
// from 0 here.
template <typename Intermediate>
class TStepNumbersOf {
public:
    using Net = TBrelvikOf<Intermediate>;

    TStepNumbersOf(const Net& before, const Net& after);

    const Net& before() const { return before_; }
    const Net& after() const { return after_; }

    // The weighted sums of the step's forward pass, from the weights before it.
    double HiddenSum(int j) const;
    double OutputSum(int k) const;
    // A hidden unit's sum of output error terms times its outgoing weights:
    // as the network forms it, from the weights as the step has changed them,
    // or the textbook's, from the weights before the step.
    double HiddenErrorSum(int j) const;
    double TextbookErrorSum(int j) const;
    // The textbook's hidden error term, TextbookErrorSum x h x (1 - h).
    double TextbookHiddenDelta(int j) const;
    // The pattern's squared error before the step, sum over k of (y - t)^2.
    double PatternError() const;
    // The change of a weight as the network forms it: -rate x error term x activation.
    double Change(double errorTerm, double activation) const;

    // What the step did at a unit, in sentences.
    QString Input(int i, Digits digits) const;
    QString Hidden(int j, Digits digits) const;
    QString Output(int k, Digits digits) const;
    // How the step changed a connection's weight.
    QString InputHidden(int i, int j, Digits digits) const;
    QString HiddenOutput(int j, int k, Digits digits) const;
    // The connections of a unit, one line each: "Input 3 → Hidden 2: before →
    // after (change)". A unit is named as the diagram names it.
    QStringList HiddenConnections(int j, Digits digits) const;
    QStringList OutputConnections(int k, Digits digits) const;

private:
    QString ChangeText(double before, double after, double errorTerm, double activation, Digits digits) const;
    QString ConnectionLine(const QString& name, double before, double after, double errorTerm, double activation,
                           Digits digits) const;

    Net before_;
    Net after_;
};

extern template class TStepNumbersOf<long double>;
extern template class TStepNumbersOf<double>;
using TStepNumbers = TStepNumbersOf<long double>;

}  // namespace brelvik::app
