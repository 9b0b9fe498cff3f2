#pragma once

#include <optional>

#include <QtCore/QString>

#include "training_run.h"

namespace brelvik::app {

// What the command line asks of the window: the experiment's settings (as
// Start over takes them), the speed of runs (0 full speed) and whether the
// inside view opens at once.
struct DemoOptions {
    counting::RunSettings settings;
    int stepsPerSecond = 0;
    bool insideView = false;
};

// Reads the program's own options, which need no display: --help (-h)
// prints what the program is and which options it takes, --version (-v) its
// name and version, both on stdout, and end the program with status 0; an
// option the program does not know (nor Qt's own, -platform, -style, ...,
// which are left to Qt), a value out of range or an argument that is not an
// option is said in one line on stderr, with "Try --help", and ends it with
// status 2. Returns the status to end the program with, else nothing with
// `options` filled in. Call it before the application object exists: it
// makes a core application object of its own for the time it takes.
std::optional<int> AnswerCommandLine(int argc, char** argv, DemoOptions& options);

// The command that starts the program with these options.
QString CommandFor(const DemoOptions& options);

}  // namespace brelvik::app
