#pragma once

// brelvik-trainer's subcommands for the user's own data: fit, evaluate and
// predict, a thin layer over the fitting library (brelvik/fitting/).

#include <iosfwd>
#include <string>

#include "data_options.h"

namespace brelvik::commands {

// Checks what the parser cannot: the delimiter and the output files. Returns
// the one-line problem, or an empty text.
std::string UsageProblem(const DataCommands& commands);

// Runs the subcommand parsed. `terminal`: standard error is a terminal, so fit
// draws a progress bar instead of a line per interval. Returns the exit
// status: 0, 1 for bad data or a file that cannot be written (a one-line
// message on `err`), 130 for a fit ended by SIGINT (after saving when
// training had begun, with nothing written while reading).
int RunDataCommand(const DataCommands& commands, bool terminal, std::ostream& out, std::ostream& err);

}  // namespace brelvik::commands
