#pragma once

// One training step's numbers, read from the network's own arrays before and
// after the step: the forward pass (the step's inputs, activations), the
// targets, the class's error terms, and the thresholds and weights before and
// after. The values formed here for the reader are formed by the functions of
// the network's plain statement of its phases (plain_network.h), with the
// bits the network gives: a unit's weighted sum, a hidden unit's sum of
// output error terms, a weight's and a threshold's change.
//
// Beside the class's own quantities it forms the textbook's: its error terms
// δ = (t − o) × o × (1 − o), the negative of the class's (o − t) × o × (1 − o),
// its hidden error terms from the hidden-to-output weights before the step
// (the class forms them from the weights it has already moved), and its
// changes Δw = η × δ × a. Units are counted from 0 here.

#include "brelvik/brelvik.h"

namespace brelvik::lesson {

template <typename Intermediate>
class TStepNumbersOf {
public:
    using Net = TBrelvikOf<Intermediate>;

    TStepNumbersOf(const Net& before, const Net& after);

    const Net& before() const { return before_; }
    const Net& after() const { return after_; }
    int inputs() const { return after_.NumInputs(); }
    int hidden() const { return after_.NumHidden(); }
    int outputs() const { return after_.NumOutputs(); }
    double rate() const { return after_.LearningRate(); }

    // Where the weight from input i to hidden j, and from hidden j to output k, lies in its array.
    std::size_t InputHiddenAt(int i, int j) const;
    std::size_t HiddenOutputAt(int j, int k) const;

    // The weighted sums of the step's forward pass, from the weights before it.
    double HiddenSum(int j) const;
    double OutputSum(int k) const;
    // A unit's sum less its threshold, the argument of its sigmoid.
    double HiddenArgument(int j) const;
    double OutputArgument(int k) const;

    // The class's hidden unit's sum of its output error terms times its
    // outgoing weights as the step has changed them.
    double HiddenErrorSum(int j) const;
    // The textbook's output error term (t − o) × o × (1 − o), and its hidden
    // unit's sum of those times the outgoing weights before the step, and
    // its hidden error term, that sum × h × (1 − h).
    double TextbookOutputDelta(int k) const;
    double TextbookErrorSum(int j) const;
    double TextbookHiddenDelta(int j) const;

    // The pattern's squared error before the step, sum over k of (o − t)^2.
    double PatternError() const;
    // A weight's change as the class forms it from its error term:
    // −rate × error term × activation.
    double Change(double errorTerm, double activation) const;
    // The textbook's: η × δ × activation, from its own error term.
    double TextbookChange(double delta, double activation) const;
    // A threshold's change as the class forms it, + rate × error term, and
    // the textbook's, −η × δ (its bias, the threshold with its sign turned,
    // moves by η × δ).
    double ThresholdChange(double errorTerm) const;
    double TextbookThresholdChange(double delta) const;

private:
    Net before_;
    Net after_;
};

extern template class TStepNumbersOf<long double>;
extern template class TStepNumbersOf<double>;
using TStepNumbers = TStepNumbersOf<long double>;

}  // namespace brelvik::lesson
