#pragma once

// A fitted model: a network together with everything needed to use it on
// data as the user has it (how the file was read, what became of each
// column), and its file.
//
// The model file is text, independent of the locale: a header naming the
// format, the model's lines, then the network exactly as SaveNetwork writes
// it (brelvik/storage.h), which ends the file:
//
//     brelvik-model 2
//     variant double|extended           TBrelvikDouble or TBrelvik
//     read <delimiter> <decimal> <header>   character codes, header 1 or 0
//     then one line per column of the table, in order:
//     number <offset> <spread> <indicator> <name>
//     date <origin> <o1> <s1> <o2> <s2> <o3> <s3> <indicator> <name>
//     category <count> <name>           followed by <count> lines "value <text>"
//     ignored <name>
//     class <count> <name>              the class column, followed by "value <text>" lines
//     target <offset> <spread> <name>   a numeric target
//     hidden <n>                        the options it was fitted with
//     rate <r>
//     epochs <n>                        the most epochs one fit may run
//     seed <s>
//     validation <fraction>
//     trained <n>                       epochs trained, over all resumptions
//     random-state <s>                  the source after the last of them
//     brelvik-network 1
//     ...
//
// A number enters the network as (value - offset) / spread, a missing one as
// 0 (the training mean); with indicator 1 a second input is 1 where the cell
// is missing. A date enters as three inputs, each scaled so: the years since
// `origin` (the day number of the earliest training date, days since
// 1970-01-01, time of day as a fraction), and the sine and cosine of the
// fraction of the year gone by (the day number modulo 365.2425 days), so
// that both the trend and the season can be learnt. A category enters as one input per value, 1
// for the row's value and 0 for the others (all 0 for a value not seen in
// training); the value "" stands for missing cells. A numeric target's
// output gives offset + output x spread. Values are written in the shortest
// form that reads back to the same bits. A name is the rest of its line,
// with "\\", "\n" and "\r" standing for a backslash, a line feed and a
// carriage return.
//
// A file of version 1 (numeric inputs, "input", "class-column", "class" and
// "target" lines) is read as the numeric columns it describes, its file
// format detected anew. A file holding only a network, as SaveNetwork and
// brelvik-trainer --save write it, is a model too: its inputs and numeric
// outputs are used as they are, named input1.. and output1.., and it is read
// as a TBrelvik.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <iosfwd>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "brelvik/brelvik.h"
#include "brelvik/fitting/table.h"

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
    double rate = 0.5;          // learning rate
    std::int64_t epochs = 500;  // the most epochs one fit runs
    std::uint32_t seed = 1;     // the random source's state at the start
    bool useDouble = true;      // TBrelvikDouble, else TBrelvik
    double validation = 0.2;    // held-out fraction of the rows; 0 for none
    // Early stopping: the fit keeps the network of the lowest held-out error
    // (the mean squared error of an output) and stops `patience` epochs
    // after the last that lowered it by more than `tolerance`.
    std::int64_t patience = 20;
    double tolerance = 0.0001;
    // The columns (not saved as such: what they lead to is).
    std::string target;           // the target column by name (any case) or number from 1; empty: the last
    std::size_t targetCount = 1;  // numeric targets: the last K columns, when more than 1
    TargetChoice targetChoice = TargetChoice::Detect;
    std::vector<std::string> ignore;                        // columns left out, by name or number
    std::vector<std::pair<std::string, ColumnKind>> kinds;  // kinds told, by column name or number
};

// How a value is brought to the network's scale and back.
struct Scale {
    double offset = 0.0;
    double spread = 1.0;

    double ToNetwork(double value) const noexcept { return (value - offset) / spread; }
    double FromNetwork(double value) const noexcept { return offset + value * spread; }
};

// What a model does with one column of a table.
struct ModelColumn {
    std::string name;
    ColumnKind kind = ColumnKind::Number;
    std::vector<Scale> scales;        // Number and Target: one; Date: three
    bool indicator = false;           // Number, Date: an input that says the cell is missing
    std::vector<std::string> values;  // Category: its values; Class: the classes, in output order
    double origin = 0.0;              // Date: the earliest training date's day number
    std::string reason;               // why it is of its kind, for the fit's report (not saved)

