#include "fit_command.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <limits>
#include <optional>
#include <ostream>

#include <strings.h>

#include <CLI/CLI.hpp>

#include "brelvik/fingerprint.h"
#include "brelvik/fitting/evaluation.h"
#include "brelvik/fitting/fit.h"
#include "brelvik/fitting/model_file.h"
#include "brelvik/atomic_file.h"
#include "number_options.h"
#include "output_files.h"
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
    std::string line =
        "epoch " + std::to_string(report.epoch) + " training error " + Figure("%.5f", report.trainingError);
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

// "fit data.csv: 150 rows, 5 columns (comma-separated, a header: it has text above numbers)"
std::string DataLine(const fitting::Table& table)
{
    std::string line = "fit " + table.source + ": " + std::to_string(table.rows) + " rows, " +
                       std::to_string(table.ColumnCount()) + " columns (";
    if (table.fann) {
        return line + "FANN's format, " + std::to_string(table.fannInputs) + " inputs)";
    }
    line += table.delimiter == ';'    ? "semicolon-separated"
            : table.delimiter == '\t' ? "tab-separated"
                                      : "comma-separated";
    if (table.decimal == ',') {
        line += ", decimal comma";
    }
    if (!table.header) {
        return line + ", no header: --header if the first row names the columns)";
    }
    return line + (table.headerReason.empty() ? ", a header)"
                                              : ", a header: " + table.headerReason + "; --no-header if it is data)");
}

std::string Shown(const std::string& name)
{
    return name.empty() ? "''" : name;
}

// What fit decided about the columns: the kinds table unless every input is
// a plain number, and a line for the columns left out.
void SayColumns(const std::vector<fitting::ModelColumn>& columns, std::ostream& out)
{
    bool plain = true;
    std::string ignored;
    for (const fitting::ModelColumn& column : columns) {
        plain = plain && (column.kind == fitting::ColumnKind::Number ? !column.indicator
                                                                     : column.kind == fitting::ColumnKind::Class ||
                                                                           column.kind == fitting::ColumnKind::Target);
        if (column.kind == fitting::ColumnKind::Ignored) {
            ignored += (ignored.empty() ? "" : ", ") + Shown(column.name);
        }
    }
    if (plain) {
        return;
    }
    std::size_t width = 6;
    for (const fitting::ModelColumn& column : columns) {
        width = std::max(width, std::min<std::size_t>(Shown(column.name).size(), 24));
    }
    out << "column" << std::string(width - 6, ' ') << "  kind      inputs  why\n";
    for (const fitting::ModelColumn& column : columns) {
        std::string name = Shown(column.name).substr(0, 24);
        std::string what;
        switch (column.kind) {
        case fitting::ColumnKind::Number:
            what = column.indicator ? "the number, and 1 where missing" : "the number";
            break;
        case fitting::ColumnKind::Date:
            what = "years, day of the year as sine and cosine";
            break;
        case fitting::ColumnKind::Category:
            what = "one per value";
            break;
        case fitting::ColumnKind::Ignored:
            what = "left out";
            break;
        case fitting::ColumnKind::Class:
            what = "the target: " + std::to_string(column.values.size()) + " classes";
            break;
        case fitting::ColumnKind::Target:
            what = "the target";
            break;
        }
        if (column.kind == fitting::ColumnKind::Date && column.indicator) {
            what += ", and 1 where missing";
        }
        if (!column.reason.empty()) {
            what += " (" + column.reason + ")";
        }
        std::string kind = fitting::KindName(column.kind);
        out << name << std::string(width - std::min(width, name.size()), ' ') << "  " << kind
            << std::string(10 - std::min<std::size_t>(10, kind.size()), ' ') << std::to_string(column.Inputs())
            << std::string(8 - std::to_string(column.Inputs()).size(), ' ') << what << '\n';
    }
    if (!ignored.empty()) {
        out << "left out: " << ignored << " (--kind 'NAME=category' or 'NAME=number' uses one)\n";
    }
}

