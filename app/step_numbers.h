#pragma once

#include <QtCore/QString>

#include "brelvik/brelvik.h"

namespace brelvik::app {

// How a value is written: rounded to three significant digits for reading,
// or exactly (the shortest decimal that reads back as the same double).
enum class Digits { Rounded, Exact };
QString Written(double value, Digits digits);

// One training step's numbers, read from the network's own arrays before and
// after the step: the forward pass (the step's inputs, activations), the
// targets, the error terms, and the thresholds and weights before and after.
// The only values formed here are for the reader: a unit's weighted sum, a
// hidden unit's weighted sum of output error terms, and a weight's change as
// rate x error term x activation; the step itself is the network's.
// Units are counted from 0 here.
class TStepNumbers {
public:
    TStepNumbers(const TBrelvik& before, const TBrelvik& after);

    const TBrelvik& after() const { return after_; }

    // What the step did at a unit, in sentences.
    QString Input(int i, Digits digits) const;
    QString Hidden(int j, Digits digits) const;
    QString Output(int k, Digits digits) const;
    // How the step changed a connection's weight.
    QString InputHidden(int i, int j, Digits digits) const;
    QString HiddenOutput(int j, int k, Digits digits) const;

private:
    QString Change(double before, double after, double errorTerm, double activation, Digits digits) const;

    TBrelvik before_;
    TBrelvik after_;
};

}  // namespace brelvik::app
