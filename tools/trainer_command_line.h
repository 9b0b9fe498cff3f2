#pragma once

// brelvik-trainer's command line: the replay's options and the subcommands
// fit, evaluate and predict, their help and their usage errors. The one file
// that includes CLI11 (which takes long to compile): the rest of the trainer
// gets its options as the plain structs below.

#include <iosfwd>
#include <optional>

#include "data_commands.h"
#include "trainer.h"

namespace brelvik::tools {

// What the command line asked for: data.command names the subcommand, or
// None for the replay, which `replay` describes.
struct CommandLine {
    TrainerOptions replay;
    commands::DataCommands data;
};

// Parses argv into `line` and checks what the parser cannot (file names,
// the delimiter, --kind). Returns std::nullopt when the program is to run,
// else the exit status to end with: 0 once the help or the version is
// written to `out`, 2 once a usage error is written to `err` (one line,
// with the nearest option for a mistyped one, and where the help is).
std::optional<int> ParseCommandLine(int argc, char** argv, CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace brelvik::tools
