// The input columns' kinds: what becomes of each column that is not a
// target, decided from the training rows alone (so that the held-out rows
// judge the model as new data would), and what the kind takes from them:
// a category's values, a number's or a date's scales and whether it needs
// an input that says a cell is missing. The order of the tests in ChooseKind
// is the rule fit.h states; each kind carries its reason for the report.

#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "brelvik/fitting/dates.h"
#include "fit_steps.h"

namespace brelvik::fitting::detail {
namespace {

// Whether a header names a column like a row number or an id: R's row
// names have an empty header (write.csv) or "X" once read back, pandas'
// index "Unnamed: 0".
bool IdName(const std::string& name)
{
    const std::string lower = Lower(name);
    for (const char* id : {"", "id", "index", "unnamed: 0", "rownames", "row", "#", "no"}) {
        if (lower == id) {
            return true;
        }
    }
    return name == "X" || lower.ends_with("_id") || lower.ends_with(" id") || (name.size() > 2 && name.ends_with("Id"));
}

// What a column's cells hold in the training rows.
struct Survey {
    std::size_t numbers = 0;
    std::size_t texts = 0;
    std::size_t missing = 0;
    // The distinct values and those of one cell (counted where text is among
    // the cells: a column of numbers alone needs no count).
    std::size_t distinct = 0;
    std::size_t single = 0;
    // Dates: whether every text cell has a date's form, the first text's
    // form, the first text that does not exist, and the day order the
    // cells decide (a first number above 12: day first; a second: month first).
    bool dates = true;
    DateText form;
    std::size_t impossible = std::size_t(-1);
    DayOrder order = DayOrder::Unknown;
    std::size_t decider = std::size_t(-1);  // the row that decided the order

