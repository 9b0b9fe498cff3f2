// brelvik-trainer's command line with CLI11: the replay's options, the
// subcommands and their options, the help's layout, the nearest option or
// subcommand for a mistyped one, and the checks of what CLI11 cannot check.
#include "trainer_command_line.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "brelvik/atomic_file.h"
#include "brelvik/brelvik.h"
#include "brelvik/fitting/edit_distance.h"
#include "brelvik/version.h"
#include "experiment_ranges.h"
#include "fit_command.h"
#include "number_options.h"
#include "output_files.h"

namespace brelvik::tools {
namespace {

// Exit status for every usage problem: a line CLI11 rejects, and a failed check after parsing.
// Help and version return 0, and a clean parse returns no status.
constexpr int kUsageError = 2;

// A whole number of steps, 1 .. 2^31 - 1 (hours of training, far past the
// point where the run settles).
const CLI::Validator kStepCount = WholeNumber(1, std::numeric_limits<std::int32_t>::max());

// The subcommands, once added.
struct Subcommands {
    // Set by AddDataCommands. NoteChosen dereferences all three without a check, while Chosen
    // skips null entries.
    CLI::App* fit = nullptr;
    CLI::App* evaluate = nullptr;
    CLI::App* predict = nullptr;
};

// Why the output files given cannot be written as asked; empty if they can.
std::string OutputFileProblem(const CLI::App& app, const TrainerOptions& options)
{
    // Only an option that was given counts. `--svg ""` is refused, while an absent --svg leaves
    // the path empty and means no plot.
    for (const auto& [option, path] : {std::pair{"--svg", &options.svgPath}, std::pair{"--save", &options.savePath}}) {
        if (app.count(option) > 0 && path->empty()) {
            return std::string(option) + ": the file name is empty";
        }
    }
    // SameFile is asked only when both names are set. Two names that it takes for one file are
    // refused, since both outputs would go there.
    if (!options.svgPath.empty() && !options.savePath.empty() && SameFile(options.svgPath, options.savePath)) {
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
        // Text from '=' on is dropped, so '--step=5' is compared as '--step'.
        const std::string word = std::string(argv[n]).substr(0, std::string(argv[n]).find('='));
        // Only words that start with two dashes and have at least one more character are
        // considered. '-s', '--' and positional words such as file names are skipped.
        if (word.size() < 3 || word.compare(0, 2, "--") != 0) {
            continue;
        }
        std::string best;
        // Starting at 3 keeps only names at a distance of two or less. Only a strictly smaller
        // distance replaces the best, so on a tie the option listed first wins.
        std::size_t bestDistance = 3;
        bool known = false;
        for (const CLI::Option* option : command.get_options()) {
            for (const std::string& name : option->get_lnames()) {
                // A word that names an option exactly gets no suggestion, even if another name is
                // near it. The search then moves on to the next word.
                known = known || "--" + name == word;
                // Names are compared with their '--' prefix, matching how `word` was taken from
                // argv.
                if (const std::size_t distance = fitting::EditDistance(word, "--" + name); distance < bestDistance) {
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
    // Only argv[1] is examined, and a leading '-' marks it as an option. So 'brelvik-trainer
    // --steps 5 fitt' gets no subcommand suggestion.
    if (argc < 2 || argv[1][0] == '-') {
        return {};
    }
    const std::string word = argv[1];
    // An empty filter lists every subcommand. The first one within two edits, in the order added
    // (fit, evaluate, predict), is named.
    for (const CLI::App* command : app.get_subcommands({})) {
        if (fitting::EditDistance(word, command->get_name()) <= 2) {
            return "unknown subcommand '" + word + "'; did you mean '" + command->get_name() + "'?";
        }
    }
    return {};
}

// A usage error: its one line, and where the help is.
int UsageError(const CLI::App& command, const std::string& problem, std::ostream& err)
{
    // The help hint names the subcommand when the error belongs to one, as in "Try
    // 'brelvik-trainer fit --help'". The top-level app has no parent, so it gets the bare program
    // name.
    err << "brelvik-trainer: " << OneLine(problem) << "\nTry '"
        << (command.get_parent() != nullptr ? "brelvik-trainer " + command.get_name() : "brelvik-trainer")
        << " --help'\n";
    return kUsageError;
}

// A help formatter that shows each option's value as a word and its default,
// without the parser's internals (types, ranges, exclusions).
class PlainFormatter : public CLI::Formatter {
public:
    // Builds the text that follows an option's names in the help. Flags (type size 0) and
    // positionals get nothing. Others get a value word, then their default if one is stored, then
    // a required mark.
    std::string make_option_opts(const CLI::Option* option) const override
    {
        if (option->get_positional() || option->get_type_size() == 0) {
            return {};
        }
        std::string type = option->get_type_name();
        // Everything from the first ':' on is cut from the type name. CLI11's INT and UINT then
        // become N and FLOAT becomes X, while a name set by type_name, such as FILE or COLUMN,
        // passes through unchanged.
        type = type.substr(0, type.find(':'));
        type = type == "INT" || type == "UINT" ? "N" : type == "FLOAT" ? "X" : type;
        std::string text = " " + type;
        // Only options with a stored default, such as those using capture_default_str, show one.
        // For example, an INT option whose default is 500000 reads " N (default 500000)".
        if (!option->get_default_str().empty()) {
            text += " (default " + option->get_default_str() + ")";
        }
        if (option->get_required()) {
            text += " (required)";
        }
        return text;
    }
};

// How a data file is read: the options that fit, evaluate and predict share.
void AddDataFormat(CLI::App& command, commands::DataCommands& commands)
{
    // Called once for each subcommand, each call storing into the same DataCommands fields. This
    // is sound because at most one subcommand is parsed in a run.
    command
        .add_option("--delimiter", commands.delimiter,
                    "The character between cells (\"tab\" for a tab; default: the one of comma, semicolon "
                    "and tab that splits the first lines alike, or the model's)")
        ->type_name("CHAR");
    command
        .add_option("--decimal", commands.decimal,
                    "The decimal mark, . or , (default: a comma or a point with semicolons, else a point)")
        ->type_name("CHAR");
    auto* header = command.add_flag("--header", commands.header, "The first row holds the column names");
    auto* noHeader = command.add_flag("--no-header", commands.noHeader,
                                      "The first row is data (by default a header is detected: a first row with "
                                      "text above numbers, or the numbers 0..n-1 or 1..n)");
    // Giving both --header and --no-header is a parse error raised by CLI11 itself.
    header->excludes(noHeader);
}

// The options that say which columns are the target and what the others
// are; --resume excludes them, as the model holds them.
std::vector<CLI::Option*> AddColumnOptions(CLI::App* fit, commands::DataCommands& commands)
{
    // --target names one column and --targets counts trailing columns, and the two exclude each
    // other. --classes excludes both --numeric and --targets, so several targets can never be
    // taken as classes.
    auto* target = fit->add_option("--target", commands.target,
                                   "The target column, by name (in any case) or number from 1 (default: the last "
                                   "column)")
                       ->type_name("COLUMN");
    auto* targets = fit->add_option("--targets", commands.targets, "Numeric targets: the last K columns")
                        ->type_name("K")
                        ->transform(WholeNumber(1, MaxLayerSize));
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
    // Returned so that AddFitCommand can make --resume exclude every one of them.
    return {target, targets, classes, numeric, ignore, kind, missing};
}

// The network's and the training's options, all but --epochs fixed by the
// model when resuming.
std::vector<CLI::Option*> AddTrainingOptions(CLI::App* fit, commands::DataCommands& commands)
{
    // These options bind straight to the FitOptions inside `commands`. The values held there
    // before parsing are what capture_default_str shows as defaults.
    fitting::FitOptions& options = commands.options;
    auto* hidden = fit->add_option("--hidden", options.hidden,
                                   "Hidden units (default: twice the larger of inputs and outputs, 8 to 64)")
                       ->transform(WholeNumber(1, MaxLayerSize));
    // aboveLow is true here, so 0 is refused while any positive finite double passes, for example
    // 0.0001.
    auto* rate = fit->add_option("--rate", options.rate,
                                 "Learning rate (default: 0.5 up to 64 inputs, 0.5 x 64 / inputs for more)")
                     ->transform(DecimalNumber(0.0, std::numeric_limits<double>::max(), true, "a number above 0"));
    // --epochs is the one training option left out of the returned list. It stays usable with
    // --resume, where it counts the epochs to add.
    fit->add_option("--epochs", options.epochs, "The most epochs to train (with --resume: the epochs to add)")
        ->transform(WholeNumber(1, 1'000'000'000))
        ->capture_default_str();
    auto* seed = fit->add_option("--seed", options.seed,
                                 "State of the random source that draws the held-out rows, the weights and "
                                 "each epoch's order of rows")
                     ->transform(WholeNumber(0, std::numeric_limits<std::uint32_t>::max()))
                     ->capture_default_str();
    // Both ends are accepted: 0 and 0.5 pass, while 0.51 and -0.1 are refused.
    auto* validation = fit->add_option("--validation", options.validation,
                                       "Fraction of each class's rows held out to stop training when their "
                                       "error no longer falls (0: none, train every epoch)")
                           ->transform(DecimalNumber(0.0, 0.5, false, "a number from 0 to 0.5"))
                           ->capture_default_str();
    auto* patience = fit->add_option("--patience", options.patience,
                                     "Stop this many epochs after the held-out error last fell by more than "
                                     "--tolerance")
                         ->transform(WholeNumber(1, 1'000'000'000))
                         ->capture_default_str();
    // std::nextafter(1.0, 0.0) is the largest double below 1. With an inclusive range, 0.999
    // passes and 1 is refused.
    auto* tolerance = fit->add_option("--tolerance", options.tolerance,
                                      "The least fall of the held-out error (mean squared, per output), as a "
                                      "fraction of the training targets' variance, that counts as progress for "
                                      "--patience")
                          ->transform(DecimalNumber(0.0, std::nextafter(1.0, 0.0), false, "a number from 0 to below 1"))
                          ->capture_default_str();
    // The variant flag is returned with the others, so --resume excludes it as well.
    auto* variant = fit->add_flag("--extended", commands.extended,
                                  "Train TBrelvik (long double intermediates) instead of the default "
                                  "TBrelvikDouble, which is faster and the same model bit for bit on every "
                                  "platform");
    // The order is unused by the caller: each option only gains an exclusion against --resume.
    return {hidden, rate, seed, validation, patience, tolerance, variant};
}

CLI::App* AddFitCommand(CLI::App& app, commands::DataCommands& commands)
{
    CLI::App* fit = app.add_subcommand("fit", "Trains a network on a data file and saves it as a model");
    // DATA is positional and --save is required, so a fit without either is a parse error from
    // CLI11.
    fit->add_option("DATA", commands.data, "CSV (a header row is detected) or FANN's training data")->required();
    fit->add_option("--save", commands.model, "Write the model to FILE (replaced only once written in full)")
        ->type_name("FILE")
        ->required();
    // The column options go into `fixed` first, then the training options. --resume excludes every
    // one, so 'fit d.csv --save m --resume old --hidden 8' is a usage error.
    std::vector<CLI::Option*> fixed = AddColumnOptions(fit, commands);
    for (CLI::Option* option : AddTrainingOptions(fit, commands)) {
        fixed.push_back(option);
    }
    auto* resume =
        fit->add_option("--resume", commands.resume, "Go on training the model in FILE (its options and columns hold)")
            ->type_name("FILE");
    for (CLI::Option* option : fixed) {
        resume->excludes(option);
    }
    // --svg and --fingerprint are not in `fixed`, so they stay allowed with --resume.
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
        "a target are left out; a numeric target's bulk is kept apart from far tails in the outputs.\n"
        "All of it is saved in the model. Training keeps the network of the\n"
        "lowest held-out error, and stops when that error has not fallen by more than --tolerance\n"
        "for --patience epochs. Ctrl+C stops after the current epoch and saves the model as trained\n"
        "so far (exit status 130); a second Ctrl+C ends at once and leaves the files as they were.\n\n"
        "Example:\n  brelvik-trainer fit examples/harvest.csv --save harvest.model");
    return fit;
}
// Adds fit, evaluate and predict to `app`, storing into `commands`.
Subcommands AddDataCommands(CLI::App& app, commands::DataCommands& commands)
{
    Subcommands added;
    added.fit = AddFitCommand(app, commands);
    // The format options are added after the fit's own options and stored in the same fields as
    // the other subcommands'.
    AddDataFormat(*added.fit, commands);

    added.evaluate = app.add_subcommand("evaluate", "Measures how a model does on data whose targets are known");
    // MODEL binds to commands.model, the same field as fit's --save, so the model path of
    // whichever command ran is found in one place.
    added.evaluate->add_option("MODEL", commands.model, "The model (or a network saved by --save)")->required();
    added.evaluate->add_option("DATA", commands.data, "The data, with the columns the model was fitted on")->required();
    AddDataFormat(*added.evaluate, commands);
    added.evaluate->footer(
        "Prints, for a classifier, \"accuracy NN.N% (C of N rows)\", the mean squared error of the\n"
        "network's outputs (\"mse\") and a confusion table by class name; for a numeric target\n"
        "\"r2 R\" (the coefficient of determination), \"rmse E\" and \"mae E\" in the data's own\n"
        "units, \"rows N\" and \"mse\". Rows without a target are left out and counted on standard\n"
        "error. The file is read as the training file was (delimiter, decimal mark), its columns\n"
        "matched by name, or by position when either has no header.\n\n"
        "Example:\n  brelvik-trainer evaluate parcels.model examples/parcels.csv");

    added.predict = app.add_subcommand("predict", "Writes the model's predictions as CSV to standard output");
    added.predict->add_option("MODEL", commands.model, "The model (or a network saved by --save)")->required();
    added.predict
        ->add_option("DATA", commands.data, "The data: the model's input columns, with or without its target columns")
        ->required();
    added.predict->add_flag("--outputs", commands.outputs, "Add the network's outputs, one column per unit");
    added.predict->add_flag("--probabilities", commands.probabilities,
                            "Add each class's probability, one column per class (calibrated on the fit's held-out "
                            "rows)");
    AddDataFormat(*added.predict, commands);
    added.predict->footer(
        "Writes a header row, then one row per data row: the predicted class (the unit with the\n"
        "largest output) or the numeric targets in the data's own units. Every row gets a\n"
        "prediction: missing cells enter as the training mean (or their own category), and\n"
        "categories never met in training as all zeros, counted on standard error. A row that\n"
        "cannot be predicted (a cell that is no number, a value too far from the training values)\n"
        "is an error naming its line and column, and then nothing is written.\n\n"
        "Example:\n  brelvik-trainer predict parcels.model examples/parcels-new.csv --outputs > predicted.csv");
    return added;
}

// The subcommand parsed, or nullptr when none was (the replay).
const CLI::App* Chosen(const Subcommands& added)
{
    // Null entries are skipped. At most one subcommand can be parsed, as ParseCommandLine's
    // require_subcommand(0, 1) allows.
    for (const CLI::App* command : {added.fit, added.evaluate, added.predict}) {
        if (command != nullptr && command->parsed()) {
            return command;
        }
    }
    return nullptr;
}

// The parsed subcommand into `commands`, with what the checks need to know
// that the values alone do not say.
void NoteChosen(const Subcommands& added, commands::DataCommands& commands)
{
    using commands::Subcommand;
    // Every pointer is read without a null check, so AddDataCommands must have set all three.
    commands.command = added.fit->parsed()        ? Subcommand::Fit
                       : added.evaluate->parsed() ? Subcommand::Evaluate
                       : added.predict->parsed()  ? Subcommand::Predict
                                                  : Subcommand::None;
    // The counts record whether --svg and --resume were given at all. The values cannot tell that
    // when an empty name was given.
    commands.svgGiven = added.fit->count("--svg") > 0;
    commands.resumeGiven = added.fit->count("--resume") > 0;
}

// The replay's help and options.
void AddReplayOptions(CLI::App& app, TrainerOptions& options)
{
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
        "  brelvik-trainer --rate 0.5 --hidden 20 --random-state 7 --steps 3000 --every 3000\n"
        "  brelvik-trainer fit examples/parcels.csv --save parcels.model");
    // The plain formatter replaces CLI11's own for the top-level app's help.
    app.formatter(std::make_shared<PlainFormatter>());
    // --version prints this text through CLI::CallForVersion, which ParseCommandLine catches and
    // writes to `out` with status 0.
    app.set_version_flag("--version", "brelvik-trainer " BRELVIK_VERSION, "Print the version and exit");
    // --steps and --every both take 1 to 2^31 - 1. An --every larger than --steps still reports
    // once, because Run also scores at the final step.
    app.add_option("--steps", options.steps, "Training steps to run")->transform(kStepCount)->capture_default_str();
    app.add_option("--every", options.every, "Steps between two progress lines")
        ->transform(kStepCount)
        ->capture_default_str();
    // The replay's --svg and --save get no separate 'given' flag. OutputFileProblem reads the
    // app's own counts instead.
    app.add_option("--svg", options.svgPath, "Write the learning curve as an SVG plot to FILE")->type_name("FILE");
    app.add_option("--save", options.savePath,
                   "Write the trained network to FILE as text (brelvik::LoadNetwork reads it)")
        ->type_name("FILE");
    app.add_flag("--double", options.useDouble, "Train the network with double intermediates");
    app.add_flag("--fingerprint", options.fingerprint,
                 "End with a hash of every value of the trained network, to compare builds and machines");
    // The inside view's experiments, in the ranges it offers: its Copy command's settings replayed here.
    app.add_option("--rate", options.settings.learningRate, "Learning rate, as the window's inside view sets it")
        ->transform(DecimalNumber(counting::kLeastLearningRate, counting::kMostLearningRate, false,
                                  "a number from 0.001 to 10"))
        ->capture_default_str();
    // WholeNumber takes std::uint64_t bounds, hence the casts of the inside view's limits.
    app.add_option("--hidden", options.settings.hidden, "Hidden units, as the window's inside view sets them")
        ->transform(WholeNumber(std::uint64_t(counting::kLeastHidden), std::uint64_t(counting::kMostHidden)))
        ->capture_default_str();
    // The upper bound passes through the same WholeNumber check, so digits only: '010' is ten and
    // '0x10' is refused.
    app.add_option("--random-state", options.settings.randomState,
                   "State the random source starts from (it draws the weights and the patterns), as the window's "
                   "inside view sets it")
        ->transform(WholeNumber(0, counting::kMostRandomState))
        ->capture_default_str();
}

}  // namespace

std::optional<int> ParseCommandLine(int argc, char** argv, CommandLine& line, std::ostream& out, std::ostream& err)
{
    // The second argument is the program's name shown in the help.
    CLI::App app{
        "Trains a three-layer network on your own table and uses it:\n"
        "  brelvik-trainer fit DATA --save MODEL     train on a CSV or FANN file as it is\n"
        "  brelvik-trainer evaluate MODEL DATA       how well it does on rows with known targets\n"
        "  brelvik-trainer predict MODEL DATA        its predictions, as CSV on standard output\n"
        "(brelvik-trainer fit --help for each). Without a subcommand, replays the demonstration\n"
        "window's training run (10-10-11 network, rate 0.2, the same weights and patterns as every\n"
        "run of the window; --rate, --hidden and --random-state replay an experiment of its inside\n"
        "view) and reports after every interval how many of the 1024 input patterns the network\n"
        "counts correctly.",
        "brelvik-trainer"};
    // Replay options go on the top-level app and data options on the subcommands. The same names
    // --svg, --save, --hidden, --rate and --fingerprint therefore bind to different fields before
    // and after a subcommand word.
    AddReplayOptions(app, line.replay);
    const Subcommands added = AddDataCommands(app, line.data);
    // Zero subcommands means the replay, and at most one subcommand is accepted.
    app.require_subcommand(0, 1);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // Help goes to `out` with status 0. main's Flushed then checks that it was written.
        out << app.help();
        return 0;
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << '\n';
        return 0;
    } catch (const CLI::ParseError& error) {
        // After a failed parse, the subcommand CLI11 has marked parsed, if any, decides which
        // options are searched. It also decides which help the message points to.
        const CLI::App* chosen = Chosen(added);
        const CLI::App& command = chosen != nullptr ? *chosen : app;
        std::string suggestion = Suggestion(command, argc, argv);
        // A subcommand guess is tried only at the top level, and only when no option was
        // suggested.
        if (suggestion.empty() && chosen == nullptr) {
            suggestion = SubcommandSuggestion(app, argc, argv);
        }
        // A suggestion takes the place of CLI11's own message.
        return UsageError(command, suggestion.empty() ? error.what() : suggestion, err);
    }
    // A clean parse is checked further. NoteChosen must run first, since UsageProblem reads the
    // command and the given flags it sets. Then a subcommand's values go to commands::UsageProblem
    // and the replay's to OutputFileProblem.
    const CLI::App* chosen = Chosen(added);
    NoteChosen(added, line.data);
    const std::string problem =
        chosen != nullptr ? commands::UsageProblem(line.data) : OutputFileProblem(app, line.replay);
    if (!problem.empty()) {
        return UsageError(chosen != nullptr ? *chosen : app, problem, err);
    }
    // No status tells main to run what `line` now holds.
    return std::nullopt;
}

}  // namespace brelvik::tools
