#include "brelvik/fitting/fit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <span>

#include "brelvik/fitting/edit_distance.h"
#include "brelvik/fitting/evaluation.h"

namespace brelvik::fitting {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A table as the network sees it: scaled inputs and the outputs to learn.
// A class target's outputs (1 for the row's class, 0 for the others) are made
// when they are needed, not stored: a row of a few cells would take many
// times its size in them.
struct Prepared {
    std::size_t inputs = 0;
    std::size_t outputs = 0;
    std::vector<double> x;           // rows x inputs
    std::vector<double> y;           // rows x outputs, for numeric targets
    std::vector<std::size_t> label;  // class index of each row; empty for numeric targets
    std::vector<std::size_t> training;
    std::vector<std::size_t> validation;

    // `row`'s value to learn for output k.
    double Wanted(std::size_t row, std::size_t k) const noexcept
    {
        return label.empty() ? y[row * outputs + k] : k == label[row] ? 1.0 : 0.0;
    }
    // `row`'s values to learn, made in `scratch` for classes.
    std::span<const double> Wanted(std::size_t row, std::vector<double>& scratch) const
    {
        if (label.empty()) {
            return std::span(y).subspan(row * outputs, outputs);
        }
        scratch.assign(outputs, 0.0);
        scratch[label[row]] = 1.0;
        return scratch;
    }
};

// Puts `rows` in an order drawn from `source` (Fisher and Yates).
void Shuffle(std::vector<std::size_t>& rows, RandomSource& source)
{
    for (std::size_t i = rows.size(); i > 1; --i) {
        const auto j = std::size_t(source.Next() * double(i));
        std::swap(rows[i - 1], rows[j]);
    }
}

// Holds out `fraction` of the rows, of each class's rows for classes, drawn
// from `source`; the rest, in file order, are the training rows.
void Split(Prepared& data, std::size_t rows, double fraction, RandomSource& source)
{
    std::vector<std::vector<std::size_t>> groups(data.label.empty() ? 1 : data.outputs);
    for (std::size_t row = 0; row < rows; ++row) {
        groups[data.label.empty() ? 0 : data.label[row]].push_back(row);
    }
    std::vector<bool> held(rows, false);
    for (std::vector<std::size_t>& group : groups) {
        Shuffle(group, source);
        const auto count = std::size_t(std::floor(double(group.size()) * fraction + 0.5));
        for (std::size_t i = 0; i < count && i + 1 < group.size(); ++i) {
            held[group[i]] = true;
        }
    }
    for (std::size_t row = 0; row < rows; ++row) {
        (held[row] ? data.validation : data.training).push_back(row);
    }
}

// Whether the network's largest output is `row`'s class (never, for numeric
// targets).
template <typename Intermediate>
bool RightClass(const TBrelvikOf<Intermediate>& net, const Prepared& data, std::size_t row)
{
    if (data.label.empty()) {
        return false;
    }
    const auto outputs = net.Outputs();
    return std::size_t(std::max_element(outputs.begin(), outputs.end()) - outputs.begin()) == data.label[row];
}

// Runs `row` through the network and adds its squared error to `error` and,
// when its largest output is its class, one to `correct`.
template <typename Intermediate>
void Forward(TBrelvikOf<Intermediate>& net, const Prepared& data, std::size_t row, double& error, std::size_t& correct)
{
    net.SetInputs(std::span(data.x).subspan(row * data.inputs, data.inputs));
    net.Propagate();
    const auto outputs = net.Outputs();
    double rowError = 0.0;
    for (std::size_t k = 0; k < data.outputs; ++k) {
        const double difference = outputs[k] - data.Wanted(row, k);
        rowError += difference * difference;
    }
    error += rowError;
    correct += RightClass(net, data, row);
}

template <typename Intermediate>
void Train(TBrelvikOf<Intermediate>& net, Model& model, const Prepared& data, std::int64_t epochs,
           const EpochObserver& observer)
{
    // A resumed fit goes on from its last epoch where the model holds it,
    // else from the network kept; either way the kept network stays the best
    // until one beats its held-out error.
    using Net = TBrelvikOf<Intermediate>;
    std::optional<Net> best;
    double bestError = std::numeric_limits<double>::infinity();
    std::int64_t bestEpoch = 0;
    std::uint32_t bestState = 0;
    if (model.trained > 0 && !data.validation.empty()) {
        std::size_t correct = 0;
        double error = 0.0;
        for (const std::size_t row : data.validation) {
            Forward(net, data, row, error, correct);
        }
        bestError = error / double(data.validation.size() * data.outputs);
        best = net;
        bestEpoch = model.trained;
        bestState = model.randomState;
    }
    RandomSource source(model.last ? model.lastState : model.randomState);
    if (model.last) {
        net = std::get<Net>(*model.last);
    }
    std::int64_t epoch = model.Reached();
    // The last epoch that made progress: whose held-out error fell below the
    // lowest before it by more than the tolerance. A fit that had stopped
    // (or whose last epoch's network is not at hand) counts its patience
    // afresh.
    const std::int64_t patience = model.options.patience;
    std::int64_t progressEpoch =
        (model.last || model.sinceBest == 0) && model.sinceProgress < patience ? epoch - model.sinceProgress : epoch;
    const std::int64_t last = epoch + epochs;
    auto rate = [&](double error, std::size_t correct, std::size_t rows, double& meanError, double& accuracy) {
        meanError = rows == 0 ? kNaN : error / double(rows * data.outputs);
        accuracy = rows == 0 || data.label.empty() ? kNaN : double(correct) / double(rows);
    };
    std::vector<std::size_t> order;
    std::vector<double> wanted;
    while (epoch < last) {
        ++epoch;
        order = data.training;
        Shuffle(order, source);
        double error = 0.0;
        std::size_t correct = 0;
        for (const std::size_t row : order) {
            error += net.Train(std::span(data.x).subspan(row * data.inputs, data.inputs), data.Wanted(row, wanted));
            correct += RightClass(net, data, row);
        }
        EpochReport report;
        report.epoch = epoch;
        rate(error, correct, order.size(), report.trainingError, report.trainingAccuracy);
        error = 0.0;
        correct = 0;
        for (const std::size_t row : data.validation) {
            Forward(net, data, row, error, correct);
        }
        rate(error, correct, data.validation.size(), report.validationError, report.validationAccuracy);
        if (!data.validation.empty() && report.validationError < bestError) {
            if (report.validationError < bestError - model.options.tolerance) {
                progressEpoch = epoch;
            }
            report.best = true;
            bestError = report.validationError;
            best = net;
            bestEpoch = epoch;
            bestState = source.State();
        }
        const bool goOn = !observer || observer(report);
        if (!goOn || (!data.validation.empty() && epoch - progressEpoch >= patience)) {
            break;
        }
    }
    model.last.reset();
    model.sinceBest = 0;
    model.sinceProgress = 0;
    if (best) {
        model.sinceBest = epoch - bestEpoch;
        model.sinceProgress = epoch - progressEpoch;
        if (model.sinceBest > 0 && model.sinceProgress < patience) {
            model.last = net;
            model.lastState = source.State();
        }
        net = std::move(*best);
        model.trained = bestEpoch;
        model.randomState = bestState;
    } else {
        model.trained = epoch;
        model.randomState = source.State();
    }
}

void Run(Model& model, const Prepared& data, std::int64_t epochs, const EpochObserver& observer)
{
    std::visit([&](auto& net) { Train(net, model, data, epochs, observer); }, model.network);
}

// The held-out accuracy or r2 of the network as it is now.
void HeldOutFigures(Model& model, const Prepared& data, FitSummary& summary)
{
    summary.trainingRows = data.training.size();
    summary.heldOutRows = data.validation.size();
    summary.heldOutAccuracy = kNaN;
    summary.heldOutR2 = kNaN;
    if (data.validation.empty()) {
        return;
    }
    std::size_t correct = 0;
    std::vector<double> mean(data.outputs, 0.0);
    for (const std::size_t row : data.validation) {
        for (std::size_t k = 0; k < data.outputs; ++k) {
            mean[k] += data.Wanted(row, k) / double(data.validation.size());
        }
    }
    double residual = 0.0;
    double total = 0.0;
    std::visit(
        [&](auto& net) {
            for (const std::size_t row : data.validation) {
                double ignored = 0.0;
                Forward(net, data, row, ignored, correct);
                const auto outputs = net.Outputs();
                for (std::size_t k = 0; k < data.outputs; ++k) {
                    const double y = data.Wanted(row, k);
                    residual += (outputs[k] - y) * (outputs[k] - y);
                    total += (y - mean[k]) * (y - mean[k]);
                }
            }
        },
        model.network);
    if (data.label.empty()) {
        summary.heldOutR2 = total > 0.0 ? 1.0 - residual / total : kNaN;
    } else {
        summary.heldOutAccuracy = double(correct) / double(data.validation.size());
    }
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

std::string ColumnName(const Table& table, std::size_t column)
{
    const std::string number = std::to_string(column + 1);
    return table.columns[column].name == number ? "column " + number
                                                : "column " + number + " (" + table.columns[column].name + ")";
}

// The class names of a column's cells: numbers in their shortest form, so
// that "1" and "1.0" are one class; ordered by value when all are numbers.
std::vector<std::string> ClassNames(const Column& column, const std::vector<std::size_t>& rows)
{
    std::map<std::string, double> seen;
    bool numbers = true;
    for (const std::size_t row : rows) {
        if (seen.emplace(column.Cell(row), column.Number(row)).second) {
            numbers = numbers && column.IsNumber(row);
        }
    }
    std::vector<std::pair<std::string, double>> classes(seen.begin(), seen.end());
    if (numbers) {
        std::stable_sort(classes.begin(), classes.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    }
    std::vector<std::string> names;
    for (const auto& entry : classes) {
        names.push_back(entry.first);
    }
    return names;
}

bool IdName(const std::string& name)
{
    const std::string lower = Lower(name);
    for (const char* id : {"", "id", "index", "unnamed: 0", "rownames", "row", "#", "no"}) {
        if (lower == id) {
            return true;
        }
    }
    return lower.ends_with("_id") || lower.ends_with(" id") || (name.size() > 2 && name.ends_with("Id"));
}

// Decides an input column's kind from the training rows (`rows`, in file
// order) and sets what it needs: scales, values, the missing input.
void DecideInput(const Table& table, std::size_t index, const std::vector<std::size_t>& rows,
                 const std::optional<ColumnKind>& told, ModelColumn& column)
{
    const Column& cells = table.columns[index];
    std::size_t numbers = 0;
    std::size_t texts = 0;
    std::size_t missing = 0;
    bool dates = true;
    double days = 0.0;
    std::map<std::string, std::size_t> distinct;
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const std::size_t row = rows[n];
        if (cells.IsMissing(row)) {
            ++missing;
            continue;
        }
        if (cells.IsText(row)) {
            ++texts;
            dates = dates && ParseDate(cells.Text(row), days);
        } else {
            ++numbers;
        }
        if (distinct.size() <= kMostCategories || cells.IsText(row)) {
            distinct.emplace(cells.Cell(row), 0);
        }
    }
    const std::size_t present = numbers + texts;
    // A column of numbers with a few text cells, over all rows: typos to mend.
    if (!told && cells.HasText()) {
        std::size_t allNumbers = 0;
        std::size_t allTexts = 0;
        std::size_t typo = table.rows;
        for (std::size_t row = 0; row < table.rows; ++row) {
            allNumbers += cells.IsNumber(row);
            if (cells.IsText(row)) {
                ++allTexts;
                typo = std::min(typo, row);
            }
        }
        if (allNumbers > 0 && allTexts * 10 < allNumbers + allTexts) {
            throw DataError(table.Where(typo, index) + ": " + Quoted(cells.Text(typo)) + " is not a number, where " +
                            std::to_string(allNumbers) + " of the column's " + std::to_string(allNumbers + allTexts) +
                            " cells are; mend the cell, mark it missing (NA), or use --kind '" + cells.name +
                            "=category'");
        }
    }
    ColumnKind kind = ColumnKind::Number;
    if (told) {
        kind = *told;
        column.reason = "as told";
    } else if (present == 0) {
        kind = ColumnKind::Ignored;
        column.reason = "no values in the training rows";
    } else if (texts == 0) {
        bool counts = IdName(cells.name) && table.header;
        for (std::size_t row = 0; counts && row < table.rows; ++row) {
            counts = cells.IsNumber(row) && std::floor(cells.Number(row)) == cells.Number(row) &&
                     (row == 0 || !cells.IsNumber(row - 1) || cells.Number(row) > cells.Number(row - 1));
        }
        kind = counts ? ColumnKind::Ignored : ColumnKind::Number;
        column.reason = counts ? "an id: whole numbers that rise down the rows, headed like an id" : "";
    } else if (numbers == 0 && dates) {
        kind = ColumnKind::Date;
        column.reason = "ISO 8601 dates";
    } else if (distinct.size() > kMostCategories || distinct.size() * 2 > present) {
        kind = ColumnKind::Ignored;
        column.reason = std::to_string(distinct.size()) + " different values in " + std::to_string(present) +
                        " rows: a name or an id";
    } else {
        kind = ColumnKind::Category;
        column.reason = std::to_string(distinct.size()) + (distinct.size() == 1 ? " value" : " values");
    }
    column.kind = kind;

    // What the kind needs from the training rows.
    if (kind == ColumnKind::Category) {
        std::map<std::string, bool> values;
        for (const std::size_t row : rows) {
            values.emplace(cells.Cell(row), true);
        }
        for (const auto& entry : values) {
            column.values.push_back(entry.first);
        }
        if (column.values.size() > std::size_t(MaxLayerSize)) {
            throw DataError(ColumnName(table, index) + ": more values than a network has inputs (" +
                            std::to_string(MaxLayerSize) + ")");
        }
        return;
    }
    if (kind != ColumnKind::Number && kind != ColumnKind::Date) {
        return;
    }
    const std::size_t features = kind == ColumnKind::Date ? 3 : 1;
    std::vector<std::vector<double>> values(features);
    if (kind == ColumnKind::Date) {
        column.origin = std::numeric_limits<double>::infinity();
    }
    for (const std::size_t row : rows) {
        if (cells.IsMissing(row)) {
            continue;
        }
        if (kind == ColumnKind::Number) {
            if (!cells.IsNumber(row)) {
                throw DataError(table.Where(row, index) + ": " + Quoted(cells.Text(row)) +
                                " is not a number, and the column is taken as numbers");
            }
            values[0].push_back(cells.Number(row));
        } else {
            if (!ParseDate(cells.Cell(row), days)) {
                throw DataError(table.Where(row, index) + ": " + Quoted(cells.Cell(row)) +
                                " is not a date (YYYY-MM-DD), and the column is taken as dates");
            }
            column.origin = std::min(column.origin, days);
            values[0].push_back(days);
        }
    }
    if (kind == ColumnKind::Date) {
        double features3[3];
        for (double& day : values[0]) {
            DateFeatures(day, column.origin, features3);
            day = features3[0];
            values[1].push_back(features3[1]);
            values[2].push_back(features3[2]);
        }
        if (values[0].empty()) {
            column.origin = 0.0;
        }
    }
    for (const std::vector<double>& feature : values) {
        double sum = 0.0;
        for (const double value : feature) {
            sum += value;
        }
        const double mean = feature.empty() ? 0.0 : sum / double(feature.size());
        double squares = 0.0;
        for (const double value : feature) {
            squares += (value - mean) * (value - mean);
        }
        const double deviation = feature.empty() ? 0.0 : std::sqrt(squares / double(feature.size()));
        column.scales.push_back({mean, deviation > 0.0 && std::isfinite(deviation) ? deviation : 1.0});
    }
    column.indicator = missing > 0;
}

// The rows with every target present, and the summary's target line; sets
// the target columns' kinds and classes.
std::vector<std::size_t> DecideTargets(const Table& table, const FitOptions& options, Model& model, FitSummary& summary)
{
    std::vector<std::size_t> targets;
    const std::size_t columns = table.ColumnCount();
    if (table.fann) {
        for (std::size_t column = table.fannInputs; column < columns; ++column) {
            targets.push_back(column);
        }
    } else if (options.targetCount > 1) {
        if (options.targetCount >= columns) {
            throw DataError(table.source + ": " + std::to_string(options.targetCount) +
                            " targets asked for, but the table has " + std::to_string(columns) + " columns");
        }
        for (std::size_t column = columns - options.targetCount; column < columns; ++column) {
            targets.push_back(column);
        }
    } else {
        targets.push_back(options.target.empty() ? columns - 1 : FindColumn(table, options.target, "--target"));
    }
    std::vector<std::size_t> usable;
    for (std::size_t row = 0; row < table.rows; ++row) {
        bool present = true;
        for (const std::size_t column : targets) {
            present = present && !table.columns[column].IsMissing(row);
        }
        if (present) {
            usable.push_back(row);
        }
    }
    summary.skipped = table.rows - usable.size();
    if (usable.empty()) {
        throw DataError(table.source + ": no row has its target (" + ColumnName(table, targets.front()) + ")");
    }

    bool classes = options.targetChoice == TargetChoice::Classes;
    std::string why = "as told (--classes)";
    const Column& first = table.columns[targets.front()];
    std::vector<std::string> names;
    if (targets.size() == 1 && options.targetChoice == TargetChoice::Detect) {
        names = ClassNames(first, usable);
        bool whole = !first.HasText();
        for (std::size_t n = 0; whole && n < usable.size(); ++n) {
            whole = std::floor(first.Number(usable[n])) == first.Number(usable[n]);
        }
        if (table.fann) {
            classes = first.name == "class";
            why = classes ? "FANN's one-hot outputs" : "FANN's outputs";
        } else if (first.HasText()) {
            classes = true;
            why = "text";
        } else if (whole && names.size() <= kMostClasses) {
            classes = true;
            why = "whole numbers of " + std::to_string(names.size()) + " values; --numeric for a numeric target";
        } else {
            why = std::string(whole ? "whole numbers of more than " + std::to_string(kMostClasses) + " values"
                                    : "numbers with fractions") +
                  "; --classes for classes";
        }
        if (classes && !table.fann && names.size() > kMostClasses && names.size() * 2 > usable.size()) {
            throw DataError(table.source + ": the target " + ColumnName(table, targets.front()) + " has " +
                            std::to_string(names.size()) + " different values in " + std::to_string(usable.size()) +
                            " rows: name the target with --target COLUMN, or --numeric for numbers");
        }
    } else if (options.targetChoice == TargetChoice::Numbers || options.targetChoice == TargetChoice::Detect) {
        why = options.targetChoice == TargetChoice::Numbers ? "as told (--numeric)" : "FANN's outputs";
        if (options.targetCount > 1) {
            why = "as told (--targets)";
        }
    }
    if (classes) {
        if (targets.size() != 1) {
            throw DataError(table.source + ": classes need one target column, not " + std::to_string(targets.size()));
        }
        if (names.empty()) {
            names = ClassNames(first, usable);
        }
        if (names.size() < 2) {
            throw DataError(table.source + ": only one class ('" + names.front() + "') in " +
                            ColumnName(table, targets.front()));
        }
        if (names.size() > std::size_t(MaxLayerSize)) {
            throw DataError(table.source + ": more classes than a network has outputs (" +
                            std::to_string(MaxLayerSize) + ")");
        }
        ModelColumn& column = model.columns[targets.front()];
        column.kind = ColumnKind::Class;
        column.values = std::move(names);
        summary.target = ColumnName(table, targets.front()) +
                         " is the target: " + std::to_string(column.values.size()) + " classes (" + why + ")";
    } else {
        for (const std::size_t target : targets) {
            const Column& cells = table.columns[target];
            for (const std::size_t row : usable) {
                if (cells.IsText(row)) {
                    throw DataError(table.Where(row, target) + ": " + Quoted(cells.Text(row)) +
                                    " is not a number, and the target is taken as numbers");
                }
            }
            model.columns[target].kind = ColumnKind::Target;
        }
        summary.target = (targets.size() == 1 ? ColumnName(table, targets.front()) + " is the target"
                                              : std::to_string(targets.size()) + " targets, from " +
                                                    ColumnName(table, targets.front())) +
                         ": numbers, predicted in the data's units (" + why + ")";
    }
    return usable;
}

// The rows with every target of `model` present, and their class indexes.
std::vector<std::size_t> UsableRows(const Model& model, const Table& table, const ColumnMap& map,
                                    std::vector<std::size_t>& labels)
{
    std::vector<std::size_t> usable;
    const TargetReader targets(model, table, map);
    for (std::size_t row = 0; row < table.rows; ++row) {
        const std::optional<std::size_t> label = targets.Read(row);
        if (!label) {
            continue;
        }
        if (model.IsClassifier()) {
            labels.push_back(*label);
        }
        usable.push_back(row);
    }
    return usable;
}

// The network's inputs and outputs for the usable rows.
void Encode(const Model& model, const Table& table, const ColumnMap& map, const std::vector<std::size_t>& usable,
            Prepared& data)
{
    data.inputs = model.InputCount();
    data.outputs = model.OutputCount();
    data.x.resize(usable.size() * data.inputs);
    if (!model.IsClassifier()) {
        data.y.resize(usable.size() * data.outputs);
    }
    const std::vector<std::size_t> targets = model.TargetColumns();
    Unseen unseen;
    for (std::size_t n = 0; n < usable.size(); ++n) {
        EncodeRow(model, table, map, usable[n], data.x.data() + n * data.inputs, unseen);
        if (!model.IsClassifier()) {
            for (std::size_t k = 0; k < targets.size(); ++k) {
                data.y[n * data.outputs + k] = InReach(
                    model.columns[targets[k]].scales[0].ToNetwork(table.columns[map.of[targets[k]]].Number(usable[n])),
                    table, usable[n], map.of[targets[k]]);
            }
        }
    }
}

void CheckOptions(const FitOptions& options)
{
    if (!(options.rate > 0.0) || !std::isfinite(options.rate) || !(options.validation >= 0.0) ||
        !(options.validation <= 0.5) || options.hidden < 0 || options.hidden > MaxLayerSize || options.epochs < 1 ||
        options.patience < 1 || !(options.tolerance >= 0.0) || !(options.tolerance < 1.0)) {
        throw RangeError(
            "Fit: the rate must be positive and finite, the held-out fraction from 0 to 0.5, the "
            "hidden units from 0 to " +
            std::to_string(MaxLayerSize) +
            ", the epochs and the patience at least 1 and the tolerance from 0 to below 1");
    }
}

}  // namespace

std::size_t FindColumn(const Table& table, const std::string& name, const char* what)
{
    std::size_t found = table.ColumnCount();
    std::size_t sameIgnoringCase = 0;
    for (std::size_t column = 0; column < table.ColumnCount(); ++column) {
        if (table.columns[column].name == name) {
            return column;
        }
        if (Lower(table.columns[column].name) == Lower(name)) {
            found = column;
            ++sameIgnoringCase;
        }
    }
    if (sameIgnoringCase == 1) {
        return found;
    }
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (error == std::errc{} && end == name.data() + name.size() && number >= 1 && number <= table.ColumnCount()) {
        return number - 1;
    }
    std::string list;
    std::string closest;
    std::size_t best = std::string::npos;
    for (std::size_t column = 0; column < table.ColumnCount(); ++column) {
        const std::string& candidate = table.columns[column].name;
        if (column < 12) {
            list += (column == 0 ? "" : ", ") + candidate;
        }
        if (const std::size_t distance = EditDistance(Lower(name), Lower(candidate)); distance < best) {
            best = distance;
            closest = candidate;
        }
    }
    if (table.ColumnCount() > 12) {
        list += ", ...";
    }
    throw DataError(table.source + ": " + what + ": no column " + Quoted(name) + " (the columns: " + list +
                    (table.header ? "" : "; or a number from 1 to " + std::to_string(table.ColumnCount())) + ")" +
                    (table.header ? "; did you mean '" + closest + "'?"
                                  : "; no header was detected: --header if the first row names the columns"));
}

Model Fit(const Table& table, const FitOptions& options, const EpochObserver& observer, FitSummary* summary)
{
    CheckOptions(options);
    FitSummary local;
    FitSummary& said = summary != nullptr ? *summary : local;
    if (table.ColumnCount() < 2) {
        throw DataError(table.source + ": one column only, no inputs beside the target");
    }
    // The network is made once the columns are known; an empty one holds its place.
    Model model(TBrelvikDouble(0, 0, 0, options.rate));
    model.options = options;
    model.delimiter = table.fann ? 0 : table.delimiter;
    model.decimal = table.fann ? 0 : table.decimal;
    model.header = table.header;
    model.named = table.header || table.fann;
    for (const Column& column : table.columns) {
        model.columns.emplace_back().name = column.name;
    }
    const std::vector<std::size_t> usable = DecideTargets(table, options, model, said);

    // The held-out rows first, so that a resumed fit draws them again alone.
    ColumnMap map;
    for (std::size_t column = 0; column < table.ColumnCount(); ++column) {
        map.of.push_back(column);
    }
    map.hasTargets = true;
    std::vector<std::size_t> labels;
    UsableRows(model, table, map, labels);
    RandomSource source(options.seed);
    Prepared data;
    data.outputs = model.OutputCount();
    data.label = labels;
    Split(data, usable.size(), options.validation, source);
    std::vector<std::size_t> trainingRows;
    for (const std::size_t n : data.training) {
        trainingRows.push_back(usable[n]);
    }
    std::sort(trainingRows.begin(), trainingRows.end());

    // The inputs' kinds and scales from the training rows.
    std::vector<std::optional<ColumnKind>> told(table.ColumnCount());
    for (const std::string& name : options.ignore) {
        told[FindColumn(table, name, "--ignore")] = ColumnKind::Ignored;
    }
    for (const auto& [name, kind] : options.kinds) {
        told[FindColumn(table, name, "--kind")] = kind;
    }
    for (std::size_t column = 0; column < table.ColumnCount(); ++column) {
        ModelColumn& decided = model.columns[column];
        if (decided.kind == ColumnKind::Class || decided.kind == ColumnKind::Target) {
            continue;
        }
        DecideInput(table, column, trainingRows, told[column], decided);
    }
    const std::vector<std::size_t> targets = model.TargetColumns();
    for (const std::size_t target : targets) {
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        for (const std::size_t row : trainingRows) {
            low = std::min(low, table.columns[target].Number(row));
            high = std::max(high, table.columns[target].Number(row));
        }
        const double range = high > low && std::isfinite(high - low) ? high - low : 1.0;
        // [low, high] to [0.1, 0.9]
        model.columns[target].scales = {{low - range / 8.0, range / 0.8}};
    }
    const std::size_t inputs = model.InputCount();
    const std::size_t outputs = model.OutputCount();
    if (inputs == 0) {
        throw DataError(table.source + ": no column is left as an input (--kind tells a column's kind)");
    }
    if (inputs > std::size_t(MaxLayerSize)) {
        throw DataError(table.source + ": " + std::to_string(inputs) + " inputs, more than a network holds (" +
                        std::to_string(MaxLayerSize) + ")");
    }

    model.options.hidden =
        options.hidden != 0 ? options.hidden : int(std::clamp<std::size_t>(2 * std::max(inputs, outputs), 8, 64));
    const auto hidden = std::int16_t(model.options.hidden);
    if (options.useDouble) {
        model.network = TBrelvikDouble(std::int16_t(inputs), hidden, std::int16_t(outputs), options.rate, source);
    } else {
        model.network = TBrelvik(std::int16_t(inputs), hidden, std::int16_t(outputs), options.rate, source);
    }
    model.randomState = source.State();
    Encode(model, table, map, usable, data);
    said.columns = model.columns;
    Run(model, data, options.epochs, observer);
    HeldOutFigures(model, data, said);
    return model;
}

void Resume(Model& model, const Table& table, std::int64_t epochs, const EpochObserver& observer, FitSummary* summary)
{
    CheckOptions(model.options);
    const ColumnMap map = MapColumns(model, table);
    if (!map.hasTargets) {
        throw DataError(table.source + ": no target column to fit");
    }
    Prepared data;
    std::vector<std::size_t> labels;
    const std::vector<std::size_t> usable = UsableRows(model, table, map, labels);
    data.label = std::move(labels);
    data.outputs = model.OutputCount();
    Encode(model, table, map, usable, data);
    RandomSource source(model.options.seed);
    Split(data, usable.size(), model.options.validation, source);
    Run(model, data, epochs, observer);
    FitSummary local;
    FitSummary& said = summary != nullptr ? *summary : local;
    said.skipped = table.rows - usable.size();
    HeldOutFigures(model, data, said);
}

}  // namespace brelvik::fitting
