#pragma once

// Fitting a model to a table by on-line back-propagation.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "brelvik/fitting/model.h"
#include "brelvik/fitting/table.h"

namespace brelvik::fitting {

// How one epoch went. Errors are mean squared errors of the network's
// outputs; accuracies are fractions of rows whose largest output is their
// class (NaN for numeric targets); validationR2 is, for numeric targets, the
// mean over the outputs of each output's coefficient of determination on
// the held-out rows, as scikit-learn's r2_score averages several targets (an
// output whose held-out targets are all equal counts 1 when it meets them
// exactly, else 0, as there), NaN for classes; the validation figures are
// NaN when no rows are held out. The training figures are those met while
// training, each row's before its own step.
struct EpochReport {
    std::int64_t epoch = 0;  // counted over all resumptions
    double trainingError = 0.0;
    double trainingAccuracy = 0.0;
    double validationError = 0.0;
    double validationAccuracy = 0.0;
    double validationR2 = 0.0;
    bool best = false;  // the lowest validation error so far: the network kept
};

// Called after every epoch; returning false stops the fit after it, as the
// end of the epochs does.
using EpochObserver = std::function<bool(const EpochReport&)>;

// What a fit found and did, for its report.
struct FitSummary {
    std::string target;                // the target and what it was taken as, in words
    std::vector<ModelColumn> columns;  // what became of each column, set before the first epoch
    std::vector<std::string> notes;    // decisions about the cells to say, a line each (a marker taken as a value)
    std::size_t skipped = 0;           // rows without a target, left out
    std::size_t trainingRows = 0;
    std::size_t heldOutRows = 0;
    // Of the network kept, on the held-out rows (NaN when none are held out):
    double heldOutAccuracy = 0.0;  // classes: fraction of rows right
    double heldOutR2 = 0.0;        // numeric targets: the coefficient of determination
};

// Fits a new model to `table`.
//
// The target is options.target (a name, matched regardless of case when
// that is unique, or a number from 1), or the last options.targetCount
// columns, or the last column; FANN's outputs. One target column is classes
// when options.targetChoice says so or, by default, when it holds text or
// only whole numbers of at most kMostClasses distinct values ("1" and "1.0"
// are one class); else a numeric target. Rows whose target is missing are
// left out (summary->skipped).
//
// A fraction options.validation of the rows (of each class's rows, for
// classes) is held out, drawn from RandomSource(options.seed). Each other
// column's kind is then decided from the training rows, unless options.kinds
// or options.ignore tell it: text of dates (YYYY-MM-DD) is a date; other
// text is a category, unless it has a different value in most rows or more
// than kMostCategories values (a name, an id: ignored); numbers are numbers,
// unless the column is headed like an id ("id", "index", "", "..._id") and
// its whole numbers rise down the rows (ignored). A column of numbers with a
// few text cells is refused, naming the first: a typo to mend. Numbers and
// dates are scaled to mean 0 and standard deviation 1 over the training
// rows, missing cells taking the mean and, when the training rows have
// any, an input of their own that says so; a category's missing cells are a
// value of their own. Class targets are one output unit per class, 1 for the
// row's class and 0 for the others, the classes ordered by value when all
// are numbers and by text otherwise; numeric targets are scaled from their
// range over the training rows to [0.1, 0.9], their bulk (1st to 99th
// percentile) on a line of its own where far tails would squeeze it into
// less than half of that (ScaleTargets in targets.cpp).
//
// Then the network's weights are drawn from the same source, and the
// training rows are shuffled from it before every epoch. The fit runs
// options.epochs epochs or stops options.patience epochs after the last
// epoch whose held-out error fell below the lowest before it by more than
// options.tolerance times the training targets' variance in the output
// units, and keeps the network of the lowest held-out error;
// with no rows held out it keeps the last. The same table, options and seed give a
// bit-identical model.
//
// options.hidden 0 chooses twice the larger of the inputs and the outputs,
// from 8 to 64 units; options.rate 0 chooses RateFor(inputs). Throws DataError for a table without targets, with a
// single class, with no training rows left, or with a column the options
// name that is not there (listing the columns and the closest name), and
// RangeError for options out of range (a rate that is negative or not finite, a
// validation fraction outside [0, 0.5], hidden units outside 1 .. 32767,
// epochs or patience below 1, a tolerance outside [0, 1)).
Model Fit(const Table& table, const FitOptions& options, const EpochObserver& observer = {},
          FitSummary* summary = nullptr);

// Trains `model` for `epochs` more epochs on `table`, as if its fit had gone
// on: the held-out rows are drawn as the fit drew them and the shuffles go on
// from the source's saved state. Throws DataError when the table's columns
// are not the model's.
void Resume(Model& model, const Table& table, std::int64_t epochs, const EpochObserver& observer = {},
            FitSummary* summary = nullptr);

// The rate a fit chooses (FitOptions::rate 0) for a network of `inputs`
// inputs: 0.5 up to kWideInputs, then 0.5 × kWideInputs / inputs, so that a
// wide table (many one-hot inputs) takes smaller steps in its many weights
// and does not overfit within a few epochs (183 inputs: 0.175).
inline constexpr std::size_t kWideInputs = 64;
double RateFor(std::size_t inputs);

// The most distinct whole numbers a target column holds to be taken as
// classes by default.
inline constexpr std::size_t kMostClasses = 20;
// The fewest rows a text column's values have on average to be a category
// rather than a name or an id (whose values mostly have one row each).
inline constexpr std::size_t kRowsPerCategory = 3;

// The column of `table` that `name` names: the exact name, else the one name
// equal regardless of case, else a number from 1. Throws DataError listing
// the columns and the closest name. `what` names the option in the message.
std::size_t FindColumn(const Table& table, const std::string& name, const char* what);

}  // namespace brelvik::fitting