    std::size_t Present() const noexcept { return numbers + texts; }
};

void SurveyDate(const Column& cells, std::size_t row, Survey& survey)
{
    const DateText date = ReadDate(cells.Text(row));
    survey.dates = survey.dates && date.form != DateForm::None;
    if (date.form == DateForm::None) {
        return;
    }
    if (survey.form.form == DateForm::None) {
        survey.form = date;
    }
    // The form named has a time (or a zone) where any date has one.
    survey.form.time = survey.form.time || date.time;
    survey.form.zone = survey.form.zone || date.zone;
    if (date.form == DateForm::Numbers && survey.order == DayOrder::Unknown && (date.first > 12 || date.second > 12)) {
        survey.order = date.first > 12 ? DayOrder::DayFirst : DayOrder::MonthFirst;
        survey.decider = row;
    }
}

Survey SurveyCells(const Column& cells, const std::vector<std::size_t>& rows)
{
    Survey survey;
    const bool counted = cells.HasText();
    std::vector<std::size_t> texts(counted ? cells.Texts().size() : 0);
    std::unordered_map<double, std::size_t> numbers;
    for (const std::size_t row : rows) {
        if (cells.IsMissing(row)) {
            ++survey.missing;
        } else if (cells.IsText(row)) {
            ++survey.texts;
            ++texts[cells.TextCode(row) - 1];
            if (survey.dates) {
                SurveyDate(cells, row, survey);
            }
        } else {
            ++survey.numbers;
            if (counted) {
                ++numbers[cells.Number(row)];
            }
        }
    }
    // A date column's order, undecided by its cells, as its first date reads.
    if (survey.order == DayOrder::Unknown && survey.form.form == DateForm::Numbers) {
        survey.order = OrderRead(survey.form, DayOrder::Unknown);
    }
    for (const std::size_t count : texts) {
        survey.distinct += count > 0;
        survey.single += count == 1;
    }
    for (const auto& entry : numbers) {
        ++survey.distinct;
        survey.single += entry.second == 1;
    }
    return survey;
}

// Whether the values are a category's: on average kRowsPerCategory rows or
// more each, and most of them in more than one row. A name or an id has a
// value in most rows; a place of 62 values over 409 rows, 7 rows each, is a
// category however many values it has.
bool CategoryLike(const Survey& survey)
{
    return survey.distinct * kRowsPerCategory <= survey.Present() && survey.single * 2 <= survey.distinct;
}

// A column of numbers with a few text cells over all rows: a category when
// each text is a level met in more than one row and the values are a
// category's (a factor of the numbers 3, 4, 5, 6, 8 and "rotary"); else
// refused naming the first text, a typo to mend.
bool NumbersWithLevels(const Table& table, std::size_t index, const Survey& survey)
{
    const Column& cells = table.columns[index];
    std::size_t allNumbers = 0;
    std::size_t allTexts = 0;
    std::size_t typo = table.rows;
    std::vector<std::size_t> textCells(cells.Texts().size());
    for (std::size_t row = 0; row < table.rows; ++row) {
        allNumbers += cells.IsNumber(row);
        if (cells.IsText(row)) {
            ++allTexts;
            ++textCells[cells.TextCode(row) - 1];
            typo = std::min(typo, row);
        }
    }
    if (allNumbers == 0 || allTexts * 10 >= allNumbers + allTexts) {
        return false;
    }
    if (CategoryLike(survey) && *std::min_element(textCells.begin(), textCells.end()) > 1) {
        return true;
    }
    throw DataError(table.Where(typo, index) + ": " + Quoted(cells.Text(typo)) + " is not a number, where " +
                    std::to_string(allNumbers) + " of the column's " + std::to_string(allNumbers + allTexts) +
                    " cells are; mend the cell, mark it missing (NA), or use --kind '" + cells.name + "=category'");
}

// Whether a column of numbers is an id: headed like one, its numbers are
// distinct whole numbers in every row, in any order.
bool IdColumn(const Table& table, const Column& cells)
{
    if (!IdName(cells.name) || !table.header) {
        return false;
    }
    std::unordered_set<double> seen;
    for (std::size_t row = 0; row < table.rows; ++row) {
        if (!cells.IsNumber(row) || std::floor(cells.Number(row)) != cells.Number(row) ||
            !seen.insert(cells.Number(row)).second) {
            return false;
        }
    }
    return true;
}

// The reason a date column gives: its form, and what decided its day order.
std::string DateReason(const Table& table, std::size_t index, const Survey& survey)
{
    std::string reason = "dates " + DateFormName(survey.form, survey.order);
    if (survey.form.form == DateForm::Iso) {
        reason += ", ISO 8601";
    } else if (survey.form.form == DateForm::Numbers) {
        const bool dayFirst = survey.order == DayOrder::DayFirst;
        reason += survey.decider != std::size_t(-1)
                      ? std::string(dayFirst ? ", day first" : ", month first") + " as " +
                            Quoted(table.columns[index].Text(survey.decider)) + " says"
                      : std::string(dayFirst ? ", day first" : ", month first") + ": no day above 12 decides";
    }
    return reason;
}

// The column's kind, as told or from its survey, and the reason given.
ColumnKind ChooseKind(const Table& table, std::size_t index, const Survey& survey,
                      const std::optional<ColumnKind>& told, std::string& reason)
{
    const Column& cells = table.columns[index];
    const std::string values = std::to_string(survey.distinct) + (survey.distinct == 1 ? " value" : " values");
    if (told) {
        reason =
            *told == ColumnKind::Date && survey.texts > 0 ? "as told: " + DateReason(table, index, survey) : "as told";
        return *told;
    }
    if (survey.Present() == 0) {
        reason = "no values in the training rows";
        return ColumnKind::Ignored;
    }
    // Over all rows, so that a typo among the held-out rows is named too.
    if (cells.HasText() && NumbersWithLevels(table, index, survey)) {
        reason = values + ", numbers and text; --kind '" + cells.name + "=number' for numbers";
        return ColumnKind::Category;
    }
    if (survey.texts == 0) {
        const bool id = IdColumn(table, cells);
        reason = id ? "an id: distinct whole numbers under a header like an id" : "";
        return id ? ColumnKind::Ignored : ColumnKind::Number;
    }
    if (survey.numbers == 0 && survey.dates) {
        reason = DateReason(table, index, survey);
        return ColumnKind::Date;
    }
    if (!CategoryLike(survey)) {
        reason = std::to_string(survey.distinct) + " different values in " + std::to_string(survey.Present()) +
                 " rows: a name or an id";
        return ColumnKind::Ignored;
    }
    reason =
        survey.numbers > 0 ? values + ", numbers and text; --kind '" + cells.name + "=number' for numbers" : values;
    return ColumnKind::Category;
}

// A category's values, in the order of their text; a missing cell's ""
// among them when the training rows have one.
void TakeValues(const Table& table, std::size_t index, const CellValues& cells, const std::vector<std::size_t>& rows,
                ModelColumn& column)
{
    std::map<std::string, bool> values;
    for (const std::size_t row : rows) {
        values.emplace(cells.Value(row), true);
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
// over the present training cells. Sets a date's origin; `dates` names the
// dates' form for messages.
std::vector<std::vector<double>> Features(const Table& table, std::size_t index, const std::vector<std::size_t>& rows,
                                          ModelColumn& column, const std::string& dates)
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
            if (!ParseDate(cells.Cell(row), days, column.order)) {
                throw DataError(table.Where(row, index) + ": " + Quoted(cells.Cell(row)) + " " +
                                WhyNoDate(cells.Cell(row), column.order) + ", and the column is taken as " + dates);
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
void DecideInput(const Table& table, std::size_t index, const std::vector<std::size_t>& rows, const FitOptions& options,
                 const std::optional<ColumnKind>& told, ModelColumn& column, std::vector<std::string>& notes)
{
    CellValues cells{table.columns[index], {}};
    const Survey survey = SurveyCells(cells.cells, rows);
    column.kind = ChooseKind(table, index, survey, told, column.reason);
    if (column.kind == ColumnKind::Category) {
        cells.markers = MarkerValues(table, index, rows, options.missing, notes);
        TakeValues(table, index, cells, rows, column);
    } else if (column.kind == ColumnKind::Number || column.kind == ColumnKind::Date) {
        column.order = survey.order;
        const std::string dates = survey.texts > 0 ? DateReason(table, index, survey) : "dates";
        TakeScales(table, index, Features(table, index, rows, column, dates), column);
        // A missing cell takes the mean; the network is told so where training saw any.
        column.indicator = survey.missing > 0;
    }
}

}  // namespace

void DecideInputs(const Table& table, const FitOptions& options, const std::vector<std::size_t>& trainingRows,
                  Model& model, std::vector<std::string>& notes)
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
        DecideInput(table, column, trainingRows, options, told[column], decided, notes);
    }
}

}  // namespace brelvik::fitting::detail
