// brelvik-trainer evaluate and predict, the checks of the data subcommands'
// options, and running the one chosen with its errors as one-line messages.
#include "data_commands.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ostream>
#include <system_error>

#include "brelvik/fitting/evaluation.h"
#include "brelvik/fitting/table.h"
#include "brelvik/number_text.h"
#include "fit_command.h"

namespace brelvik::commands {
namespace {

// A CSV cell: quoted when it holds the delimiter, a quote or a line break.
std::string Cell(const std::string& text, char delimiter)
{
    // The delimiter joins the quote and both line breaks in the set of characters that force
    // quoting. With ';' as the delimiter, a;b becomes "a;b", and a cell holding none of these
    // characters is returned unchanged.
    if (text.find_first_of(std::string{delimiter, '"', '\n', '\r'}) == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        // Each quote inside the cell is doubled, so say"hi is written as "say""hi".
        quoted += c == '"' ? "\"\"" : std::string(1, c);
    }
    return quoted + "\"";
}

// A number for a CSV cell, with the file's decimal mark.
std::string Number(double value, char decimal)
{
    std::string text = NumberText(value);
    // Only a ',' mark changes the text, so 0.5 becomes 0,5; any other mark keeps NumberText's '.'.
    if (decimal == ',') {
        std::replace(text.begin(), text.end(), '.', ',');
    }
    return text;
}

// A figure of evaluate: four significant digits.
std::string Figure(double value)
{
    char text[32];
    // %.4g keeps four significant digits, so 0.123456 prints as 0.1235 and 1234567 as 1.235e+06.
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

std::string Percent(std::size_t part, std::size_t whole)
{
    char text[32];
    // One decimal place: 3 correct of 8 rows gives 37.5%.
    std::snprintf(text, sizeof text, "%.1f%%", 100.0 * double(part) / double(whole));
    return text;
}

fitting::Model Loaded(const DataCommands& commands, fitting::Table& table, std::ostream& err)
{
    // The model is loaded first because ReadOptionsFor combines its reading settings with the
    // delimiter, decimal mark and header asked for, each of which is '\0' or Detect when not
    // given. The table is returned through the reference parameter.
    fitting::Model model = LoadedModel(commands.model, err);
    table = fitting::ReadTable(
        commands.data, fitting::ReadOptionsFor(model, Delimiter(commands), Decimal(commands), Header(commands)));
    if (!table.renamed.empty()) {
        err << "brelvik-trainer: " << table.source << ": " << table.renamed << '\n';
    }
    return model;
}

// The lines about what the rows held that training had not, on `err`.
void SayUnseen(const fitting::Unseen& unseen, const std::string& source, std::ostream& err)
{
    // Each kind of unseen cell gets its own line, in the singular for a count of one, and no line
    // for a count of zero.
    if (unseen.categories != 0) {
        err << "brelvik-trainer: " << source << ": " << unseen.categories
            << (unseen.categories == 1
                    ? " cell holds a category the model never met in training; it entered as all zeros\n"
                    : " cells hold a category the model never met in training; they entered as all zeros\n");
    }
    if (unseen.texts != 0) {
        err << "brelvik-trainer: " << source << ": " << unseen.texts
            << (unseen.texts == 1
                    ? " cell holds text in a column the model takes as numbers; it entered as missing\n"
                    : " cells hold text in columns the model takes as numbers; they entered as missing\n");
    }
    if (unseen.missing != 0) {
        err << "brelvik-trainer: " << source << ": " << unseen.missing
            << (unseen.missing == 1
                    ? " missing cell in a column that had none in training; it entered as the training mean\n"
                    : " missing cells in columns that had none in training; they entered as the training mean\n");
    }
}

void RunEvaluate(const DataCommands& commands, std::ostream& out, std::ostream& err)
{
    fitting::Table table;
    fitting::Model model = Loaded(commands, table, err);
    const fitting::Evaluation evaluation = fitting::Evaluate(model, table);
    if (evaluation.skipped != 0) {
        err << "brelvik-trainer: " << table.source << ": " << evaluation.skipped
            << (evaluation.skipped == 1 ? " row" : " rows") << " without a target left out\n";
    }
    SayUnseen(evaluation.unseen, table.source, err);
    // A classifier reports one accuracy; a numeric model reports r2, rmse and mae for each target.
    if (model.IsClassifier()) {
        out << "accuracy " << Percent(evaluation.correct, evaluation.rows) << " (" << evaluation.correct << " of "
            << evaluation.rows << " rows)\n";
    } else {
        const std::vector<std::size_t> targets = model.TargetColumns();
        // With one target the column name is dropped, giving lines like "r2 0.8123"; with several
        // targets they read "r2 price 0.8123".
        const bool one = targets.size() == 1;
        // The three figures are reached through pointers to evaluation's vectors, each indexed by
        // the target's position k.
        for (const auto& [name, figures] :
             {std::pair{"r2", &evaluation.r2}, std::pair{"rmse", &evaluation.rootMeanSquaredError},
              std::pair{"mae", &evaluation.meanAbsoluteError}}) {
            for (std::size_t k = 0; k < targets.size(); ++k) {
                out << name << ' ' << (one ? "" : model.columns[targets[k]].name + " ") << Figure((*figures)[k])
                    << '\n';
            }
        }
        out << "rows " << evaluation.rows << '\n';
    }
    // The mse line is written for both kinds of model, in NumberText's form rather than Figure's
    // four digits.
    out << "mse " << NumberText(evaluation.meanSquaredError) << '\n';
    if (!model.IsClassifier()) {
        return;
    }
    // The confusion table: a row per actual class, a column per predicted one.
    const std::vector<std::string>& classes = model.Classes();
    // The width is at least 6 and grows to the longest class name, so the headers, the blank
    // corner and every count line up. Classes "cat" and "horse" keep 6; "elephant" widens it to 8.
    std::size_t width = 6;
    for (const std::string& name : classes) {
        width = std::max(width, name.size());
    }
    auto padded = [width](const std::string& text) {
        // std::min yields zero padding for text wider than width, so the unsigned subtraction
        // cannot wrap.
        return std::string(width - std::min(width, text.size()), ' ') + text;
    };
    out << "confusion (rows: the class in the data, columns: the class predicted)\n" << std::string(width, ' ');
    for (const std::string& name : classes) {
        out << ' ' << padded(name);
    }
    out << '\n';
    for (std::size_t actual = 0; actual < classes.size(); ++actual) {
        out << padded(classes[actual]);
        // Counts are printed in the order the confusion row holds them, under headers written in
        // Classes() order.
        for (const std::size_t count : evaluation.confusion[actual]) {
            out << ' ' << padded(std::to_string(count));
        }
        out << '\n';
    }
}

void RunPredict(const DataCommands& commands, std::ostream& out, std::ostream& err)
{
    fitting::Table table;
    fitting::Model model = Loaded(commands, table, err);
    const fitting::ColumnMap map = fitting::MapColumns(model, table);
    // A FANN-format table is answered with commas; any other table keeps the delimiter it was read
    // with.
    const char delimiter = table.fann ? ',' : table.delimiter;
    std::vector<std::string> names;
    if (model.IsClassifier()) {
        // An unnamed model's class column is headed "class".
        names.push_back(model.named ? model.columns[model.ClassColumn()].name : "class");
    } else {
        for (const std::size_t target : model.TargetColumns()) {
            names.push_back(model.columns[target].name);
        }
    }
    // This check runs before any row is predicted, so the DataError it throws leaves out empty.
    if (commands.probabilities && !model.IsClassifier()) {
        throw fitting::DataError(commands.model +
                                 ": --probabilities needs a model of classes; this one predicts numbers");
    }
    if (commands.probabilities) {
        for (const std::string& name : model.Classes()) {
            names.push_back("probability " + name);
        }
    }
    if (commands.outputs) {
        // These are the network's raw outputs, named by class for a classifier and by target
        // column otherwise.
        for (std::size_t k = 0; k < model.OutputCount(); ++k) {
            names.push_back("output " +
                            (model.IsClassifier() ? model.Classes()[k] : model.columns[model.TargetColumns()[k]].name));
        }
    }
    // Every row is predicted before anything is written, so that an error writes nothing.
    std::string text;
    std::string line;
    // The header line is built with Cell, so a column name holding the delimiter is quoted.
    for (std::size_t n = 0; n < names.size(); ++n) {
        if (n != 0) {
            line += delimiter;
        }
        line += Cell(names[n], delimiter);
    }
    text += line + '\n';
    fitting::Prediction prediction;
    fitting::Unseen unseen;
    std::vector<double> inputs(model.InputCount());
    std::vector<double> probabilities;
    for (std::size_t row = 0; row < table.rows; ++row) {
        // inputs, prediction and unseen are reused across rows; unseen adds up over every row and
        // is reported once, after the loop.
        fitting::PredictRow(model, table, map, row, inputs, prediction, unseen);
        line.clear();
        if (model.IsClassifier()) {
            line = Cell(model.Classes()[prediction.classIndex], delimiter);
        } else {
            for (std::size_t k = 0; k < prediction.values.size(); ++k) {
                if (k != 0) {
                    line += delimiter;
                }
                line += Number(prediction.values[k], table.decimal);
            }
        }
        if (commands.probabilities) {
            // probabilities is sized to match the outputs before Probabilities fills it.
            probabilities.resize(prediction.outputs.size());
            fitting::Probabilities(model, prediction.outputs, probabilities);
            for (const double probability : probabilities) {
                // Each extra column is prefixed with the delimiter because the line already holds
                // the class or the values.
                line += delimiter + Number(probability, table.decimal);
            }
        }
        if (commands.outputs) {
            for (const double output : prediction.outputs) {
                line += delimiter + Number(output, table.decimal);
            }
        }
        text += line + '\n';
    }
    // Notes about unseen cells go to err before any predicted text reaches out.
    SayUnseen(unseen, table.source, err);
    out << text;
}

}  // namespace

std::string UsageProblem(const DataCommands& commands)
{
    // fit's model name is --save, which FitUsageProblem checks; evaluate and predict need a model
    // to read.
    if (commands.command != Subcommand::Fit && commands.model.empty()) {
        return "MODEL: the file name is empty";
    }
    if (commands.data.empty()) {
        return "DATA: the file name is empty";
    }
    if (!commands.decimal.empty() && commands.decimal != "." && commands.decimal != ",") {
        return "--decimal: '.' or ',', not '" + commands.decimal + "'";
    }
    // A tab is spelled "tab"; any other delimiter must be exactly one character.
    if (!commands.delimiter.empty() && commands.delimiter.size() != 1 && commands.delimiter != "tab") {
        return "--delimiter: one character or \"tab\", not '" + commands.delimiter + "'";
    }
    // Delimiter turns "tab" into '\t'. The check needs a delimiter to have been given, since an
    // empty one yields '\0'.
    if (const std::string delimiter(1, Delimiter(commands));
        !commands.delimiter.empty() && (delimiter == "\"" || delimiter == "\n" || delimiter == "\r")) {
        return "--delimiter: a quote or a line break cannot separate cells";
    }
    // fit adds its own checks; the other subcommands are done at this point.
    return commands.command == Subcommand::Fit ? FitUsageProblem(commands) : std::string{};
}

int RunDataCommand(const DataCommands& commands, bool terminal, std::ostream& out, std::ostream& err)
{
    try {
        if (commands.command == Subcommand::Fit) {
            // RunFit's status is passed straight through, including 130 after saving an
            // interrupted fit.
            return RunFit(commands, terminal, out, err);
        }
        if (commands.command == Subcommand::Evaluate) {
            RunEvaluate(commands, out, err);
        } else {
            RunPredict(commands, out, err);
        }
    } catch (const fitting::Interrupted& error) {
        err << "brelvik-trainer: " << error.what() << "; nothing written\n";
        // 130 is the status 128 plus SIGINT's number 2. Evaluate and predict write out only after
        // every row is done, so an interruption leaves out empty.
        return 130;
    } catch (const fitting::DataError& error) {
        err << "brelvik-trainer: " << error.what() << '\n';
        return 1;
    } catch (const std::system_error& error) {
        // A file that cannot be opened or written ends here with status 1, like bad data.
        err << "brelvik-trainer: " << error.what() << '\n';
        return 1;
    } catch (const Error& error) {
        // The network's own errors: a rate so large that training overflows.
        err << "brelvik-trainer: the network failed: " << error.what() << " (" << error.Detail() << ")\n";
        return 1;
    }
    // Reached only by evaluate and predict once their output is written.
    return 0;
}

}  // namespace brelvik::commands
