// brelvik-trainer fit in its phases: the options and the model resumed, the
// output files and Ctrl+C, reading, training with each epoch reported (the
// report's words are fitting/fit_report.h's), then saving.
#include "fit_command.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <ostream>
#include <utility>
#include <variant>

#include <strings.h>

#include "brelvik/fingerprint.h"
#include "brelvik/fitting/encoding.h"
#include "brelvik/fitting/fit.h"
#include "brelvik/fitting/fit_report.h"
#include "brelvik/fitting/model_file.h"
#include "brelvik/atomic_file.h"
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

// What a fit starts from: the model it resumes, if any, how the data is
// read, and the options of a new fit.
struct FitStart {
    std::optional<fitting::Model> resumed;
    fitting::ReadOptions read;
    fitting::FitOptions options;
};

fitting::ColumnKind KindNamed(const std::string& name)
{
    return name == "number"     ? fitting::ColumnKind::Number
           : name == "date"     ? fitting::ColumnKind::Date
           : name == "category" ? fitting::ColumnKind::Category
                                : fitting::ColumnKind::Ignored;
}

// The options asked for; a resumed model brings its own, and how its data
// was read (a model too old to carry a digest said on `err`). Throws for a
// model to resume that cannot be read.
FitStart Start(const DataCommands& commands, std::ostream& err)
{
    FitStart start;
    start.options = commands.options;
    start.options.useDouble = !commands.extended;
    if (!commands.resume.empty()) {
        start.resumed.emplace(LoadedModel(commands.resume, err));
        start.read = fitting::ReadOptionsFor(*start.resumed, Delimiter(commands), Decimal(commands), Header(commands));
    } else {
        start.read.delimiter = Delimiter(commands);
        start.read.decimal = Decimal(commands);
        start.read.header = Header(commands);
        fitting::FitOptions& options = start.options;
        options.target = commands.target;
        options.targetCount = std::max<std::size_t>(commands.targets, 1);
        options.targetChoice = commands.classes                            ? fitting::TargetChoice::Classes
                               : commands.numeric || commands.targets != 0 ? fitting::TargetChoice::Numbers
                                                                           : fitting::TargetChoice::Detect;
        options.ignore = commands.ignore;
        options.missing = commands.missing;
        for (const std::string& kind : commands.kinds) {
            const std::size_t equals = kind.rfind('=');
            options.kinds.emplace_back(kind.substr(0, equals), KindNamed(kind.substr(equals + 1)));
        }
    }
    start.read.interrupted = Interrupted;
    return start;
}

// Reports a fit's epochs as they end: with the first, the lines about the
// data (once the fit has found it fit to train on); then the progress bar on
// a terminal, else a line every kReportEvery epochs; and the learning curve
// when one is plotted. Stops the fit after an epoch that SIGINT interrupted.
class EpochReporter {
public:
    EpochReporter(const fitting::Table& table, const fitting::FitSummary& summary, const FitStart& start,
                  std::int64_t epochs, bool terminal, bool plotted, std::ostream& out, std::ostream& err)
        : table_(table),
          summary_(summary),
          resumed_(start.resumed.has_value()),
          first_(resumed_ ? start.resumed->Reached() : 0),
          last_(first_),
          out_(out)
    {
        if (plotted) {
            curve_.emplace();
        }
        if (terminal) {
            bar_.emplace(err, epochs, "epoch");
        }
    }

    bool operator()(const fitting::EpochReport& report)
    {
        if (last_ == first_) {
            SayData();
        }
        last_ = report.epoch;
        if (curve_) {
            curve_->Add(report);
        }
        if (bar_) {
            bar_->Update(report.epoch - first_, fitting::HeldOutNote(report));
        } else if ((report.epoch - first_) % kReportEvery == 0 || report.epoch - first_ == 1) {
            out_ << fitting::EpochLine(report) << '\n';
            tools::Flush(out_);
        }
        return interrupted == 0;
    }

