#pragma once

// A fitted model: a network together with everything needed to use it on
// data as the user has it, and its file.
//
// The model file is text, independent of the locale: a header naming the
// format, the model's lines, then the network exactly as SaveNetwork writes
// it (brelvik/storage.h), which ends the file:
//
//     brelvik-model 1
//     variant double|extended           TBrelvikDouble or TBrelvik
//     input <offset> <spread> <name>    one per input column, in order
//     class-column <n>                  class targets: the column's number from 1
//     class <name>                      one per output unit, in order
//     target <offset> <spread> <name>   numeric targets: one per output unit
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
// An input enters the network as (value - offset) / spread; a numeric
// target's output gives offset + output x spread. Values are written in the
// shortest form that reads back to the same bits. A name is the rest of its
// line, with "\\", "\n" and "\r" standing for a backslash, a line feed and a
// carriage return.
//
// A file holding only a network, as SaveNetwork and brelvik-trainer --save
// write it, is a model too: its inputs and numeric outputs are used as they
// are, named input1.. and output1.., and it is read as a TBrelvik.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "brelvik/brelvik.h"

namespace brelvik::fitting {

// What a fit is asked to do; every default works without tuning on small
// classification tables (see Fit in fit.h for how the defaults are chosen).
struct FitOptions {
    int hidden = 0;                   // hidden units; 0 chooses them from the data
    double rate = 0.3;                // learning rate
    std::int64_t epochs = 500;        // the most epochs one fit runs
    std::uint32_t seed = 1;           // the random source's state at the start
    bool useDouble = true;            // TBrelvikDouble, else TBrelvik
    double validation = 0.2;          // held-out fraction of the rows; 0 for none
};

// How a column is brought to the network's scale and back.
struct Scale {
    std::string name;
    double offset = 0.0;
    double spread = 1.0;

    double ToNetwork(double value) const noexcept { return (value - offset) / spread; }
    double FromNetwork(double value) const noexcept { return offset + value * spread; }
};

using Network = std::variant<TBrelvikDouble, TBrelvik>;

struct Model {
    explicit Model(Network fitted) : network(std::move(fitted)) {}

    Network network;
    std::vector<Scale> inputs;
    std::vector<std::string> classes;  // class targets: one per output unit; empty for numeric targets
    std::size_t classColumn = 0;       // class targets: the column's number from 1
    std::vector<Scale> targets;        // numeric targets: one per output unit
    FitOptions options;
    std::int64_t trained = 0;          // epochs trained
    std::uint32_t randomState = 0;     // the source after the last epoch trained
    bool named = true;                 // false for a network alone: its column names are made up

    bool IsClassifier() const noexcept { return !classes.empty(); }
    std::size_t OutputCount() const noexcept { return IsClassifier() ? classes.size() : targets.size(); }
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
// DataError (table.h) naming the source and the line for a text that is not
// a model, and for a network that LoadNetwork refuses.
Model LoadModel(std::istream& in, const std::string& source);
Model LoadModel(const std::string& path);

// Runs `row` (one value per input, in the data's units) through the network.
// Throws the network's errors (RangeError for a value that is not finite).
void Predict(Model& model, std::span<const double> row, Prediction& prediction);

}  // namespace brelvik::fitting
