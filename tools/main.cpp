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

#include <CLI/CLI.hpp>
#include <unistd.h>

#include "brelvik/atomic_file.h"
#include "brelvik/errors.h"
#include "trainer.h"

namespace {

constexpr int kUsageError = 2;

// A whole number of steps in decimal digits, 1 .. 2^31 - 1 (hours of
// training, far past the point where the run settles). The text is
// rewritten without leading zeros, which CLI11 would read as octal.
const CLI::Validator kStepCount(
    [](std::string& text) -> std::string {
        const bool digits = !text.empty() && text.size() <= 12 &&
                            std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        const long long value = digits ? std::stoll(text) : 0;
        if (value < 1 || value > std::numeric_limits<std::int32_t>::max()) {
            return "must be a whole number from 1 to 2147483647, not '" + text + "'";
        }
        text = std::to_string(value);
        return {};
    },
    "1..2147483647");

std::string OneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Why the output files given cannot be written as asked; empty if they can.
std::string OutputFileProblem(const CLI::App& app, const brelvik::training::TrainerOptions& options)
{
    for (const auto& [option, path] : {std::pair{"--svg", &options.svgPath}, std::pair{"--save", &options.savePath}}) {
        if (app.count(option) > 0 && path->empty()) {
            return std::string(option) + ": the file name is empty";
        }
    }
    if (!options.svgPath.empty() && !options.savePath.empty() &&
        brelvik::SameFile(options.svgPath, options.savePath)) {
        return "--svg and --save name the same file: " + options.savePath;
    }
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    brelvik::training::TrainerOptions options;
    CLI::App app{"Replays the demonstration window's training run (10-10-11 network, rate 0.2, the same\n"
                 "weights and patterns as every run of the window) and reports after every interval how\n"
                 "many of the 1024 input patterns the network counts correctly.",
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
        "it is constant when it stays at the same end on every pattern, adding nothing but a bias.");
    app.add_option("--steps", options.steps, "Training steps to run")->transform(kStepCount)->capture_default_str();
    app.add_option("--every", options.every, "Steps between two progress lines")
        ->transform(kStepCount)
        ->capture_default_str();
    app.add_option("--svg", options.svgPath, "Write the learning curve as an SVG plot to FILE")
        ->type_name("FILE");
    app.add_option("--save", options.savePath, "Write the trained network to FILE as text (brelvik::LoadNetwork reads it)")->type_name("FILE");
    app.add_flag("--double", options.useDouble, "Train the network with double intermediates");
    app.add_flag("--fingerprint", options.fingerprint,
                 "End with a hash of every value of the trained network, to compare builds and machines");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        errno = 0;
        std::cout << app.help() << std::flush;
        if (!std::cout) {
            std::cerr << "brelvik-trainer: cannot write the standard output: " << std::strerror(errno) << '\n';
            return 1;
        }
        return 0;
    } catch (const CLI::ParseError& error) {
        std::cerr << "brelvik-trainer: " << OneLine(error.what()) << '\n' << app.help();
        return kUsageError;
    }
    if (const std::string problem = OutputFileProblem(app, options); !problem.empty()) {
        std::cerr << "brelvik-trainer: " << problem << '\n' << app.help();
        return kUsageError;
    }

    options.progress = isatty(STDERR_FILENO) == 1;
    try {
        return brelvik::training::RunTrainer(options, std::cout, std::cerr);
    } catch (const brelvik::Error& error) {
        // The user's message, and where it arose.
        std::cerr << "brelvik-trainer: " << OneLine(error.what()) << " (" << OneLine(error.Detail()) << ")\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "brelvik-trainer: " << OneLine(error.what()) << '\n';
        return 1;
    }
}