    // The last epoch trained.
    std::int64_t Last() const { return last_; }
    const std::optional<Curve>& LearningCurve() const { return curve_; }
    // Blanks the progress bar for the lines after the training.
    void EndBar() { bar_.reset(); }

private:
    void SayData()
    {
        if (bar_) {
            bar_->Clear();
        }
        out_ << fitting::DataLine(table_) << '\n';
        if (!table_.renamed.empty()) {
            out_ << table_.renamed << '\n';
        }
        if (!resumed_) {
            out_ << summary_.target << '\n';
            for (const std::string& note : summary_.notes) {
                out_ << note << '\n';
            }
        }
        if (summary_.skipped != 0) {
            out_ << fitting::SkippedLine(summary_.skipped) << '\n';
        }
        if (!resumed_) {
            for (const std::string& line : fitting::ColumnTable(summary_.columns)) {
                out_ << line << '\n';
            }
        }
        tools::Flush(out_);
    }

    const fitting::Table& table_;
    const fitting::FitSummary& summary_;
    const bool resumed_;
    const std::int64_t first_;  // the epoch the fit starts after
    std::int64_t last_;
    std::ostream& out_;
    std::optional<Curve> curve_;
    std::optional<tools::ProgressBar> bar_;
};

// The fit or the resumed one's further epochs, each reported.
fitting::Model Train(FitStart& start, const fitting::Table& table, std::int64_t epochs,
                     const fitting::EpochObserver& observer, fitting::FitSummary& summary)
{
    if (!start.resumed) {
        return fitting::Fit(table, start.options, observer, &summary);
    }
    fitting::Model model = std::move(*start.resumed);
    fitting::Resume(model, table, epochs, observer, &summary);
    return model;
}

// The plot's title: "fit data.csv: 17-34-3 network, rate 0.5, TBrelvikDouble
// (double intermediates), kept epoch 37".
std::string CurveTitle(const std::string& data, const fitting::Model& model)
{
    char rate[32];
    std::snprintf(rate, sizeof rate, "%g", model.options.rate);
    return "fit " + data + ": " + fitting::ModelShape(model) + " network, rate " + rate + ", " +
           tools::VariantName(model.options.useDouble) + ", kept epoch " + std::to_string(model.trained);
}

// Writes the model and the plot, reports them, then replaces the files: every
// line the fit reports reaches the standard output before a file is replaced.
void Save(const DataCommands& commands, const fitting::Model& model, const std::optional<Curve>& curve,
          tools::OutputFiles& files, std::ostream& out)
{
    fitting::SaveModel(*files.Save(), model);
    if (curve) {
        curve->Write(*files.Svg(), CurveTitle(commands.data, model));
    }
    out << "saved " << commands.model << '\n';
    if (commands.fingerprint) {
        out << tools::FingerprintLine(std::visit([](const auto& net) { return Fingerprint(net); }, model.network));
    }
    files.Replace(out);
}

}  // namespace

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
    if (commands.svgGiven && commands.svg.empty()) {
        return "--svg: the file name is empty";
    }
    if (commands.resumeGiven && commands.resume.empty()) {
        return "--resume: the file name is empty";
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
    FitStart start = Start(commands, err);
    tools::OutputFiles files(commands.model, commands.svg);
    StopOnInterrupt();
    const fitting::Table table = fitting::ReadTable(commands.data, start.read);
    fitting::FitSummary summary;
    EpochReporter reporter(table, summary, start, commands.options.epochs, terminal, files.Svg() != nullptr, out, err);
    const fitting::Model model = Train(
        start, table, commands.options.epochs, [&](const auto& report) { return reporter(report); }, summary);
    reporter.EndBar();

    out << fitting::ModelLine(model, tools::VariantName(model.options.useDouble), reporter.Last()) << '\n';
    if (const std::string heldOut = fitting::HeldOutLine(summary); !heldOut.empty()) {
        out << heldOut << '\n';
    }
    Save(commands, model, reporter.LearningCurve(), files, out);
    if (interrupted != 0) {
        err << "brelvik-trainer: interrupted after epoch " << reporter.Last() << ": saved the model of epoch "
            << model.trained << " in " << commands.model << '\n';
        return 130;
    }
    return 0;
}

}  // namespace brelvik::commands