// The learning curve's four lines, an epoch a point, and the epoch whose
// network was kept.
struct Curve {
    std::vector<double> epochs;
    std::optional<std::int64_t> kept;  // the last epoch with the lowest held-out error so far
    bool heldOut = false;
    plotting::PlotSeries trainingAccuracy{"training accuracy", plotting::kPalette[0], false, {}};
    plotting::PlotSeries validationAccuracy{"held-out accuracy", plotting::kPalette[1], false, {}};
    plotting::PlotSeries trainingError{"training error (right)", plotting::kPalette[2], true, {}};
    plotting::PlotSeries validationError{"held-out error (right)", plotting::kPalette[3], true, {}};

    void Add(const fitting::EpochReport& report)
    {
        epochs.push_back(double(report.epoch));
        heldOut = report.validationError == report.validationError;
        if (report.best) {
            kept = report.epoch;
        }
        trainingAccuracy.values.push_back(100.0 * report.trainingAccuracy);
        validationAccuracy.values.push_back(100.0 * report.validationAccuracy);
        trainingError.values.push_back(report.trainingError);
        validationError.values.push_back(report.validationError);
    }

    // The lines that have values: no accuracy (and so no accuracy axis) for
    // numeric targets, nothing held out without validation rows. The kept
    // epoch is marked: without held-out rows the last. A resumed fit whose
    // held-out error never fell below the kept network's marks none: that
    // network is older than the curve.
    void Write(std::ostream& out, const std::string& title) const
    {
        std::vector<plotting::PlotSeries> series;
        for (const plotting::PlotSeries* line :
             {&trainingAccuracy, &validationAccuracy, &trainingError, &validationError}) {
            if (!line->values.empty() && line->values.front() == line->values.front()) {
                series.push_back(*line);
            }
        }
        std::optional<std::int64_t> marked = kept;
        if (!heldOut && !epochs.empty()) {
            marked = std::int64_t(epochs.back());
        }
        std::vector<plotting::PlotMark> marks;
        if (marked) {
            marks.push_back({double(*marked), "kept: epoch " + std::to_string(*marked)});
        }
        plotting::WritePlot(out, epochs, series, {title, "epochs", "accuracy (%)", 100.0, "mean squared error"}, marks);
    }
};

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
                                   "The target column, by name (in any case) or number from 1 (default: the last "
                                   "column)")
                       ->type_name("COLUMN");
    auto* targets = fit->add_option("--targets", commands.targets, "Numeric targets: the last K columns")
                        ->type_name("K")
                        ->transform(tools::WholeNumber(1, MaxLayerSize));
    target->excludes(targets);
    auto* classes = fit->add_flag("--classes", commands.classes,
                                  "The target is classes (by default: text, or whole numbers of at most 20 values)");
    auto* numeric = fit->add_flag("--numeric", commands.numeric,
                                  "The target is a number, predicted in the data's units (by default: numbers "
                                  "with fractions or of more than 20 values)");
    classes->excludes(numeric);
    classes->excludes(targets);
    auto* ignore = fit->add_option("--ignore", commands.ignore, "Leave these columns out (names or numbers)")
                       ->type_name("COLUMN,...")
                       ->delimiter(',');
    auto* kind = fit->add_option("--kind", commands.kinds,
                                 "Take a column as number, date, category or ignored, where the guess is wrong "
                                 "(repeatable)")
                     ->type_name("COLUMN=KIND");
    auto* missing = fit->add_option("--missing", commands.missing,
                                    "Take these markers (NA, N/A, NaN, null, None, ?) as missing even where one is a "
                                    "text column's commonest entry, which makes it a value")
                        ->type_name("WORD,...")
                        ->delimiter(',');
    auto* hidden = fit->add_option("--hidden", options.hidden,
                                   "Hidden units (default: twice the larger of inputs and outputs, 8 to 64)")
                       ->transform(tools::WholeNumber(1, MaxLayerSize));
    auto* rate =
        fit->add_option("--rate", options.rate, "Learning rate")
            ->transform(tools::DecimalNumber(0.0, std::numeric_limits<double>::max(), true, "a number above 0"))
            ->capture_default_str();
    fit->add_option("--epochs", options.epochs, "The most epochs to train (with --resume: the epochs to add)")
        ->transform(tools::WholeNumber(1, 1'000'000'000))
        ->capture_default_str();
    auto* seed = fit->add_option("--seed", options.seed,
                                 "State of the random source that draws the held-out rows, the weights and "
                                 "each epoch's order of rows")
                     ->transform(tools::WholeNumber(0, std::numeric_limits<std::uint32_t>::max()))
                     ->capture_default_str();
    auto* validation = fit->add_option("--validation", options.validation,
                                       "Fraction of each class's rows held out to stop training when their "
                                       "error no longer falls (0: none, train every epoch)")
                           ->transform(tools::DecimalNumber(0.0, 0.5, false, "a number from 0 to 0.5"))
                           ->capture_default_str();
    auto* patience = fit->add_option("--patience", options.patience,
                                     "Stop this many epochs after the held-out error last fell by more than "
                                     "--tolerance")
                         ->transform(tools::WholeNumber(1, 1'000'000'000))
                         ->capture_default_str();
    auto* tolerance =
        fit->add_option("--tolerance", options.tolerance,
                        "The least fall of the held-out error (mean squared, per output) that "
                        "counts as progress for --patience")
            ->transform(tools::DecimalNumber(0.0, std::nextafter(1.0, 0.0), false, "a number from 0 to below 1"))
            ->capture_default_str();
    auto* variant = fit->add_flag("--extended", commands.extended,
                                  "Train TBrelvik (long double intermediates) instead of the default "
                                  "TBrelvikDouble, which is faster and the same model bit for bit on every "
                                  "platform");
    auto* resume =
        fit->add_option("--resume", commands.resume, "Go on training the model in FILE (its options and columns hold)")
            ->type_name("FILE");
    for (CLI::Option* fixed : {target, targets, classes, numeric, ignore, kind, missing, hidden, rate, seed, validation,
                               patience, tolerance, variant}) {
        resume->excludes(fixed);
    }
    fit->add_option("--svg", commands.svg,
                    "Write the learning curve as an SVG plot to FILE: training and held-out accuracy (for "
                    "classes) and error by epoch, the epoch kept marked")
        ->type_name("FILE");
    fit->add_flag("--fingerprint", commands.fingerprint,
                  "End with a hash of every value of the trained network, to compare builds and machines");
    fit->footer(
        "Each column's kind is decided from the training rows and printed: numbers (scaled; a missing\n"
        "cell takes the mean, and an input says it is missing), dates as people write them (years, and\n"
        "the day of the year as sine and cosine), text of 3 rows a value or more (one input per value;\n"
        "missing is a value of its own), and left out: text whose values mostly have a row each, or\n"
        "distinct whole numbers under a header like id or index. Empty cells, NA, N/A, NaN, null, None\n"
        "and ? are missing, unless a marker is a text column's commonest entry (see --missing).\n"
        "The target is classes (text, or whole numbers of at most 20 values: an output\n"
        "unit each) or a number (trained as regression, predicted in the data's units); rows without\n"
        "a target are left out. All of it is saved in the model. Training keeps the network of the\n"
        "lowest held-out error, and stops when that error has not fallen by more than --tolerance\n"
        "for --patience epochs. Ctrl+C stops after the current epoch and saves the model as trained\n"
        "so far (exit status 130); a second Ctrl+C ends at once and leaves the files as they were.\n\n"
        "Example:\n  brelvik-trainer fit examples/harvest.csv --save harvest.model");
    return fit;
}

std::string FitUsageProblem(const DataCommands& commands)
{
    for (const std::string& kind : commands.kinds) {
        const std::size_t equals = kind.rfind('=');
        const std::string name = equals == std::string::npos ? std::string{} : kind.substr(equals + 1);
        if (name != "number" && name != "date" && name != "category" && name != "ignored") {
            return "--kind: COLUMN=number, date, category or ignored, not '" + kind + "'";
        }
    }
    for (const std::string& word : commands.missing) {
        static const char* const markers[] = {"NA", "N/A", "NaN", "null", "None", "?"};
        if (std::none_of(std::begin(markers), std::end(markers),
                         [&](const char* marker) { return strcasecmp(marker, word.c_str()) == 0; })) {
            return "--missing: NA, N/A, NaN, null, None or ?, not '" + word + "'";
        }
    }
    for (const char* option : {"--svg", "--resume"}) {
        if (commands.fit->count(option) > 0 && (option[2] == 's' ? commands.svg : commands.resume).empty()) {
            return std::string(option) + ": the file name is empty";
        }
    }
    if (commands.model.empty()) {
        return "--save: the file name is empty";
    }
    // The files fit reads and writes are different files, seen through links
    // and ./, so that no mistake replaces one with another. --resume and
    // --save may name the same model: it is replaced only once the new one
    // is whole. Standard input ('-') is no file of these.
    const std::pair<const char*, const std::string*> files[] = {
        {"--svg", &commands.svg}, {"--save", &commands.model}, {"--resume", &commands.resume}};
    for (std::size_t one = 0; one < std::size(files); ++one) {
        const std::string& path = *files[one].second;
        if (path.empty()) {
            continue;
        }
        if (commands.data != "-" && SameFile(path, commands.data)) {
            return std::string(files[one].first) + " names the data file: " + path;
        }
        for (std::size_t other = one + 1; other < std::size(files); ++other) {
            const std::string& otherPath = *files[other].second;
            if (!otherPath.empty() && files[one].second != &commands.model && SameFile(path, otherPath)) {
                return std::string(files[one].first) + " and " + files[other].first +
                       " name the same file: " + otherPath;
            }
        }
    }
    return {};
}

bool Interrupted()
{
    return interrupted != 0;
}

int RunFit(const DataCommands& commands, bool terminal, std::ostream& out, std::ostream& err)
{
    std::optional<fitting::Model> resumed;
    fitting::ReadOptions read;
    fitting::FitOptions options = commands.options;
    options.useDouble = !commands.extended;
    if (!commands.resume.empty()) {
        resumed.emplace(LoadedModel(commands.resume, err));
        read = fitting::ReadOptionsFor(*resumed, Delimiter(commands), Decimal(commands), Header(commands));
    } else {
        read.delimiter = Delimiter(commands);
        read.decimal = Decimal(commands);
        read.header = Header(commands);
        options.target = commands.target;
        options.targetCount = std::max<std::size_t>(commands.targets, 1);
        options.targetChoice = commands.classes                            ? fitting::TargetChoice::Classes
                               : commands.numeric || commands.targets != 0 ? fitting::TargetChoice::Numbers
                                                                           : fitting::TargetChoice::Detect;
        options.ignore = commands.ignore;
        options.missing = commands.missing;
        for (const std::string& kind : commands.kinds) {
            const std::size_t equals = kind.rfind('=');
            const std::string name = kind.substr(equals + 1);
            options.kinds.emplace_back(kind.substr(0, equals), name == "number"     ? fitting::ColumnKind::Number
                                                               : name == "date"     ? fitting::ColumnKind::Date
                                                               : name == "category" ? fitting::ColumnKind::Category
                                                                                    : fitting::ColumnKind::Ignored);
        }
    }
    read.interrupted = Interrupted;
    tools::OutputFiles files(commands.model, commands.svg);
    std::optional<Curve> curve;
    if (files.Svg() != nullptr) {
        curve.emplace();
    }
    StopOnInterrupt();
    const fitting::Table table = fitting::ReadTable(commands.data, read);
    std::optional<tools::ProgressBar> bar;
    const std::int64_t total = commands.options.epochs;
    const std::int64_t first = resumed ? resumed->Reached() : 0;
    std::int64_t last = first;
    fitting::FitSummary summary;
    if (terminal) {
        bar.emplace(err, total, "epoch");
    }
    // The data's lines come with the first epoch, once the fit has found the data fit to train on.
    const fitting::EpochObserver observer = [&](const fitting::EpochReport& report) {
        if (last == first) {
            if (bar) {
                bar->Clear();
            }
            out << DataLine(table) << '\n';
            if (!table.renamed.empty()) {
                out << table.renamed << '\n';
            }
            if (!resumed) {
                out << summary.target << '\n';
                for (const std::string& note : summary.notes) {
                    out << note << '\n';
                }
            }
            if (summary.skipped != 0) {
                out << summary.skipped << (summary.skipped == 1 ? " row" : " rows") << " without a target left out\n";
            }
            if (!resumed) {
                SayColumns(summary.columns, out);
            }
            tools::Flush(out);
        }
        last = report.epoch;
        if (curve) {
            curve->Add(report);
        }
        if (bar) {
            std::string note;
            if (report.validationError == report.validationError) {
                note = "held-out error " + Figure("%.5f", report.validationError);
                if (report.validationAccuracy == report.validationAccuracy) {
                    note += " accuracy " + Figure("%.1f%%", 100.0 * report.validationAccuracy);
                }
            }
            bar->Update(report.epoch - first, note);
        } else if ((report.epoch - first) % kReportEvery == 0 || report.epoch - first == 1) {
            out << EpochLine(report) << '\n';
            tools::Flush(out);
        }
        return interrupted == 0;
    };
    fitting::Model model = resumed ? std::move(*resumed) : fitting::Fit(table, options, observer, &summary);
    if (!commands.resume.empty()) {
        fitting::Resume(model, table, commands.options.epochs, observer, &summary);
    }
    bar.reset();

    const std::int16_t hidden = std::visit([](const auto& net) { return net.NumHidden(); }, model.network);
    const std::string shape =
        std::to_string(model.InputCount()) + "-" + std::to_string(hidden) + "-" + std::to_string(model.OutputCount());
    out << "model " << shape << ", " << tools::VariantName(model.options.useDouble) << ", rate " << model.options.rate
        << ", trained " << last << " epochs, kept epoch " << model.trained << '\n';
    if (summary.heldOutAccuracy == summary.heldOutAccuracy) {
        out << "held-out accuracy " << Figure("%.1f%%", 100.0 * summary.heldOutAccuracy) << " (" << summary.heldOutRows
            << " rows) of the network kept\n";
    } else if (summary.heldOutR2 == summary.heldOutR2) {
        out << "held-out r2 " << Figure("%.4g", summary.heldOutR2) << " (" << summary.heldOutRows
            << " rows) of the network kept\n";
    }
    fitting::SaveModel(*files.Save(), model);
    if (curve) {
        curve->Write(*files.Svg(), "fit " + commands.data + ": " + shape + " network, rate " +
                                       Figure("%g", model.options.rate) + ", " +
                                       tools::VariantName(model.options.useDouble) + ", kept epoch " +
                                       std::to_string(model.trained));
    }
    // Every line the fit reports reaches the standard output before a file is replaced.
    out << "saved " << commands.model << '\n';
    if (commands.fingerprint) {
        out << tools::FingerprintLine(std::visit([](const auto& net) { return Fingerprint(net); }, model.network));
    }
    files.Replace(out);
    if (interrupted != 0) {
        err << "brelvik-trainer: interrupted after epoch " << last << ": saved the model of epoch " << model.trained
            << " in " << commands.model << '\n';
        return 130;
    }
    return 0;
}

}  // namespace brelvik::commands
