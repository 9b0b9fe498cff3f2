#include "fit_command.h"

#include <csignal>
#include <cstdio>
#include <optional>
#include <ostream>

#include <CLI/CLI.hpp>

#include "brelvik/fingerprint.h"
#include "brelvik/fitting/evaluation.h"
#include "brelvik/fitting/fit.h"
#include "brelvik/atomic_file.h"
#include "brelvik/plotting/svg_plot.h"
#include "progress_bar.h"

namespace brelvik::commands {
namespace {

// Epochs between two progress lines when standard error is not a terminal.
constexpr std::int64_t kReportEvery = 10;

volatile std::sig_atomic_t interrupted = 0;

// SIGINT's action before the fit took it over.
struct sigaction beforeInterrupt {};

extern "C" void StopAfterThisEpoch(int)
{
    interrupted = 1;
    sigaction(SIGINT, &beforeInterrupt, nullptr);
}

// Lets SIGINT end the fit after the current epoch, unless SIGINT is ignored.
// The first SIGINT gives SIGINT its previous action back, so that a second one
// ends the program at once. Called once the output files exist: their
// handler, which removes the unfinished files before the program ends, is
// then that previous action.
void StopOnInterrupt()
{
    if (sigaction(SIGINT, nullptr, &beforeInterrupt) != 0 || beforeInterrupt.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = StopAfterThisEpoch;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

std::string Figure(const char* format, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string EpochLine(const fitting::EpochReport& report)
{
    std::string line = "epoch " + std::to_string(report.epoch) + " training error " +
                       Figure("%.5f", report.trainingError);
    if (report.trainingAccuracy == report.trainingAccuracy) {
        line += " accuracy " + Figure("%.1f%%", 100.0 * report.trainingAccuracy);
    }
    if (report.validationError == report.validationError) {
        line += " validation error " + Figure("%.5f", report.validationError);
        if (report.validationAccuracy == report.validationAccuracy) {
            line += " accuracy " + Figure("%.1f%%", 100.0 * report.validationAccuracy);
        }
    }
    return line;
}

// "fit data.csv: 150 rows, 4 inputs, class column 5 (species)"
std::string DataLine(const fitting::Table& table)
{
    return "fit " + table.source + ": " + std::to_string(table.rows) + " rows, " + std::to_string(table.InputCount()) +
           " inputs, " +
           (table.target == fitting::TargetKind::Class
                ? "class column " + std::to_string(table.targetColumns.front()) + " (" + table.targetNames.front() + ")"
                : std::to_string(table.targetNames.size()) + " numeric targets");
}

// The learning curve's four lines, an epoch a point.
struct Curve {
    std::vector<double> epochs;
    plotting::PlotSeries trainingAccuracy{"training accuracy", plotting::kPalette[0], false, {}};
    plotting::PlotSeries validationAccuracy{"held-out accuracy", plotting::kPalette[1], false, {}};
    plotting::PlotSeries trainingError{"training error (right)", plotting::kPalette[2], true, {}};
    plotting::PlotSeries validationError{"held-out error (right)", plotting::kPalette[3], true, {}};

    void Add(const fitting::EpochReport& report)
    {
        epochs.push_back(double(report.epoch));
        trainingAccuracy.values.push_back(100.0 * report.trainingAccuracy);
        validationAccuracy.values.push_back(100.0 * report.validationAccuracy);
        trainingError.values.push_back(report.trainingError);
        validationError.values.push_back(report.validationError);
    }

    // The lines that have values: no accuracy for numeric targets, nothing
    // held out without validation rows.
    void Write(std::ostream& out, const std::string& title) const
    {
        std::vector<plotting::PlotSeries> series;
        for (const plotting::PlotSeries* line : {&trainingAccuracy, &validationAccuracy, &trainingError, &validationError}) {
            if (!line->values.empty() && line->values.front() == line->values.front()) {
                series.push_back(*line);
            }
        }
        plotting::WritePlot(out, epochs, series, {title, "epochs", "accuracy (%)", 100.0, "mean squared error"});
    }
};

std::string Variant(bool useDouble)
{
    return useDouble ? "TBrelvikDouble (double intermediates)" : "TBrelvik (long double intermediates)";
}

}  // namespace

CLI::App* AddFitCommand(CLI::App& app, DataCommands& commands)
{
    CLI::App* fit = app.add_subcommand("fit", "Trains a network on a data file and saves it as a model");
    fitting::FitOptions& options = commands.options;
    fit->add_option("DATA", commands.data, "CSV (a header row is detected) or FANN's training data")->required();
    fit->add_option("--save", commands.model, "Write the model to FILE (replaced only once written in full)")
        ->type_name("FILE")
        ->required();
    auto* target = fit->add_option("--target", commands.target,
                                   "The class column, by name or number from 1 (default: the last column)")
                       ->type_name("COLUMN");
    auto* targets = fit->add_option("--targets", commands.targets,
                                    "Numeric targets instead of a class: the last K columns")
                        ->type_name("K")
                        ->check(CLI::Range(1, int(MaxLayerSize)));
    target->excludes(targets);
    auto* hidden = fit->add_option("--hidden", options.hidden,
                                   "Hidden units (default: twice the larger of inputs and outputs, 8 to 64)")
                       ->check(CLI::Range(1, int(MaxLayerSize)));
    auto* rate = fit->add_option("--rate", options.rate, "Learning rate")
                     ->check(CLI::PositiveNumber)
                     ->capture_default_str();
    fit->add_option("--epochs", options.epochs,
                    "The most epochs to train (with --resume: the epochs to add)")
        ->check(CLI::Range(std::int64_t{1}, std::int64_t{1'000'000'000}))
        ->capture_default_str();
    auto* seed = fit->add_option("--seed", options.seed,
                                 "State of the random source that draws the held-out rows, the weights and "
                                 "each epoch's order of rows")
                     ->capture_default_str();
    auto* validation = fit->add_option("--validation", options.validation,
                                       "Fraction of each class's rows held out to stop training when their "
                                       "error no longer falls (0: none, train every epoch)")
                           ->check(CLI::Range(0.0, 0.5))
                           ->capture_default_str();
    auto* variant = fit->add_flag("--double,!--extended", options.useDouble,
                                  "TBrelvikDouble, the default: faster than TBrelvik and the same model bit for "
                                  "bit on every platform; --extended trains TBrelvik (long double)");
    auto* resume = fit->add_option("--resume", commands.resume,
                                   "Go on training the model in FILE (its options and columns hold)")
                       ->type_name("FILE");
    for (CLI::Option* fixed : {target, targets, hidden, rate, seed, validation, variant}) {
        resume->excludes(fixed);
    }
    fit->add_option("--svg", commands.svg,
                    "Write the learning curve as an SVG plot to FILE: training and held-out accuracy and "
                    "error by epoch")
        ->type_name("FILE");
    fit->add_flag("--fingerprint", commands.fingerprint,
                  "End with a hash of every value of the trained network, to compare builds and machines");
    fit->footer(
        "Inputs are scaled from the training rows and the scaling is saved in the model, so data is\n"
        "given at its own scales. Each class (any text or whole number) has an output unit; the\n"
        "prediction is the class with the largest output. Training stops when the held-out rows'\n"
        "error has not fallen for 20 epochs and keeps the network of its lowest error. Ctrl+C stops\n"
        "after the current epoch and saves the model as trained so far (exit status 130); a second\n"
        "Ctrl+C ends at once and leaves the files as they were.\n\n"
        "Example:\n  brelvik-trainer fit examples/parcels.csv --save parcels.model");
    return fit;
}

std::string FitUsageProblem(const DataCommands& commands)
{
    if (commands.model.empty()) {
        return "--save: the file name is empty";
    }
    if (SameFile(commands.model, commands.data)) {
        return "--save names the data file: " + commands.model;
    }
    if (!commands.svg.empty() && SameFile(commands.svg, commands.model)) {
        return "--svg and --save name the same file: " + commands.model;
    }
    if (!commands.svg.empty() && SameFile(commands.svg, commands.data)) {
        return "--svg names the data file: " + commands.svg;
    }
    return {};
}

int RunFit(const DataCommands& commands, bool terminal, std::ostream& out, std::ostream& err)
{
    std::optional<fitting::Model> resumed;
    fitting::ReadOptions read;
    if (!commands.resume.empty()) {
        resumed.emplace(fitting::LoadModel(commands.resume));
        read = fitting::ReadOptionsFor(*resumed, Delimiter(commands), Header(commands));
        read.modelInputs = 0;
    } else {
        read.delimiter = Delimiter(commands);
        read.header = Header(commands);
        read.classColumn = commands.target;
        if (commands.targets != 0) {
            read.target = fitting::TargetKind::Numbers;
            read.targetCount = commands.targets;
        }
    }
    AtomicFile file(commands.model);
    std::optional<AtomicFile> svg;
    std::optional<Curve> curve;
    if (!commands.svg.empty()) {
        svg.emplace(commands.svg);
        curve.emplace();
    }
    StopOnInterrupt();
    const fitting::Table table = fitting::ReadTable(commands.data, read);
    std::optional<tools::ProgressBar> bar;
    const std::int64_t total = commands.options.epochs;
    const std::int64_t first = resumed ? resumed->trained : 0;
    std::int64_t last = first;
    if (terminal) {
        bar.emplace(err, total, "epoch");
    }
    // The data's line comes with the first epoch, once the fit has found the data fit to train on.
    const fitting::EpochObserver observer = [&](const fitting::EpochReport& report) {
        if (last == first) {
            if (bar) {
                bar->Clear();
            }
            out << DataLine(table) << '\n' << std::flush;
        }
        last = report.epoch;
        if (curve) {
            curve->Add(report);
        }
        if (bar) {
            bar->Update(report.epoch - first);
        } else if ((report.epoch - first) % kReportEvery == 0 || report.epoch - first == 1) {
            out << EpochLine(report) << '\n' << std::flush;
        }
        return interrupted == 0;
    };
    fitting::Model model = resumed ? std::move(*resumed) : fitting::Fit(table, commands.options, observer);
    if (!commands.resume.empty()) {
        fitting::Resume(model, table, commands.options.epochs, observer);
    }
    bar.reset();

    const std::int16_t hidden = std::visit([](const auto& net) { return net.NumHidden(); }, model.network);
    out << "model " << model.inputs.size() << "-" << hidden << "-" << model.OutputCount() << ", "
        << Variant(model.options.useDouble) << ", rate " << model.options.rate << ", trained " << last
        << " epochs, kept epoch " << model.trained << '\n';
    fitting::SaveModel(file.Stream(), model);
    file.Finish();
    if (svg) {
        curve->Write(svg->Stream(), "fit " + commands.data + ": " + std::to_string(model.inputs.size()) + "-" +
                                        std::to_string(hidden) + "-" + std::to_string(model.OutputCount()) +
                                        " network, rate " + Figure("%g", model.options.rate) + ", " +
                                        Variant(model.options.useDouble));
        svg->Finish();
    }
    file.Replace();
    if (svg) {
        svg->Replace();
    }
    out << "saved " << commands.model << '\n';
    if (commands.fingerprint) {
        char line[40];
        std::snprintf(line, sizeof line, "fingerprint %016llx\n",
                      static_cast<unsigned long long>(
                          std::visit([](const auto& net) { return Fingerprint(net); }, model.network)));
        out << line;
    }
    if (interrupted != 0) {
        err << "brelvik-trainer: interrupted: saved the model as trained to epoch " << last << " in "
            << commands.model << '\n';
        return 130;
    }
    return 0;
}

}  // namespace brelvik::commands
