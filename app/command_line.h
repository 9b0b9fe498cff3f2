#pragma once

#include <cstdint>
#include <optional>

#include <QtCore/QString>

#include "training_run.h"

namespace brelvik::app {

// A unit of the inside view's diagram: its layer (0 input, 1 hidden, 2
// output, the diagram's order) and its index from 0. Named on the command
// line as the diagram names it: "input-1" .. "input-10", "hidden-1" ..,
// "output-0" .. "output-10".
struct UnitChoice {
    int layer = 0;
    int index = 0;
    bool operator==(const UnitChoice&) const = default;
};

// What the command line asks of the window: the experiment's settings (as
// Start over takes them), whether the network is a TBrelvikDouble (--double)
// rather than a TBrelvik, the speed of runs (0 full speed), whether the
// inside view opens at once, the step of the run to open at (its last step
// taken as a Step, so that the view shows its numbers; -1 for none), and the
// unit the view's diagram selects and the stage of the step it shows (1 .. 4,
// 0 the whole step, -1 none), either of which opens the view.
struct DemoOptions {
    counting::RunSettings settings;
    bool doubleIntermediates = false;
    int stepsPerSecond = 0;
    bool insideView = false;
    std::int64_t step = -1;
    std::optional<UnitChoice> unit;
    int stage = -1;
};

// "hidden-3" for the third hidden unit.
QString UnitName(const UnitChoice& unit);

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
