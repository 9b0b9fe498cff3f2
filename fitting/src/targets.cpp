// The target columns: which they are (told, the last K, FANN's outputs or
// the last column), the rows that have them, and whether one column is
// classes or a number, with the reason said in the report. Classes are
// decided over all usable rows, before the split (which holds out a share of
// each class); numeric targets are mapped to the output units' range from the
// training rows, after it.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "fit_steps.h"

namespace brelvik::fitting::detail {
namespace {

// The share of a numeric target's rows at each end taken as its tails, and
// the least share of the outputs its bulk, the rows between, gets.
// (Of 1%, 5% and a map by quantiles throughout, 1% kept the r2 of the
// tables the defaults were chosen on; see docs/trainer.md.)
constexpr double kTailShare = 0.01;
constexpr double kBulkShare = 0.5;

// The class names of a column's cells: numbers in their shortest form, so
// that "1" and "1.0" are one class; ordered by value when all are numbers.
std::vector<std::string> ClassNames(const CellValues& column, const std::vector<std::size_t>& rows)
{
    std::map<std::string, double> seen;
    bool numbers = true;
    for (const std::size_t row : rows) {
        if (seen.emplace(column.Value(row), column.cells.Number(row)).second) {
            numbers = numbers && column.cells.IsNumber(row);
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

// The target columns from 0: FANN's outputs, the last options.targetCount,
// or the one options.target names (the last column when it names none).
std::vector<std::size_t> TargetColumns(const Table& table, const FitOptions& options)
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
    return targets;
}

// The rows whose every target cell is present (a marker taken as a value
// of the one target is present).
std::vector<std::size_t> RowsWithTargets(const Table& table, const std::vector<std::size_t>& targets,
                                         const CellValues& target)
{
    std::vector<std::size_t> usable;
    for (std::size_t row = 0; row < table.rows; ++row) {
        bool present = true;
        for (const std::size_t column : targets) {
            present = present && (targets.size() == 1 ? !target.IsMissing(row) : !table.columns[column].IsMissing(row));
        }
        if (present) {
            usable.push_back(row);
        }
    }
    return usable;
}

// Whether the targets are classes, why, and (when it was worked out on the
// way) the class names.
struct TargetDecision {
    bool classes = false;
    std::string why;
    std::vector<std::string> names;
};

// One target column and no choice told: FANN's files say by the column's
// name, else text or whole numbers of few values are classes.
TargetDecision Detect(const Table& table, const CellValues& values, std::size_t target,
                      const std::vector<std::size_t>& usable)
{
    const Column& cells = values.cells;
    TargetDecision decision;
    decision.names = ClassNames(values, usable);
    const std::size_t count = decision.names.size();
    bool whole = !cells.HasText();
    for (std::size_t n = 0; whole && n < usable.size(); ++n) {
        whole = std::floor(cells.Number(usable[n])) == cells.Number(usable[n]);
    }
    if (table.fann) {
        decision.classes = cells.name == "class";
        decision.why = decision.classes ? "FANN's one-hot outputs" : "FANN's outputs";
    } else if (cells.HasText()) {
        decision.classes = true;
        decision.why = "text";
    } else if (whole && count <= kMostClasses) {
        decision.classes = true;
        decision.why = "whole numbers of " + std::to_string(count) + " values; --numeric for a numeric target";
    } else {
        decision.why = std::string(whole ? "whole numbers of more than " + std::to_string(kMostClasses) + " values"
                                         : "numbers with fractions") +
                       "; --classes for classes";
    }
    // Text of a different value in most rows is no set of classes: most
    // likely the wrong column.
    if (decision.classes && !table.fann && count > kMostClasses && count * 2 > usable.size()) {
        throw DataError(table.source + ": the target " + ColumnName(table, target) + " has " + std::to_string(count) +
                        " different values in " + std::to_string(usable.size()) +
                        " rows: name the target with --target COLUMN, or --numeric for numbers");
    }
    return decision;
}

TargetDecision Decide(const Table& table, const FitOptions& options, const std::vector<std::size_t>& targets,
                      const CellValues& values, const std::vector<std::size_t>& usable)
{
    if (targets.size() == 1 && options.targetChoice == TargetChoice::Detect) {
        return Detect(table, values, targets.front(), usable);
    }
    TargetDecision decision;
    decision.classes = options.targetChoice == TargetChoice::Classes;
    decision.why = "as told (--classes)";
    if (options.targetChoice == TargetChoice::Numbers || options.targetChoice == TargetChoice::Detect) {
        decision.why = options.targetChoice == TargetChoice::Numbers ? "as told (--numeric)" : "FANN's outputs";
        if (options.targetCount > 1) {
            decision.why = "as told (--targets)";
        }
    }
    return decision;
}

// The one class column: its classes, which a network must be able to hold.
void MakeClasses(const Table& table, const std::vector<std::size_t>& targets, const CellValues& values,
                 const std::vector<std::size_t>& usable, TargetDecision& decision, Model& model, FitSummary& summary)
{
    if (targets.size() != 1) {
        throw DataError(table.source + ": classes need one target column, not " + std::to_string(targets.size()));
    }
    std::vector<std::string>& names = decision.names;
    if (names.empty()) {
        names = ClassNames(values, usable);
    }
    if (names.size() < 2) {
        throw DataError(table.source + ": only one class ('" + names.front() + "') in " +
                        ColumnName(table, targets.front()));
    }
    if (names.size() > std::size_t(MaxLayerSize)) {
        throw DataError(table.source + ": more classes than a network has outputs (" + std::to_string(MaxLayerSize) +
                        ")");
    }
    ModelColumn& column = model.columns[targets.front()];
    column.kind = ColumnKind::Class;
    column.values = std::move(names);
    summary.target = ColumnName(table, targets.front()) + " is the target: " + std::to_string(column.values.size()) +
                     " classes (" + decision.why + ")";
}

// Numeric targets: every usable cell must be a number.
void MakeNumbers(const Table& table, const std::vector<std::size_t>& targets, const std::vector<std::size_t>& usable,
                 const TargetDecision& decision, Model& model, FitSummary& summary)
{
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
    summary.target = (targets.size() == 1
                          ? ColumnName(table, targets.front()) + " is the target"
                          : std::to_string(targets.size()) + " targets, from " + ColumnName(table, targets.front())) +
                     ": numbers, predicted in the data's units (" + decision.why + ")";
}

// The value at share p of the sorted values (the nearest rank).
double Quantile(const std::vector<double>& sorted, double p)
{
    return sorted[std::size_t(std::floor(p * double(sorted.size() - 1) + 0.5))];
}

// The knots of a numeric target's map (KnotMap in model.h) from its
// training values, sorted. The range goes to [0.1, 0.9] on a straight line,
// as long as the bulk, from the 1st to the 99th percentile, spans at least
// half of it. Where far tails squeeze the bulk into less, the bulk gets
// kBulkShare of the outputs on a line of its own and each tail the rest in
// proportion to its length, so that the bulk's values stay apart in the
// output units (and its errors count as in the data's units) while the
// extremes still lie in order beyond it. Knots at outputs 0 and 1 carry the
// end pieces on. Empty for fewer than two distinct values or a range beyond
// a double.
KnotMap TargetKnots(const std::vector<double>& sorted)
{
    KnotMap map;
    if (sorted.empty() || !(sorted.back() > sorted.front()) || !std::isfinite(sorted.back() - sorted.front())) {
        return map;
    }
    const double low = sorted.front();
    const double high = sorted.back();
    const double range = high - low;
    const double bulkLow = Quantile(sorted, kTailShare);
    const double bulkHigh = Quantile(sorted, 1.0 - kTailShare);
    map.values = {low, high};
    map.outputs = {0.1, 0.9};
    const double bulk = bulkHigh - bulkLow;
    if (bulk > 0.0 && bulk < range * kBulkShare) {
        const double tails = range - bulk;
        const double lowTail = 0.8 * (1.0 - kBulkShare) * ((bulkLow - low) / tails);
        const double highTail = 0.8 * (1.0 - kBulkShare) * ((high - bulkHigh) / tails);
        map.values = {low, bulkLow, bulkHigh, high};
        map.outputs = {0.1, 0.1 + lowTail, 0.9 - highTail, 0.9};
        if (!(bulkLow > low)) {  // no low tail: the bulk starts at the lowest value
            map.values.erase(map.values.begin() + 1);
            map.outputs.erase(map.outputs.begin() + 1);
        }
        if (!(high > bulkHigh)) {
            map.values.erase(map.values.end() - 2);
            map.outputs.erase(map.outputs.end() - 2);
        }
    }
    // Outputs 0 and 1 on the end pieces' lines.
    const std::size_t n = map.values.size();
    const double lowSlope = (map.values[1] - map.values[0]) / (map.outputs[1] - map.outputs[0]);
    const double highSlope = (map.values[n - 1] - map.values[n - 2]) / (map.outputs[n - 1] - map.outputs[n - 2]);
    map.values.insert(map.values.begin(), low - 0.1 * lowSlope);
    map.outputs.insert(map.outputs.begin(), 0.0);
    map.values.push_back(high + 0.1 * highSlope);
    map.outputs.push_back(1.0);
    return map;
}

}  // namespace

std::vector<std::size_t> DecideTargets(const Table& table, const FitOptions& options, Model& model, FitSummary& summary)
{
    const std::vector<std::size_t> targets = TargetColumns(table, options);
    // One target of text: its markers that are values, over all its rows.
    CellValues values{table.columns[targets.front()], {}};
    if (targets.size() == 1 && options.targetChoice != TargetChoice::Numbers && !table.fann) {
        std::vector<std::size_t> all(table.rows);
        for (std::size_t row = 0; row < table.rows; ++row) {
            all[row] = row;
        }
        values.markers = MarkerValues(table, targets.front(), all, options.missing, summary.notes);
    }
    std::vector<std::size_t> usable = RowsWithTargets(table, targets, values);
    summary.skipped = table.rows - usable.size();
    if (usable.empty()) {
        throw DataError(table.source + ": no row has its target (" + ColumnName(table, targets.front()) + ")");
    }
    TargetDecision decision = Decide(table, options, targets, values, usable);
    if (decision.classes) {
        MakeClasses(table, targets, values, usable, decision, model, summary);
    } else {
        MakeNumbers(table, targets, usable, decision, model, summary);
    }
    return usable;
}

void ScaleTargets(const Table& table, const std::vector<std::size_t>& trainingRows, Model& model)
{
    for (const std::size_t target : model.TargetColumns()) {
        std::vector<double> sorted;
        sorted.reserve(trainingRows.size());
        for (const std::size_t row : trainingRows) {
            sorted.push_back(table.columns[target].Number(row));
        }
        std::sort(sorted.begin(), sorted.end());
        // The map carries the range on to outputs 0 and 1, a quarter more: that
        // too must be a double, or the model would hold knots it cannot read.
        KnotMap knots = TargetKnots(sorted);
        if (!sorted.empty() && (!std::isfinite(sorted.back() - sorted.front()) ||
                                !std::all_of(knots.values.begin(), knots.values.end(),
                                             [](double value) { return std::isfinite(value); }))) {
            throw DataError(table.source + ": " + ColumnName(table, target) +
                            ": the target's values span more than a double holds");
        }
        model.columns[target].knots = std::move(knots);
        if (model.columns[target].knots.empty()) {
            // One value: to 0.1 on a line of slope 0.8.
            const double low = sorted.empty() ? 0.0 : sorted.front();
            model.columns[target].scales = {{low - 1.0 / 8.0, 1.0 / 0.8}};
        }
    }
}

}  // namespace brelvik::fitting::detail
