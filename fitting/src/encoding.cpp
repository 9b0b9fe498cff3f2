// A table's rows as a model takes them. Columns are matched to the model's
// once (MapColumns), then each row is encoded cell by cell in the model's
// column order; a cell the model cannot take is refused naming it, never
// passed on as a guess. Unseen counts what training never met, for a warning.

#include "brelvik/fitting/encoding.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "brelvik/fitting/dates.h"

namespace brelvik::fitting {

ColumnMap MapColumns(const Model& model, const Table& table)
{
    ColumnMap map;
    map.of.assign(model.columns.size(), ColumnMap::npos);
    auto isTarget = [](const ModelColumn& column) {
        return column.kind == ColumnKind::Class || column.kind == ColumnKind::Target;
    };
    if (model.named && table.header) {
        for (std::size_t m = 0; m < model.columns.size(); ++m) {
            for (std::size_t t = 0; t < table.columns.size(); ++t) {
                if (table.columns[t].name == model.columns[m].name) {
                    map.of[m] = t;
                    break;
                }
            }
            const ModelColumn& column = model.columns[m];
            if (map.of[m] == ColumnMap::npos && !isTarget(column) && column.kind != ColumnKind::Ignored) {
                throw DataError(table.source + ": no column '" + column.name + "', which the model takes as " +
                                KindName(column.kind) + " input");
            }
        }
        map.hasTargets = true;
        for (std::size_t m = 0; m < model.columns.size(); ++m) {
            map.hasTargets = map.hasTargets && (!isTarget(model.columns[m]) || map.of[m] != ColumnMap::npos);
        }
        return map;
    }
    // By position: all the model's columns, or all but its targets.
    std::size_t targets = 0;
    for (const ModelColumn& column : model.columns) {
        targets += isTarget(column);
    }
    if (table.columns.size() == model.columns.size()) {
        for (std::size_t m = 0; m < model.columns.size(); ++m) {
            map.of[m] = m;
        }
        map.hasTargets = true;
        return map;
    }
    if (table.columns.size() == model.columns.size() - targets) {
        for (std::size_t m = 0, t = 0; m < model.columns.size(); ++m) {
            if (!isTarget(model.columns[m])) {
                map.of[m] = t++;
            }
        }
        return map;
    }
    throw DataError(table.source + ": " + std::to_string(table.columns.size()) + " columns, where the model takes " +
                    std::to_string(model.columns.size()) + " (or " + std::to_string(model.columns.size() - targets) +
                    " without its target" + (targets > 1 ? "s)" : ")"));
}

ReadOptions ReadOptionsFor(const Model& model, char delimiter, char decimal, HeaderMode header)
{
    ReadOptions options;
    options.delimiter = delimiter != 0 ? delimiter : model.delimiter;
    options.decimal = decimal != 0 ? decimal : model.decimal;
    options.header = header;
    if (model.named) {
        options.expectedNames = model.Names();
    }
    return options;
}

double InReach(double scaled, const Table& table, std::size_t row, std::size_t column)
{
    if (!(std::fabs(scaled) <= kFarthest)) {
        throw DataError(table.Where(row, column) + ": " + Quoted(table.columns[column].Cell(row)) +
                        " is too far from the training values for the network: more than 1e9 times their "
                        "spread from their mean");
    }
    return scaled;
}

namespace {

// Each kind's inputs for `row`'s cell of `cells` (table column `at`), written
// from `inputs` on; returns the input after them. The missing-cell indicator,
// where the column has one, comes after the column's own inputs.

double* EncodeNumber(const ModelColumn& column, const Table& table, const Column& cells, std::size_t at,
                     std::size_t row, double* inputs, Unseen& unseen)
{
    // Text where training met numbers only (a level of a factor that the
    // training rows lacked) enters as a missing cell does, counted.
    if (cells.IsNumber(row)) {
        *inputs++ = InReach(column.scales[0].ToNetwork(cells.Number(row)), table, row, at);
    } else {
        *inputs++ = 0.0;
        unseen.missing += cells.IsMissing(row) && !column.indicator;
        unseen.texts += cells.IsText(row);
    }
    if (column.indicator) {
        *inputs++ = cells.IsNumber(row) ? 0.0 : 1.0;
    }
    return inputs;
}

double* EncodeDate(const ModelColumn& column, const Table& table, const Column& cells, std::size_t at, std::size_t row,
                   double* inputs, Unseen& unseen)
{
    // A missing date enters as the training mean of each feature: 0 after scaling.
    double days = 0.0;
    double features[3] = {0.0, 0.0, 0.0};
    if (cells.IsMissing(row)) {
        unseen.missing += !column.indicator;
    } else if (!ParseDate(cells.Cell(row), days, column.order)) {
        throw DataError(table.Where(row, at) + ": " + Quoted(cells.Cell(row)) + " " +
                        WhyNoDate(cells.Cell(row), column.order) + ", and the model takes this column as dates");
    } else {
        DateFeatures(days, column.origin, features);
        for (std::size_t f = 0; f < 3; ++f) {
            features[f] = InReach(column.scales[f].ToNetwork(features[f]), table, row, at);
        }
    }
    for (const double feature : features) {
        *inputs++ = feature;
    }
    if (column.indicator) {
        *inputs++ = cells.IsMissing(row) ? 1.0 : 0.0;
    }
    return inputs;
}

// The value of a category's or a class's cell: a missing cell written as a
// marker that training took as a value ("None") is that value.
std::string ValueOf(const Column& cells, std::size_t row, const std::vector<std::string>& values)
{
    if (cells.IsMissing(row) && !cells.Marker(row).empty() &&
        std::find(values.begin(), values.end(), cells.Marker(row)) != values.end()) {
        return cells.Marker(row);
    }
    return cells.Cell(row);
}

// One input per known value, 1 for the cell's; a value training never met
// gives all 0s.
double* EncodeCategory(const ModelColumn& column, const Column& cells, std::size_t row, double* inputs, Unseen& unseen)
{
    // A text cell, the commonest, is compared where it is kept, without a copy.
    std::string other;
    if (!cells.IsText(row)) {
        other = ValueOf(cells, row, column.values);
    }
    const std::string& value = cells.IsText(row) ? cells.Text(row) : other;
    bool found = false;
    for (const std::string& known : column.values) {
        const bool match = known == value;
        found = found || match;
        *inputs++ = match ? 1.0 : 0.0;
    }
    unseen.categories += !found;
    return inputs;
}

}  // namespace

void EncodeRow(const Model& model, const Table& table, const ColumnMap& map, std::size_t row, double* inputs,
               Unseen& unseen)
{
    for (std::size_t m = 0; m < model.columns.size(); ++m) {
        const ModelColumn& column = model.columns[m];
        if (column.Inputs() == 0) {
            continue;
        }
        const Column& cells = table.columns[map.of[m]];
        switch (column.kind) {
        case ColumnKind::Number:
            inputs = EncodeNumber(column, table, cells, map.of[m], row, inputs, unseen);
            break;
        case ColumnKind::Date:
            inputs = EncodeDate(column, table, cells, map.of[m], row, inputs, unseen);
            break;
        case ColumnKind::Category:
            inputs = EncodeCategory(column, cells, row, inputs, unseen);
            break;
        default:
            break;
        }
    }
}

namespace {

// Three significant digits, for a message, as printf's "%.3g" in the "C"
// locale whatever locale the program has set.
std::string Figure(double value)
{
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::general, 3).ptr);
}

}  // namespace

