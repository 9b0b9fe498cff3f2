// The input columns' kinds: what becomes of each column that is not a
// target, decided from the training rows alone (so that the held-out rows
// judge the model as new data would), and what the kind takes from them:
// a category's values, a number's or a date's scales and whether it needs
// an input that says a cell is missing. The order of the tests in ChooseKind
// is the rule fit.h states; each kind carries its reason for the report.

#include <cmath>
#include <limits>
#include <map>

#include "brelvik/fitting/dates.h"
#include "fit_steps.h"

namespace brelvik::fitting::detail {
namespace {

// Whether a header names a column like a row number or an id.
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

// What a column's cells hold in the training rows.
struct Survey {
    std::size_t numbers = 0;
    std::size_t texts = 0;
    std::size_t missing = 0;
    bool dates = true;  // every text cell is a date
    // The distinct values, counted exactly up to kMostCategories + 1 when
    // numbers are among them (text is always counted).
    std::size_t distinct = 0;

    std::size_t Present() const noexcept { return numbers + texts; }
};

Survey SurveyCells(const Column& cells, const std::vector<std::size_t>& rows)
{
    Survey survey;
    double days = 0.0;
    std::map<std::string, std::size_t> distinct;
    for (const std::size_t row : rows) {
        if (cells.IsMissing(row)) {
            ++survey.missing;
            continue;
        }
        if (cells.IsText(row)) {
            ++survey.texts;
            survey.dates = survey.dates && ParseDate(cells.Text(row), days);
        } else {
            ++survey.numbers;
        }
        if (distinct.size() <= kMostCategories || cells.IsText(row)) {
            distinct.emplace(cells.Cell(row), 0);
        }
    }
    survey.distinct = distinct.size();
    return survey;
}

// A column of numbers with a few text cells, over all rows, is refused
// naming the first text: a typo to mend rather than a category to learn.
void RefuseTypos(const Table& table, std::size_t index)
{
    const Column& cells = table.columns[index];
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
                        " cells are; mend the cell, mark it missing (NA), or use --kind '" + cells.name + "=category'");
    }
}

// A column of dates with a few cells that are not dates, over all rows, is
// refused naming the first: an impossible day (2020-02-31) or a typo would
// otherwise turn the whole column into text.
void RefuseBadDates(const Table& table, std::size_t index)
{
    const Column& cells = table.columns[index];
    std::size_t dates = 0;
    std::size_t others = 0;
    std::size_t first = table.rows;
    double days = 0.0;
    for (std::size_t row = 0; row < table.rows; ++row) {
        if (cells.IsNumber(row)) {
            return;
        }
        if (!cells.IsText(row)) {
            continue;
        }
        if (ParseDate(cells.Text(row), days)) {
            ++dates;
        } else if (others++ == 0) {
            first = row;
        }
    }
    if (others > 0 && dates > others) {
        throw DataError(table.Where(first, index) + ": " + Quoted(cells.Text(first)) +
                        " is not a date (no such day, or not YYYY-MM-DD), where " + std::to_string(dates) +
                        " of the column's " + std::to_string(dates + others) +
                        " cells are; mend the cell, mark it missing (NA), or use --kind '" + cells.name + "=category'");
    }
}

// Whether a column of numbers is an id: headed like one, its whole numbers
// rise down all the rows.
bool CountsRows(const Table& table, const Column& cells)
{
    bool counts = IdName(cells.name) && table.header;
    for (std::size_t row = 0; counts && row < table.rows; ++row) {
        counts = cells.IsNumber(row) && std::floor(cells.Number(row)) == cells.Number(row) &&
                 (row == 0 || !cells.IsNumber(row - 1) || cells.Number(row) > cells.Number(row - 1));
    }
    return counts;
}

// The column's kind, as told or from its survey, and the reason given.
ColumnKind ChooseKind(const Table& table, const Column& cells, const Survey& survey,
                      const std::optional<ColumnKind>& told, std::string& reason)
{
    if (told) {
        reason = "as told";
        return *told;
    }
    if (survey.Present() == 0) {
        reason = "no values in the training rows";
        return ColumnKind::Ignored;
    }
    if (survey.texts == 0) {
        const bool counts = CountsRows(table, cells);
        reason = counts ? "an id: whole numbers that rise down the rows, headed like an id" : "";
        return counts ? ColumnKind::Ignored : ColumnKind::Number;
    }
    if (survey.numbers == 0 && survey.dates) {
        reason = "ISO 8601 dates";
        return ColumnKind::Date;
    }
    if (survey.distinct > kMostCategories || survey.distinct * 2 > survey.Present()) {
        reason = std::to_string(survey.distinct) + " different values in " + std::to_string(survey.Present()) +
                 " rows: a name or an id";
        return ColumnKind::Ignored;
    }
    reason = std::to_string(survey.distinct) + (survey.distinct == 1 ? " value" : " values");
    return ColumnKind::Category;
}

