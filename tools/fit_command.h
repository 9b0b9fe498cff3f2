#pragma once

// brelvik-trainer fit: trains a model on the user's data and saves it.

#include <iosfwd>
#include <string>

#include "data_options.h"

namespace brelvik::commands {

// What fit was asked that cannot be done; empty if nothing.
std::string FitUsageProblem(const DataCommands& commands);

// Reads the data, fits (or resumes) and saves the model atomically; see
// RunDataCommand for the exit status. Throws fitting::DataError for bad data
// and std::system_error for a file that cannot be written.
int RunFit(const DataCommands& commands, bool terminal, std::ostream& out, std::ostream& err);

// Whether SIGINT has arrived since fit took it over.
bool Interrupted();

}  // namespace brelvik::commands
