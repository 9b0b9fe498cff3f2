// brelvik-trainer: the demonstration window's training run without a window.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iostream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>
#include <fcntl.h>
#include <unistd.h>

#include "brelvik/atomic_file.h"
#include "brelvik/errors.h"
#include "brelvik/fitting/edit_distance.h"
#include "brelvik/version.h"
#include "data_commands.h"
#include "number_options.h"
#include "trainer.h"

namespace {

constexpr int kUsageError = 2;

// A whole number of steps, 1 .. 2^31 - 1 (hours of training, far past the
// point where the run settles).
const CLI::Validator kStepCount = brelvik::tools::WholeNumber(1, std::numeric_limits<std::int32_t>::max());

std::string OneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Why the output files given cannot be written as asked; empty if they can.
std::string OutputFileProblem(const CLI::App& app, const brelvik::tools::TrainerOptions& options)
{
    for (const auto& [option, path] : {std::pair{"--svg", &options.svgPath}, std::pair{"--save", &options.savePath}}) {
        if (app.count(option) > 0 && path->empty()) {
            return std::string(option) + ": the file name is empty";
        }
    }
    if (!options.svgPath.empty() && !options.savePath.empty() && brelvik::SameFile(options.svgPath, options.savePath)) {
        return "--svg and --save name the same file: " + options.savePath;
    }
    return {};
}

// "unknown option '--step'; did you mean '--steps'?" for the first word of
// `argv` that looks like an option `command` does not have, when one of its
// options is within two edits of it; empty otherwise.
std::string Suggestion(const CLI::App& command, int argc, char** argv)
{
    for (int n = 1; n < argc; ++n) {
        const std::string word = std::string(argv[n]).substr(0, std::string(argv[n]).find('='));
        if (word.size() < 3 || word.compare(0, 2, "--") != 0) {
            continue;
        }
        std::string best;
        std::size_t bestDistance = 3;
        bool known = false;
        for (const CLI::Option* option : command.get_options()) {
            for (const std::string& name : option->get_lnames()) {
                known = known || "--" + name == word;
                if (const std::size_t distance = brelvik::fitting::EditDistance(word, "--" + name);
                    distance < bestDistance) {
                    best = "--" + name;
                    bestDistance = distance;
                }
            }
        }
        if (!known && !best.empty()) {
            return "unknown option '" + word + "'; did you mean '" + best + "'?";
        }
    }
    return {};
}

// "unknown subcommand 'fitt'; did you mean 'fit'?" when the first word is
// not an option and within two edits of a subcommand; empty otherwise.
std::string SubcommandSuggestion(const CLI::App& app, int argc, char** argv)
{
    if (argc < 2 || argv[1][0] == '-') {
        return {};
    }
    const std::string word = argv[1];
    for (const CLI::App* command : app.get_subcommands({})) {
        if (brelvik::fitting::EditDistance(word, command->get_name()) <= 2) {
            return "unknown subcommand '" + word + "'; did you mean '" + command->get_name() + "'?";
        }
    }
    return {};
}

// A usage error: its one line, and where the help is.
int UsageError(const CLI::App& command, const std::string& problem)
{
    std::cerr << "brelvik-trainer: " << OneLine(problem) << "\nTry '"
              << (command.get_parent() != nullptr ? "brelvik-trainer " + command.get_name() : "brelvik-trainer")
              << " --help'\n";
    return kUsageError;
}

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
    brelvik::tools::TrainerOptions options;
    CLI::App app{
        "Trains a three-layer network on your own table and uses it:\n"
        "  brelvik-trainer fit DATA --save MODEL     train on a CSV or FANN file as it is\n"
        "  brelvik-trainer evaluate MODEL DATA       how well it does on rows with known targets\n"
        "  brelvik-trainer predict MODEL DATA        its predictions, as CSV on standard output\n"
        "(brelvik-trainer fit --help for each). Without a subcommand, replays the demonstration\n"
        "window's training run (10-10-11 network, rate 0.2, the same weights and patterns as every\n"
        "run of the window) and reports after every interval how many of the 1024 input patterns\n"
        "the network counts correctly.",
        "brelvik-trainer"};
    app.footer(
        "The first line names the variant trained: TBrelvik (long double intermediates) or, with\n"
        "--double, TBrelvikDouble (double intermediates). Each progress line reads\n"
        "\"step N shown S/1024 largest L/1024 mse E\" for the network after N steps:\n"
        "  shown    patterns the window would show correctly: the output of the count above 0.9\n"
        "           (ticked) and every other output below 0.1 (clear)\n"
        "  largest  patterns whose largest output is the one at the count (a tie is wrong)\n"
        "  mse      mean squared error of the 11 outputs against the one-hot count, over all\n"
        "           1024 patterns\n"
        "The summary gives these per count, then the saturated units of each layer: a unit is\n"
        "saturated when its activation lies within 0.001 of 0 or of 1 on every pattern, so that\n"
        "almost no error flows back through it and its incoming weights have stopped learning;\n"
        "it is constant when it stays at the same end on every pattern, adding nothing but a bias.\n\n"
        "Examples:\n"
        "  brelvik-trainer --steps 200000 --every 20000 --svg curve.svg\n"
        "  brelvik-trainer fit examples/parcels.csv --save parcels.model");
    app.formatter(brelvik::commands::PlainHelp());
    app.set_version_flag("--version", "brelvik-trainer " BRELVIK_VERSION, "Print the version and exit");
    app.add_option("--steps", options.steps, "Training steps to run")->transform(kStepCount)->capture_default_str();
    app.add_option("--every", options.every, "Steps between two progress lines")
        ->transform(kStepCount)
        ->capture_default_str();
    app.add_option("--svg", options.svgPath, "Write the learning curve as an SVG plot to FILE")->type_name("FILE");
    app.add_option("--save", options.savePath,
                   "Write the trained network to FILE as text (brelvik::LoadNetwork reads it)")
        ->type_name("FILE");
    app.add_flag("--double", options.useDouble, "Train the network with double intermediates");
    app.add_flag("--fingerprint", options.fingerprint,
                 "End with a hash of every value of the trained network, to compare builds and machines");