// A category's values, in the order of their text; a missing cell's ""
// among them when the training rows have one.
void TakeValues(const Table& table, std::size_t index, const std::vector<std::size_t>& rows, ModelColumn& column)
{
    const Column& cells = table.columns[index];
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
}

// The values of a number column's one feature or a date column's three
// (years since the origin, the earliest date; the season's sine and cosine),
// over the present training cells. Sets a date's origin.
std::vector<std::vector<double>> Features(const Table& table, std::size_t index, const std::vector<std::size_t>& rows,
                                          ModelColumn& column)
{
    const Column& cells = table.columns[index];
    const bool date = column.kind == ColumnKind::Date;
    std::vector<std::vector<double>> values(date ? 3 : 1);
    if (date) {
        column.origin = std::numeric_limits<double>::infinity();
    }
    double days = 0.0;
    for (const std::size_t row : rows) {
        if (cells.IsMissing(row)) {
            continue;
        }
        if (!date) {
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
    // The day numbers become features only once the origin is known.
    if (date) {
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
    return values;
}

// The mean and standard deviation of `values` at any scale: worked out on
// the values divided by the power of two of the largest, so that neither a
// sum of values near 1e300 overflows nor a square of values near 1e-200
// underflows. Dividing by a power of two is exact, so that values of
// ordinary size give the bits the plain formulas give. The deviation is
// infinite when it is beyond a double.
Scale MeanAndDeviation(const std::vector<double>& values)
{
    double largest = 0.0;
    for (const double value : values) {
        largest = std::max(largest, std::fabs(value));
    }
    if (values.empty() || largest == 0.0) {
        return {0.0, 0.0};
    }
    int exponent = 0;
    std::frexp(largest, &exponent);
    double sum = 0.0;
    for (const double value : values) {
        sum += std::ldexp(value, -exponent);
    }
    const double mean = sum / double(values.size());
    double squares = 0.0;
    for (const double value : values) {
        const double difference = std::ldexp(value, -exponent) - mean;
        squares += difference * difference;
    }
    return {std::ldexp(mean, exponent), std::ldexp(std::sqrt(squares / double(values.size())), exponent)};
}

// Each feature's scale: mean 0 and standard deviation 1 over the training
// rows (a spread of 1 where they do not vary). Throws DataError for values
// spread wider than a double holds.
void TakeScales(const Table& table, std::size_t index, const std::vector<std::vector<double>>& values,
                ModelColumn& column)
{
    for (const std::vector<double>& feature : values) {
        const Scale found = MeanAndDeviation(feature);
        if (!std::isfinite(found.spread)) {
            throw DataError(table.source + ": " + ColumnName(table, index) +
                            ": its values are spread wider than a double holds");
        }
        column.scales.push_back({found.offset, found.spread > 0.0 ? found.spread : 1.0});
    }
}

// Decides one input column's kind from the training rows (`rows`, in file
// order) and sets what the kind needs.
void DecideInput(const Table& table, std::size_t index, const std::vector<std::size_t>& rows,
                 const std::optional<ColumnKind>& told, ModelColumn& column)
{
    const Column& cells = table.columns[index];
    const Survey survey = SurveyCells(cells, rows);
    if (!told && cells.HasText()) {
        RefuseTypos(table, index);
        RefuseBadDates(table, index);
    }
    column.kind = ChooseKind(table, cells, survey, told, column.reason);
    if (column.kind == ColumnKind::Category) {
        TakeValues(table, index, rows, column);
    } else if (column.kind == ColumnKind::Number || column.kind == ColumnKind::Date) {
        TakeScales(table, index, Features(table, index, rows, column), column);
        // A missing cell takes the mean; the network is told so where training saw any.
        column.indicator = survey.missing > 0;
    }
}

}  // namespace

void DecideInputs(const Table& table, const FitOptions& options, const std::vector<std::size_t>& trainingRows,
                  Model& model)
{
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
}

}  // namespace brelvik::fitting::detail
