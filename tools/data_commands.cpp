#include "data_commands.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ostream>
#include <system_error>

#include <CLI/CLI.hpp>

#include "brelvik/fitting/evaluation.h"
#include "brelvik/fitting/model_file.h"
#include "brelvik/fitting/table.h"
#include "brelvik/number_text.h"
#include "fit_command.h"

namespace brelvik::commands {
namespace {

void AddDataFormat(CLI::App& command, DataCommands& commands)
{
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
    header->excludes(noHeader);
}

// A CSV cell: quoted when it holds the delimiter, a quote or a line break.
std::string Cell(const std::string& text, char delimiter)
{
    if (text.find_first_of(std::string{delimiter, '"', '\n', '\r'}) == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c == '"' ? "\"\"" : std::string(1, c);
    }
    return quoted + "\"";
}

// A number for a CSV cell, with the file's decimal mark.
std::string Number(double value, char decimal)
{
    std::string text = NumberText(value);
    if (decimal == ',') {
        std::replace(text.begin(), text.end(), '.', ',');
    }
    return text;
}

// A figure of evaluate: four significant digits.
std::string Figure(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

std::string Percent(std::size_t part, std::size_t whole)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", 100.0 * double(part) / double(whole));
    return text;
}

fitting::Model Loaded(const DataCommands& commands, fitting::Table& table, std::ostream& err)
{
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
    if (model.IsClassifier()) {
        out << "accuracy " << Percent(evaluation.correct, evaluation.rows) << " (" << evaluation.correct << " of "
            << evaluation.rows << " rows)\n";
    } else {
        const std::vector<std::size_t> targets = model.TargetColumns();
        const bool one = targets.size() == 1;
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
    out << "mse " << NumberText(evaluation.meanSquaredError) << '\n';
    if (!model.IsClassifier()) {
        return;
    }
    // The confusion table: a row per actual class, a column per predicted one.
    const std::vector<std::string>& classes = model.Classes();
    std::size_t width = 6;
    for (const std::string& name : classes) {
        width = std::max(width, name.size());
    }
    auto padded = [width](const std::string& text) {
        return std::string(width - std::min(width, text.size()), ' ') + text;
    };
    out << "confusion (rows: the class in the data, columns: the class predicted)\n" << std::string(width, ' ');
    for (const std::string& name : classes) {
        out << ' ' << padded(name);
    }
    out << '\n';
    for (std::size_t actual = 0; actual < classes.size(); ++actual) {
        out << padded(classes[actual]);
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
    const char delimiter = table.fann ? ',' : table.delimiter;
    std::vector<std::string> names;
    if (model.IsClassifier()) {
        names.push_back(model.named ? model.columns[model.ClassColumn()].name : "class");
    } else {
        for (const std::size_t target : model.TargetColumns()) {
            names.push_back(model.columns[target].name);
        }
    }
    if (commands.outputs) {
        for (std::size_t k = 0; k < model.OutputCount(); ++k) {
            names.push_back("output " +
                            (model.IsClassifier() ? model.Classes()[k] : model.columns[model.TargetColumns()[k]].name));
        }
    }
    // Every row is predicted before anything is written, so that an error writes nothing.
    std::string text;
    std::string line;
    for (std::size_t n = 0; n < names.size(); ++n) {
        line += (n == 0 ? "" : std::string(1, delimiter)) + Cell(names[n], delimiter);
    }
    text += line + '\n';
    fitting::Prediction prediction;
    fitting::Unseen unseen;
    std::vector<double> inputs(model.InputCount());
    for (std::size_t row = 0; row < table.rows; ++row) {
        fitting::PredictRow(model, table, map, row, inputs, prediction, unseen);
        line.clear();
        if (model.IsClassifier()) {
            line = Cell(model.Classes()[prediction.classIndex], delimiter);
        } else {
            for (std::size_t k = 0; k < prediction.values.size(); ++k) {
                line += (k == 0 ? "" : std::string(1, delimiter)) + Number(prediction.values[k], table.decimal);
            }
        }
        if (commands.outputs) {
            for (const double output : prediction.outputs) {
                line += delimiter + Number(output, table.decimal);
            }
        }
        text += line + '\n';
    }
    SayUnseen(unseen, table.source, err);
    out << text;
}

class PlainFormatter : public CLI::Formatter {
public:
    std::string make_option_opts(const CLI::Option* option) const override
    {
        if (option->get_positional() || option->get_type_size() == 0) {
            return {};
        }
        std::string type = option->get_type_name();
        type = type.substr(0, type.find(':'));
        type = type == "INT" || type == "UINT" ? "N" : type == "FLOAT" ? "X" : type;
        std::string text = " " + type;
        if (!option->get_default_str().empty()) {
            text += " (default " + option->get_default_str() + ")";
        }
        if (option->get_required()) {
            text += " (required)";
        }
        return text;
    }
};

}  // namespace

fitting::Model LoadedModel(const std::string& path, std::ostream& err)
{
    fitting::Model model = fitting::LoadModel(path);
    if (model.undigested) {
        err << "brelvik-trainer: " << path
            << ": written before model files carried a digest, so it is read without the check that it is as "
               "written\n";
    }
    return model;
}

std::shared_ptr<CLI::Formatter> PlainHelp()
{
    return std::make_shared<PlainFormatter>();
}

char Delimiter(const DataCommands& commands)
{
    return commands.delimiter.empty() ? '\0' : commands.delimiter == "tab" ? '\t' : commands.delimiter.front();
}

char Decimal(const DataCommands& commands)
{
    return commands.decimal.empty() ? '\0' : commands.decimal.front();
}

fitting::HeaderMode Header(const DataCommands& commands)
{
    return commands.header     ? fitting::HeaderMode::Present
           : commands.noHeader ? fitting::HeaderMode::Absent
                               : fitting::HeaderMode::Detect;
}

void AddDataCommands(CLI::App& app, DataCommands& commands)
{
    commands.fit = AddFitCommand(app, commands);
    AddDataFormat(*commands.fit, commands);

    commands.evaluate = app.add_subcommand("evaluate", "Measures how a model does on data whose targets are known");
    commands.evaluate->add_option("MODEL", commands.model, "The model (or a network saved by --save)")->required();
    commands.evaluate->add_option("DATA", commands.data, "The data, with the columns the model was fitted on")
        ->required();
    AddDataFormat(*commands.evaluate, commands);
    commands.evaluate->footer(
        "Prints, for a classifier, \"accuracy NN.N% (C of N rows)\", the mean squared error of the\n"
        "network's outputs (\"mse\") and a confusion table by class name; for a numeric target\n"
        "\"r2 R\" (the coefficient of determination), \"rmse E\" and \"mae E\" in the data's own\n"
        "units, \"rows N\" and \"mse\". Rows without a target are left out and counted on standard\n"
        "error. The file is read as the training file was (delimiter, decimal mark), its columns\n"
        "matched by name, or by position when either has no header.\n\n"
        "Example:\n  brelvik-trainer evaluate parcels.model examples/parcels.csv");

    commands.predict = app.add_subcommand("predict", "Writes the model's predictions as CSV to standard output");
    commands.predict->add_option("MODEL", commands.model, "The model (or a network saved by --save)")->required();
    commands.predict
        ->add_option("DATA", commands.data, "The data: the model's input columns, with or without its target columns")
        ->required();
    commands.predict->add_flag("--outputs", commands.outputs, "Add the network's outputs, one column per unit");
    AddDataFormat(*commands.predict, commands);
    commands.predict->footer(
        "Writes a header row, then one row per data row: the predicted class (the unit with the\n"
        "largest output) or the numeric targets in the data's own units. Every row gets a\n"
        "prediction: missing cells enter as the training mean (or their own category), and\n"
        "categories never met in training as all zeros, counted on standard error. A row that\n"
        "cannot be predicted (a cell that is no number, a value too far from the training values)\n"
        "is an error naming its line and column, and then nothing is written.\n\n"
        "Example:\n  brelvik-trainer predict parcels.model examples/parcels-new.csv --outputs > predicted.csv");
}

const CLI::App* ChosenCommand(const DataCommands& commands)
{
    for (const CLI::App* command : {commands.fit, commands.evaluate, commands.predict}) {
        if (command != nullptr && command->parsed()) {
            return command;
        }
    }
    return nullptr;
}

std::string UsageProblem(const DataCommands& commands)
{
    if (!commands.fit->parsed() && commands.model.empty()) {
        return "MODEL: the file name is empty";
    }
    if (commands.data.empty()) {
        return "DATA: the file name is empty";
    }
    if (!commands.decimal.empty() && commands.decimal != "." && commands.decimal != ",") {
        return "--decimal: '.' or ',', not '" + commands.decimal + "'";
    }
    if (!commands.delimiter.empty() && commands.delimiter.size() != 1 && commands.delimiter != "tab") {
        return "--delimiter: one character or \"tab\", not '" + commands.delimiter + "'";
    }
    if (const std::string delimiter(1, Delimiter(commands));
        !commands.delimiter.empty() && (delimiter == "\"" || delimiter == "\n" || delimiter == "\r")) {
        return "--delimiter: a quote or a line break cannot separate cells";
    }
    return commands.fit->parsed() ? FitUsageProblem(commands) : std::string{};
}

int RunDataCommand(const DataCommands& commands, bool terminal, std::ostream& out, std::ostream& err)
{
    try {
        if (commands.fit->parsed()) {
            return RunFit(commands, terminal, out, err);
        }
        if (commands.evaluate->parsed()) {
            RunEvaluate(commands, out, err);
        } else {
            RunPredict(commands, out, err);
        }
    } catch (const fitting::Interrupted& error) {
        err << "brelvik-trainer: " << error.what() << "; nothing written\n";
        return 130;
    } catch (const fitting::DataError& error) {
        err << "brelvik-trainer: " << error.what() << '\n';
        return 1;
    } catch (const std::system_error& error) {
        err << "brelvik-trainer: " << error.what() << '\n';
        return 1;
    } catch (const Error& error) {
        // The network's own errors: a rate so large that training overflows.
        err << "brelvik-trainer: the network failed: " << error.what() << " (" << error.Detail() << ")\n";
        return 1;
    }
    return 0;
}

}  // namespace brelvik::commands