    brelvik::commands::DataCommands commands;
    brelvik::commands::AddDataCommands(app, commands);
    app.require_subcommand(0, 1);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return Flushed(0);
    } catch (const CLI::CallForVersion& version) {
        std::cout << version.what() << '\n';
        return Flushed(0);
    } catch (const CLI::ParseError& error) {
        const CLI::App* chosen = brelvik::commands::ChosenCommand(commands);
        const CLI::App& command = chosen != nullptr ? *chosen : app;
        std::string suggestion = Suggestion(command, argc, argv);
        if (suggestion.empty() && chosen == nullptr) {
            suggestion = SubcommandSuggestion(app, argc, argv);
        }
        return UsageError(command, suggestion.empty() ? error.what() : suggestion);
    }
    const CLI::App* chosen = brelvik::commands::ChosenCommand(commands);
    const std::string problem =
        chosen != nullptr ? brelvik::commands::UsageProblem(commands) : OutputFileProblem(app, options);
    if (!problem.empty()) {
        return UsageError(chosen != nullptr ? *chosen : app, problem);
    }
    const bool terminal = isatty(STDERR_FILENO) == 1;
    options.progress = terminal;
    try {
        return Flushed(chosen != nullptr ? brelvik::commands::RunDataCommand(commands, terminal, std::cout, std::cerr)
                                         : brelvik::tools::RunTrainer(options, std::cout, std::cerr));
    } catch (const brelvik::Error& error) {
        // The user's message, and where it arose.
        std::cerr << "brelvik-trainer: " << OneLine(error.what()) << " (" << OneLine(error.Detail()) << ")\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "brelvik-trainer: " << OneLine(error.what()) << '\n';
        return 1;
    }
}
