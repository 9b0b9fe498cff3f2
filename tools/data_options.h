#pragma once

// What brelvik-trainer's data subcommands (fit, evaluate, predict) were asked
// to do, as plain values: trainer_command_line.cpp fills them, so that only
// that file includes CLI11, and the subcommands' files read them without
// reaching each other.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "brelvik/fitting/model.h"
#include "brelvik/fitting/table.h"

namespace brelvik::commands {

// The subcommand the command line chose; None for the replay.
enum class Subcommand { None, Fit, Evaluate, Predict };

// What the subcommands were asked to do, as trainer_command_line.cpp parsed it.
struct DataCommands {
    Subcommand command = Subcommand::None;

    std::string data;
    std::string model;      // fit: --save; evaluate and predict: the model read
    std::string delimiter;  // empty: detected
    std::string decimal;    // empty: from the delimiter
    bool header = false;
    bool noHeader = false;
    // fit
    fitting::FitOptions options;
    std::string target;
    std::size_t targets = 0;
    bool classes = false;
    bool numeric = false;
    std::vector<std::string> ignore;
    std::vector<std::string> kinds;  // NAME=KIND
    std::vector<std::string> missing;
    bool extended = false;
    std::string svg;  // the learning curve; empty for none
    std::string resume;
    bool svgGiven = false;  // --svg and --resume were given, maybe with an empty name
    bool resumeGiven = false;
    bool fingerprint = false;
    // predict
    bool outputs = false;
    bool probabilities = false;
};

// The delimiter, decimal mark and header asked for (0 and Detect: not told).
char Delimiter(const DataCommands& commands);
char Decimal(const DataCommands& commands);
fitting::HeaderMode Header(const DataCommands& commands);

// The model file at `path`, saying on `err` when it is too old to carry a
// digest (and so read unchecked).
fitting::Model LoadedModel(const std::string& path, std::ostream& err);

}  // namespace brelvik::commands
