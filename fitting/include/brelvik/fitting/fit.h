#pragma once

// Fitting a model to a table by on-line back-propagation.

#include <cstdint>
#include <functional>

#include "brelvik/fitting/model.h"
#include "brelvik/fitting/table.h"

namespace brelvik::fitting {

// Epochs without a better validation error after which a fit stops.
inline constexpr std::int64_t kPatience = 20;

// How one epoch went. Errors are mean squared errors of the network's
// outputs; accuracies are fractions of rows whose largest output is their
// class (NaN for numeric targets); the validation figures are NaN when no
// rows are held out. The training figures are those met while training,
// each row's before its own step.
struct EpochReport {
    std::int64_t epoch = 0;  // counted over all resumptions
    double trainingError = 0.0;
    double trainingAccuracy = 0.0;
    double validationError = 0.0;
    double validationAccuracy = 0.0;
    bool best = false;  // the lowest validation error so far: the network kept
};

// Called after every epoch; returning false stops the fit after it, as the
// end of the epochs does.
using EpochObserver = std::function<bool(const EpochReport&)>;

// Fits a new model to `table`.
//
// Inputs are scaled to mean 0 and standard deviation 1 over the training rows
// (a constant column is only centred); class targets are one output unit per
// class, 1 for the row's class and 0 for the others, the classes ordered by
// value when all are whole numbers and by text otherwise; numeric targets are
// scaled from their range over the training rows to [0.1, 0.9].
//
// A fraction options.validation of the rows (of each class's rows, for
// classes) is held out, drawn from RandomSource(options.seed); then the
// network's weights are drawn from the same source, and the training rows
// are shuffled from it before every epoch. The fit runs options.epochs epochs
// or stops kPatience epochs after the lowest validation error, and keeps the
// network of that epoch; with no rows held out it keeps the last. The same
// table, options and seed give a bit-identical model.
//
// options.hidden 0 chooses twice the larger of the inputs and the outputs,
// from 8 to 64 units. Throws DataError for a table without targets, with a
// single class, or with no training rows left, and RangeError for options
// out of range (a rate that is not positive, a validation fraction outside
// [0, 0.5], hidden units outside 1 .. 32767, epochs below 1).
Model Fit(const Table& table, const FitOptions& options, const EpochObserver& observer = {});

// Trains `model` for `epochs` more epochs on `table`, as if its fit had gone
// on: the held-out rows are drawn as the fit drew them and the shuffles go on
// from the source's saved state. Throws DataError when the table's columns
// are not the model's.
void Resume(Model& model, const Table& table, std::int64_t epochs, const EpochObserver& observer = {});

}  // namespace brelvik::fitting
