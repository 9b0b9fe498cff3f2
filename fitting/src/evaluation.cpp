#include "brelvik/fitting/evaluation.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace brelvik::fitting {
namespace {

// The file's column numbers from 1 of the table's inputs, in order.
std::vector<std::size_t> InputColumns(const Table& table)
{
    std::vector<std::size_t> columns;
    for (std::size_t column = 1; columns.size() < table.InputCount(); ++column) {
        if (std::find(table.targetColumns.begin(), table.targetColumns.end(), column) == table.targetColumns.end()) {
            columns.push_back(column);
        }
    }
    return columns;
}

void CheckName(const Table& table, std::size_t column, const std::string& found, const std::string& expected,
               const char* what)
{
    if (found != expected) {
        throw DataError(table.source + " column " + std::to_string(column) + ": '" + found + "', where the model's " +
                        what + " is '" + expected + "'");
    }
}

}  // namespace

ReadOptions ReadOptionsFor(const Model& model, char delimiter, HeaderMode header)
{
    ReadOptions options;
    options.delimiter = delimiter;
    options.header = header;
    options.modelInputs = model.inputs.size();
    if (model.IsClassifier()) {
        options.target = TargetKind::Class;
        options.classColumn = std::to_string(model.classColumn);
    } else {
        options.target = TargetKind::Numbers;
        options.targetCount = model.targets.size();
    }
    return options;
}

void CheckColumns(const Model& model, const Table& table)
{
    const std::size_t targets = table.target == TargetKind::None ? 0 : model.OutputCount();
    if (table.InputCount() != model.inputs.size() || table.targetNames.size() != (model.IsClassifier() && targets ? 1 : targets) ||
        (table.target == TargetKind::Class) != (model.IsClassifier() && targets != 0)) {
        throw DataError(table.source + ": " + std::to_string(table.InputCount() + table.targetNames.size()) +
                        " columns, where the model takes " + std::to_string(model.inputs.size()) + " inputs" +
                        (model.IsClassifier() ? " and a class column (or none)"
                                              : " and " + std::to_string(model.targets.size()) + " targets (or none)"));
    }
    if (model.IsClassifier() && targets != 0 && table.targetColumns.front() != model.classColumn) {
        throw DataError(table.source + ": the class is in column " + std::to_string(table.targetColumns.front()) +
                        ", the model's was in column " + std::to_string(model.classColumn));
    }
    if (!table.header || !model.named) {
        return;
    }
    const std::vector<std::size_t> columns = InputColumns(table);
    for (std::size_t i = 0; i < model.inputs.size(); ++i) {
        CheckName(table, columns[i], table.inputNames[i], model.inputs[i].name, "input");
    }
    for (std::size_t k = 0; k < model.targets.size() && targets != 0; ++k) {
        CheckName(table, table.targetColumns[k], table.targetNames[k], model.targets[k].name, "target");
    }
}

std::vector<std::size_t> ClassIndexes(const Model& model, const Table& table)
{
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t k = 0; k < model.classes.size(); ++k) {
        index.emplace(model.classes[k], k);
    }
    std::vector<std::size_t> indexes;
    indexes.reserve(table.rows);
    for (std::size_t row = 0; row < table.labels.size(); ++row) {
        const auto found = index.find(table.labels[row]);
        if (found == index.end()) {
            throw DataError(table.LabelWhere(row) + ": the model knows no class '" + table.labels[row] + "'");
        }
        indexes.push_back(found->second);
    }
    return indexes;
}

Evaluation Evaluate(Model& model, const Table& table)
{
    CheckColumns(model, table);
    if (table.target == TargetKind::None) {
        throw DataError(table.source + ": no target column to evaluate against");
    }
    const std::vector<std::size_t> labels = ClassIndexes(model, table);
    Evaluation evaluation;
    evaluation.rows = table.rows;
    const std::size_t outputs = model.OutputCount();
    if (model.IsClassifier()) {
        evaluation.confusion.assign(outputs, std::vector<std::size_t>(outputs, 0));
    }
    evaluation.meanAbsoluteError.assign(model.targets.size(), 0.0);
    Prediction prediction;
    double squares = 0.0;
    for (std::size_t row = 0; row < table.rows; ++row) {
        Predict(model, {table.InputRow(row), table.InputCount()}, prediction);
        for (std::size_t k = 0; k < outputs; ++k) {
            const double target = model.IsClassifier() ? double(labels[row] == k)
                                                       : model.targets[k].ToNetwork(table.TargetRow(row)[k]);
            squares += (prediction.outputs[k] - target) * (prediction.outputs[k] - target);
        }
        if (model.IsClassifier()) {
            ++evaluation.confusion[labels[row]][prediction.classIndex];
            evaluation.correct += prediction.classIndex == labels[row];
        }
        for (std::size_t k = 0; k < model.targets.size(); ++k) {
            evaluation.meanAbsoluteError[k] += std::fabs(prediction.values[k] - table.TargetRow(row)[k]);
        }
    }
    for (double& error : evaluation.meanAbsoluteError) {
        error /= double(table.rows);
    }
    evaluation.meanSquaredError = squares / double(table.rows * outputs);
    return evaluation;
}

}  // namespace brelvik::fitting
