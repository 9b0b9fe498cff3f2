#pragma once

#include <optional>

namespace brelvik::app {

// Answers the program's own options, which need no display: --help (-h)
// prints what the program is and which options it takes, --version (-v) its
// name and version, both on stdout. Returns the status to end the program
// with when an option was answered, else nothing; every other argument is
// left to Qt's own (-platform, -style, ...). Call it before the application
// object exists: it makes a core application object of its own for the time
// it takes.
std::optional<int> AnswerCommandLine(int argc, char** argv);

}  // namespace brelvik::app
