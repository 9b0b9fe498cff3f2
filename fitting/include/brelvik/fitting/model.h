#pragma once

// A fitted model: a network together with everything needed to use it on
// data as the user has it (how the file was read, what became of each
// column), and what it makes of one row. Encoding a table's rows for it is
// in encoding.h, its file in model_file.h; the file's lines, and how each
// kind of column enters the network, are described in docs/file-formats.md
// ("The model file").

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "brelvik/brelvik.h"
#include "brelvik/fitting/dates.h"

namespace brelvik::fitting {

// What becomes of a table's column.
enum class ColumnKind {
    Number,    // one input, scaled; missing cells the mean
    Date,      // ISO 8601 dates: three inputs
    Category,  // one input per value
    Ignored,   // not used
    Class,     // the class target: one output per class
    Target,    // a numeric target: one output
};

// The kind's name as written in reports and taken by options ("number").
const char* KindName(ColumnKind kind);

// Whether the target is told, or decided from the column.
enum class TargetChoice { Detect, Classes, Numbers };

// What a fit is asked to do; every default works without tuning (see Fit in
// fit.h for how the defaults are chosen).
struct FitOptions {
    int hidden = 0;             // hidden units; 0 chooses them from the data
    double rate = 0.0;          // learning rate; 0 chooses it from the inputs (RateFor in fit.h)
    std::int64_t epochs = 500;  // the most epochs one fit runs
    std::uint32_t seed = 1;     // the random source's state at the start
    bool useDouble = true;      // TBrelvikDouble, else TBrelvik
    double validation = 0.2;    // held-out fraction of the rows; 0 for none
    // Early stopping: the fit keeps the network of the lowest held-out error
    // (the mean squared error of an output) and stops `patience` epochs
    // after the last that lowered it by more than `tolerance` times the
    // training targets' variance in the output units (the mean over the
    // outputs), so that a target whose values lie close together in them
    // is held to as much progress for its spread as any other. Models
    // fitted before that rule took `tolerance` as a mean squared error
    // itself (relativeTolerance false), and resume so.
    std::int64_t patience = 20;
    double tolerance = 0.001;
    bool relativeTolerance = true;
    // The columns (not saved as such: what they lead to is).
    std::string target;           // the target column by name (any case) or number from 1; empty: the last
    std::size_t targetCount = 1;  // numeric targets: the last K columns, when more than 1
    TargetChoice targetChoice = TargetChoice::Detect;
    std::vector<std::string> ignore;                        // columns left out, by name or number
    std::vector<std::pair<std::string, ColumnKind>> kinds;  // kinds told, by column name or number
    // Missing markers (NA, None, ...) taken as missing even where they are a
    // text column's commonest entry, which otherwise makes them a value.
    std::vector<std::string> missing;
};

// The most epochs (and epochs of patience) a fit is asked for, and the most
// a model may have trained (a million fits of the most epochs), so that
// adding them cannot overflow. A model file holds no more; Fit and Resume
// refuse to go past them.
inline constexpr std::int64_t kMostEpochs = 1'000'000'000;
inline constexpr std::int64_t kMostTrained = 1'000'000'000'000'000;

// How a value is brought to the network's scale and back.
struct Scale {
    double offset = 0.0;
    double spread = 1.0;

    double ToNetwork(double value) const noexcept { return (value - offset) / spread; }
    double FromNetwork(double value) const noexcept { return offset + value * spread; }
};

// How a numeric target is brought to the output units' range and back: a
// line through knots, the target's values (rising) to outputs (rising). A
// fit puts the knots at quantiles of the training targets, each output a
// blend of the value's place in the range and its share of the rows below
// it, so that the bulk of the values stays apart when a few lie far out.
// The end knots are at outputs 0 and 1, the whole reach of an output unit;
// beyond them (values of new data) the line goes on as its end pieces. Only
// plain arithmetic: the same bits on every platform.
struct KnotMap {
    std::vector<double> values;
    std::vector<double> outputs;