void PredictRow(Model& model, const Table& table, const ColumnMap& map, std::size_t row, std::vector<double>& inputs,
                Prediction& prediction, Unseen& unseen)
{
    inputs.resize(model.InputCount());
    EncodeRow(model, table, map, row, inputs.data(), unseen);
    try {
        Predict(model, inputs, prediction);
    } catch (const FloatOverflow&) {
        // The column whose input lies farthest out carried the sums past the network's range.
        std::size_t farthest = 0;
        double distance = -1.0;
        std::size_t input = 0;
        for (std::size_t m = 0; m < model.columns.size(); ++m) {
            for (std::size_t n = 0; n < model.columns[m].Inputs(); ++n, ++input) {
                if (std::fabs(inputs[input]) > distance) {
                    distance = std::fabs(inputs[input]);
                    farthest = m;
                }
            }
        }
        const std::size_t at = map.of[farthest];
        throw DataError(table.Where(row, at) + ": " + Quoted(table.columns[at].Cell(row)) +
                        " is too far from the training values for the network: its sums overflow the network's "
                        "arithmetic (" +
                        Figure(distance) + " times the spread from the mean)");
    }
}

TargetReader::TargetReader(const Model& model, const Table& table, const ColumnMap& map)
    : model_(model), table_(table), map_(map), classColumn_(model.ClassColumn()), targets_(model.TargetColumns())
{
    for (std::size_t k = 0; k < model.Classes().size(); ++k) {
        classIndex_.emplace(model.Classes()[k], k);
    }
}

std::optional<std::size_t> TargetReader::Read(std::size_t row) const
{
    if (model_.IsClassifier()) {
        const Column& cells = table_.columns[map_.of[classColumn_]];
        const std::string value = ValueOf(cells, row, model_.Classes());
        if (cells.IsMissing(row) && value.empty()) {
            return std::nullopt;
        }
        const auto found = classIndex_.find(value);
        if (found == classIndex_.end()) {
            throw DataError(table_.Where(row, map_.of[classColumn_]) + ": the model knows no class " +
                            Quoted(cells.Cell(row)));
        }
        return found->second;
    }
    bool present = true;
    for (const std::size_t target : targets_) {
        const Column& cells = table_.columns[map_.of[target]];
        if (cells.IsText(row)) {
            throw DataError(table_.Where(row, map_.of[target]) + ": " + Quoted(cells.Text(row)) + " is not a number");
        }
        present = present && cells.IsNumber(row);
    }
    return present ? std::optional<std::size_t>(0) : std::nullopt;
}

}  // namespace brelvik::fitting