    // The network inputs this column takes.
    std::size_t Inputs() const noexcept;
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
    bool named = true;  // false for a network alone: its column names are made up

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

// Where a table's columns are for a model: for each model column the
// table's column from 0, or npos when the table lacks it (a target, an
// ignored column). Columns are matched by name when both have names, else by
// position; a table may lack the model's targets.
struct ColumnMap {
    static constexpr std::size_t npos = std::size_t(-1);
    std::vector<std::size_t> of;
    bool hasTargets = false;
};

// Throws DataError naming the first input column the table lacks, or a
// table whose columns fit the model neither with nor without its targets.
ColumnMap MapColumns(const Model& model, const Table& table);

// The ReadOptions that read data for `model` as its training file was read;
// `delimiter` and `decimal` 0 and `header` Detect take the model's.
ReadOptions ReadOptionsFor(const Model& model, char delimiter, char decimal, HeaderMode header);

// Counts what encoding rows met that training had not.
struct Unseen {
    std::size_t categories = 0;  // category cells whose value training never met
    std::size_t missing = 0;     // missing cells in columns without missing cells in training
};

// The farthest a value the network takes may lie from the training values'
// mean, in their spreads. Training brings a table's values within the square
// root of its rows; values past this (a sum that overflowed, an outlier of
// 1e300 in new data) would overflow the network's arithmetic.
inline constexpr double kFarthest = 1e9;

// `scaled`, the value of `column`'s cell in `row` as the network takes it;
// throws DataError naming the cell when it is not finite or beyond kFarthest.
double InReach(double scaled, const Table& table, std::size_t row, std::size_t column);

// Writes `row`'s network inputs (model.InputCount() of them) to `inputs`.
// Throws DataError for a cell a number or date column cannot take, or whose
// value lies beyond the network's reach (InReach).
void EncodeRow(const Model& model, const Table& table, const ColumnMap& map, std::size_t row, double* inputs,
               Unseen& unseen);

// Reads the targets of a table's rows as a model takes them, for training
// and evaluating on the rows that have them.
class TargetReader {
public:
    TargetReader(const Model& model, const Table& table, const ColumnMap& map);

    // For a classifier the number of `row`'s class (its output unit), for
    // numeric targets 0; nothing when a target cell of the row is missing.
    // Throws DataError naming the cell for a class the model does not know,
    // or for text in a numeric target.
    std::optional<std::size_t> Read(std::size_t row) const;

private:
    const Model& model_;
    const Table& table_;
    const ColumnMap& map_;
    std::size_t classColumn_;
    std::vector<std::size_t> targets_;
    std::unordered_map<std::string, std::size_t> classIndex_;
};

// What a model makes of one row.
struct Prediction {
    std::size_t classIndex = 0;   // classifiers: the unit with the largest output (the first of equals)
    std::vector<double> values;   // numeric targets, in the data's units
    std::vector<double> outputs;  // the network's outputs
};

// Writes `model` in the format above. Reports failure only through the state
// of `out`.
void SaveModel(std::ostream& out, const Model& model);

// Reads a model or a network alone; `source` names it in messages. Throws
// DataError naming the source and the line for a text that is not a model,
// and for a network that LoadNetwork refuses.
Model LoadModel(std::istream& in, const std::string& source);
Model LoadModel(const std::string& path);

// Runs one row of network inputs (EncodeRow) through the network. Throws the
// network's errors (RangeError for a value that is not finite).
void Predict(Model& model, std::span<const double> inputs, Prediction& prediction);

// Days since 1970-01-01 of an ISO 8601 date ("2013-09-17", optionally with a
// time "T12:30:00" or " 12:30", seconds and a zone ignored), the time of day
// a fraction; false when `text` is not one.
bool ParseDate(std::string_view text, double& days);

// A date's three features before scaling: years since `origin`, and the
// sine and cosine of the fraction of the year gone by.
void DateFeatures(double days, double origin, double features[3]);

}  // namespace brelvik::fitting
