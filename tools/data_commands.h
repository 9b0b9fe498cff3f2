#pragma once

// brelvik-trainer's subcommands for the user's own data: fit, evaluate and
// predict, a thin layer over the fitting library (brelvik/fitting/).

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "brelvik/fitting/model.h"
#include "brelvik/fitting/table.h"

// CLI11 itself is included only by the files that parse options: it takes
// long to compile.
namespace CLI {
class App;
class Formatter;
}  // namespace CLI

namespace brelvik::commands {

// What the subcommands were asked to do.
struct DataCommands {
    CLI::App* fit = nullptr;
    CLI::App* evaluate = nullptr;
    CLI::App* predict = nullptr;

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
    bool fingerprint = false;
    // predict
    bool outputs = false;
};

// The delimiter, decimal mark and header asked for (0 and Detect: not told).
char Delimiter(const DataCommands& commands);
char Decimal(const DataCommands& commands);
fitting::HeaderMode Header(const DataCommands& commands);

// The model file at `path`, saying on `err` when it is too old to carry a
// digest (and so read unchecked).
fitting::Model LoadedModel(const std::string& path, std::ostream& err);

// A help formatter that shows each option's value as a word and its default,
// without the parser's internals (types, ranges, exclusions).
std::shared_ptr<CLI::Formatter> PlainHelp();

// Adds fit, evaluate and predict to `app`, storing into `commands`.
void AddDataCommands(CLI::App& app, DataCommands& commands);

// The subcommand parsed, or nullptr when none was (the replay).
const CLI::App* ChosenCommand(const DataCommands& commands);

// Checks what CLI11 cannot: the delimiter and the output files. Returns the
// one-line problem, or an empty text.
std::string UsageProblem(const DataCommands& commands);

// Whether SIGINT has arrived since fit took it over (fit_command.cpp).
bool Interrupted();

// Runs the subcommand parsed. `terminal`: standard error is a terminal, so fit
// draws a progress bar instead of a line per interval. Returns the exit
// status: 0, 1 for bad data or a file that cannot be written (a one-line
// message on `err`), 130 for a fit ended by SIGINT (after saving when
// training had begun, with nothing written while reading).
int RunDataCommand(const DataCommands& commands, bool terminal, std::ostream& out, std::ostream& err);

}  // namespace brelvik::commands
