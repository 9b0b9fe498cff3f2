#include "data_commands.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ostream>
#include <system_error>

#include <CLI/CLI.hpp>

#include "brelvik/fitting/evaluation.h"
#include "brelvik/fitting/table.h"
#include "fit_command.h"

namespace brelvik::commands {
namespace {

void AddDataFormat(CLI::App& command, DataCommands& commands)
{
    command.add_option("--delimiter", commands.delimiter, "The character between cells (\"tab\" for a tab)")
        ->capture_default_str();
    auto* header = command.add_flag("--header", commands.header, "The first row holds the column names");
    auto* noHeader = command.add_flag("--no-header", commands.noHeader,
                                      "The first row is data (by default a header is detected: a first row with "
                                      "text above numbers)");
    header->excludes(noHeader);
}

std::string Shortest(double value)
{
    char text[32];
    return {text, std::to_chars(text, text + sizeof text, value).ptr};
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

std::string Percent(std::size_t part, std::size_t whole)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", 100.0 * double(part) / double(whole));
    return text;
}

fitting::Model Loaded(const DataCommands& commands, fitting::Table& table)
{
    fitting::Model model = fitting::LoadModel(commands.model);
    table = fitting::ReadTable(commands.data, fitting::ReadOptionsFor(model, Delimiter(commands), Header(commands)));
    fitting::CheckColumns(model, table);
    return model;
}

void RunEvaluate(const DataCommands& commands, std::ostream& out)
{
    fitting::Table table;
    fitting::Model model = Loaded(commands, table);
    const fitting::Evaluation evaluation = fitting::Evaluate(model, table);
    if (model.IsClassifier()) {
        out << "accuracy " << Percent(evaluation.correct, evaluation.rows) << " (" << evaluation.correct << " of "
            << evaluation.rows << " rows)\n";
    } else {
        out << "rows " << evaluation.rows << '\n';
        for (std::size_t k = 0; k < model.targets.size(); ++k) {
            out << "mae " << model.targets[k].name << ' ' << Shortest(evaluation.meanAbsoluteError[k]) << '\n';
        }
    }
    out << "mse " << Shortest(evaluation.meanSquaredError) << '\n';
    if (!model.IsClassifier()) {
        return;
    }
    // The confusion table: a row per actual class, a column per predicted one.
    std::size_t width = 6;
    for (const std::string& name : model.classes) {
        width = std::max(width, name.size());
    }
    auto padded = [width](const std::string& text) { return std::string(width - std::min(width, text.size()), ' ') + text; };
    out << "confusion (rows: the class in the data, columns: the class predicted)\n" << std::string(width, ' ');
    for (const std::string& name : model.classes) {
        out << ' ' << padded(name);
    }
    out << '\n';
    for (std::size_t actual = 0; actual < model.classes.size(); ++actual) {
        out << padded(model.classes[actual]);
        for (const std::size_t count : evaluation.confusion[actual]) {
            out << ' ' << padded(std::to_string(count));
        }
        out << '\n';
    }
}

void RunPredict(const DataCommands& commands, std::ostream& out)
{
    fitting::Table table;
    fitting::Model model = Loaded(commands, table);
    const char delimiter = Delimiter(commands);
    std::vector<std::string> names;
    if (model.IsClassifier()) {
        names.push_back(table.target == fitting::TargetKind::Class ? table.targetNames.front() : "class");
    } else {
        for (const fitting::Scale& target : model.targets) {
            names.push_back(target.name);
        }
    }
    if (commands.outputs) {
        for (std::size_t k = 0; k < model.OutputCount(); ++k) {
            names.push_back("output " + (model.IsClassifier() ? model.classes[k] : model.targets[k].name));
        }
    }
    std::string line;
    for (std::size_t n = 0; n < names.size(); ++n) {
        line += (n == 0 ? "" : std::string(1, delimiter)) + Cell(names[n], delimiter);
    }
    out << line << '\n';
    fitting::Prediction prediction;
    for (std::size_t row = 0; row < table.rows; ++row) {
        fitting::Predict(model, {table.InputRow(row), table.InputCount()}, prediction);
        line.clear();
        if (model.IsClassifier()) {
            line = Cell(model.classes[prediction.classIndex], delimiter);
        } else {
            for (std::size_t k = 0; k < prediction.values.size(); ++k) {
                line += (k == 0 ? "" : std::string(1, delimiter)) + Shortest(prediction.values[k]);
            }
        }
        if (commands.outputs) {
            for (const double output : prediction.outputs) {
                line += delimiter + Shortest(output);
            }
        }
        out << line << '\n';
    }
}

}  // namespace

char Delimiter(const DataCommands& commands)
{
    return commands.delimiter == "tab" ? '\t' : commands.delimiter.front();
}

fitting::HeaderMode Header(const DataCommands& commands)
{
    return commands.header ? fitting::HeaderMode::Present
                           : commands.noHeader ? fitting::HeaderMode::Absent : fitting::HeaderMode::Detect;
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
        "network's outputs (\"mse\") and a confusion table by class name; for numeric targets the\n"
        "mean absolute error of each target in the data's own units (\"mae NAME E\") and \"mse\".\n\n"
        "Example:\n  brelvik-trainer evaluate parcels.model examples/parcels.csv");

    commands.predict = app.add_subcommand("predict", "Writes the model's predictions as CSV to standard output");
    commands.predict->add_option("MODEL", commands.model, "The model (or a network saved by --save)")->required();
    commands.predict->add_option("DATA", commands.data,
                                 "The data: the model's input columns, with or without its target columns")
        ->required();
    commands.predict->add_flag("--outputs", commands.outputs, "Add the network's outputs, one column per unit");
    AddDataFormat(*commands.predict, commands);
    commands.predict->footer(
        "Writes a header row, then one row per data row: the predicted class (the unit with the\n"
        "largest output) or the numeric targets in the data's own units.\n\n"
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
    if (commands.delimiter.size() != 1 && commands.delimiter != "tab") {
        return "--delimiter: one character or \"tab\", not '" + commands.delimiter + "'";
    }
    if (const std::string delimiter(1, Delimiter(commands)); delimiter == "\"" || delimiter == "\n" || delimiter == "\r") {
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
            RunEvaluate(commands, out);
        } else {
            RunPredict(commands, out);
        }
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
