// brelvik-trainer: the demonstration window's training run without a window,
// and fit, evaluate and predict for the user's own data. The command line is
// parsed in trainer_command_line.cpp; this file runs what it asks for.
#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "brelvik/atomic_file.h"
#include "brelvik/errors.h"
#include "trainer_command_line.h"
#include "data_commands.h"
#include "output_files.h"
#include "trainer.h"

namespace {

using brelvik::tools::OneLine;

// Standard output flushed, or a message and status 1 when it was lost; a
// status that already says failure is kept, its message given.
int Flushed(int status)
{
    if (status != 0) {
        return status;
    }
    errno = 0;
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "brelvik-trainer: cannot write the standard output: " << std::strerror(errno != 0 ? errno : EIO)
                  << '\n';
        return 1;
    }
    return status;
}

// Opens /dev/null on any of descriptors 0 to 2 that is closed, so that no
// file the program opens takes their place and receives its messages.
// Returns false when the standard output was closed: its reports would be lost.
bool StandardDescriptorsOpen()
{
    bool outputOpen = true;
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            outputOpen = outputOpen && descriptor != STDOUT_FILENO;
            if (open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY) != descriptor) {
                return false;
            }
        }
    }
    return outputOpen;
}

}  // namespace

int main(int argc, char** argv)
{
    // A run ended by a signal leaves no half-written --save or --svg file.
    brelvik::RemoveTemporaryFilesOnSignals();
    if (!StandardDescriptorsOpen()) {
        std::cerr << "brelvik-trainer: the standard output is closed\n";
        return 1;
    }
    brelvik::tools::CommandLine line;
    if (const std::optional<int> status = brelvik::tools::ParseCommandLine(argc, argv, line, std::cout, std::cerr)) {
        return Flushed(*status);
    }
    const bool terminal = isatty(STDERR_FILENO) == 1;
    line.replay.progress = terminal;
    try {
        return Flushed(line.data.command != brelvik::commands::Subcommand::None
                           ? brelvik::commands::RunDataCommand(line.data, terminal, std::cout, std::cerr)
                           : brelvik::tools::RunTrainer(line.replay, std::cout, std::cerr));
    } catch (const brelvik::Error& error) {
        // The user's message, and where it arose.
        std::cerr << "brelvik-trainer: " << OneLine(error.what()) << " (" << OneLine(error.Detail()) << ")\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "brelvik-trainer: " << OneLine(error.what()) << '\n';
        return 1;
    }
}