    bool empty() const noexcept { return values.empty(); }
    double ToNetwork(double value) const noexcept;
    double FromNetwork(double output) const noexcept;
};

// What a model does with one column of a table.
struct ModelColumn {
    std::string name;
    ColumnKind kind = ColumnKind::Number;
    std::vector<Scale> scales;           // Number and Target: one; Date: three
    KnotMap knots;                       // Target: the map of a fit (empty: scales[0], as older models have)
    bool indicator = false;              // Number, Date: an input that says the cell is missing
    std::vector<std::string> values;     // Category: its values; Class: the classes, in output order
    double origin = 0.0;                 // Date: the earliest training date's day number
    DayOrder order = DayOrder::Unknown;  // Date: how 12/06/1998 reads (Unknown: as ReadDate guesses)
    std::string reason;                  // why it is of its kind, for the fit's report (not saved)

    // The network inputs this column takes.
    std::size_t Inputs() const noexcept;
    // A numeric target's value in the output's units, and back.
    double TargetToNetwork(double value) const noexcept;
    double TargetFromNetwork(double output) const noexcept;
};

using Network = std::variant<TBrelvikDouble, TBrelvik>;

struct Model {
    explicit Model(Network fitted) : network(std::move(fitted)) {}

    Network network;
    std::vector<ModelColumn> columns;  // the table's columns, in order
    char delimiter = 0;                // how the training file was read (0: detect)
    char decimal = 0;
    bool header = true;
    FitOptions options;
    std::int64_t trained = 0;       // epochs trained
    std::uint32_t randomState = 0;  // the source after the epoch kept
    // Early stopping's state, so that a resumed fit goes on as the first would
    // have: the epochs trained after the one kept and after the last that
    // made progress, and, while the fit could still go on (held-out rows, and
    // fewer than options.patience epochs since that progress), the last
    // epoch's network and source. Without them a resumed fit goes on from the
    // network kept. The best held-out error is not stored: it is the kept
    // network's error on the held-out rows, worked out again.
    std::int64_t sinceBest = 0;
    std::int64_t sinceProgress = 0;
    std::optional<Network> last;
    std::uint32_t lastState = 0;
    // The epoch a resumed fit goes on from.
    std::int64_t Reached() const noexcept { return trained + (last ? sinceBest : 0); }
    // A classifier's calibration: the temperature of its probabilities
    // (Probabilities), fitted to the held-out rows; 0 for none (no rows held
    // out, numeric targets, a file written before models carried one).
    double temperature = 0.0;
    bool named = true;  // false for a network alone or a fit without a header: its column names are made up
    // Read from a model file of version 1 or 2, written before model files
    // carried a digest of their content: an edit to it cannot be told.
    bool undigested = false;

    // The class column's number from 0, or columns.size() for numeric targets.
    std::size_t ClassColumn() const noexcept;
    bool IsClassifier() const noexcept { return ClassColumn() < columns.size(); }
    const std::vector<std::string>& Classes() const noexcept;
    // The numeric targets' columns from 0, in output order.
    std::vector<std::size_t> TargetColumns() const;
    std::size_t InputCount() const noexcept;
    std::size_t OutputCount() const noexcept;
    // The column names, as a header of the training file had them.
    std::vector<std::string> Names() const;
};

// What a model makes of one row.
struct Prediction {
    std::size_t classIndex = 0;   // classifiers: the unit with the largest output (the first of equals)
    std::vector<double> values;   // numeric targets, in the data's units
    std::vector<double> outputs;  // the network's outputs
};

// A classifier's probabilities of its classes, in output order, from one
// row's network outputs (`outputs` and `probabilities` of
// model.OutputCount() values). With a temperature T they are the softmax of
// each output's logit divided by T, log(o / (1 - o)) / T, so that the
// largest output is the likeliest class (an output of 1 is as likely as any
// other of 1); without one, the outputs divided by their sum (equal shares
// where all are 0).
void Probabilities(const Model& model, std::span<const double> outputs, std::span<double> probabilities);

// Runs one row of network inputs (EncodeRow in encoding.h) through the network. Throws the
// network's errors (RangeError for a value that is not finite).
void Predict(Model& model, std::span<const double> inputs, Prediction& prediction);

}  // namespace brelvik::fitting
