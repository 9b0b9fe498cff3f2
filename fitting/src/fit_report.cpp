// The words of a fit's report (fit_report.h). Figures are written by
// std::to_chars, printf's digits in the "C" locale whatever locale the
// program has set, so that a report reads the same in every locale.
#include "brelvik/fitting/fit_report.h"

#include <algorithm>
#include <charconv>
#include <variant>

namespace brelvik::fitting {
namespace {

// The widest a column's name is shown in the column table.
constexpr std::size_t kShownName = 24;

// A figure as printf's "%.{digits}f" (Fixed) or "%.{digits}g" (General) writes it.
std::string Figure(std::chars_format format, int digits, double value)
{
    char text[400];  // the longest fixed figure of a double, with room to spare
    return std::string(text, std::to_chars(text, text + sizeof text, value, format, digits).ptr);
}

std::string Fixed(int digits, double value)
{
    return Figure(std::chars_format::fixed, digits, value);
}

std::string General(int digits, double value)
{
    return Figure(std::chars_format::general, digits, value);
}

bool IsNumber(double value)
{
    return value == value;
}

// A column's name as the table shows it: '' for an empty one.
std::string Shown(const std::string& name)
{
    return name.empty() ? "''" : name;
}

// Every input a plain number: no column table is needed.
bool AllPlain(const std::vector<ModelColumn>& columns)
{
    return std::all_of(columns.begin(), columns.end(), [](const ModelColumn& column) {
        return column.kind == ColumnKind::Number
                   ? !column.indicator
                   : column.kind == ColumnKind::Class || column.kind == ColumnKind::Target;
    });
}

// The table's "why": what the inputs of a column are, and the reason.
std::string Why(const ModelColumn& column)
{
    std::string what;
    switch (column.kind) {
    case ColumnKind::Number:
        what = column.indicator ? "the number, and 1 where missing" : "the number";
        break;
    case ColumnKind::Date:
        what = "years, day of the year as sine and cosine";
        break;
    case ColumnKind::Category:
        what = "one per value";
        break;
    case ColumnKind::Ignored:
        what = "left out";
        break;
    case ColumnKind::Class:
        what = "the target: " + std::to_string(column.values.size()) + " classes";
        break;
    case ColumnKind::Target:
        what = "the target";
        break;
    }
    if (column.kind == ColumnKind::Date && column.indicator) {
        what += ", and 1 where missing";
    }
    if (!column.reason.empty()) {
        what += " (" + column.reason + ")";
    }
    return what;
}

// `text` followed by spaces to `width` characters (none when it is wider).
std::string Padded(const std::string& text, std::size_t width)
{
    return text + std::string(width - std::min(width, text.size()), ' ');
}

}  // namespace

std::string DataLine(const Table& table)
{
    std::string line = "fit " + table.source + ": " + std::to_string(table.rows) + " rows, " +
                       std::to_string(table.ColumnCount()) + " columns (";
    if (table.fann) {
        return line + "FANN's format, " + std::to_string(table.fannInputs) + " inputs)";
    }
    line += table.delimiter == ';'    ? "semicolon-separated"
            : table.delimiter == '\t' ? "tab-separated"
                                      : "comma-separated";
    if (table.decimal == ',') {
        line += ", decimal comma";
    }
    if (!table.header) {
        return line + ", no header: --header if the first row names the columns)";
    }
    return line + (table.headerReason.empty() ? ", a header)"
                                              : ", a header: " + table.headerReason + "; --no-header if it is data)");
}

std::string SkippedLine(std::size_t skipped)
{
    return std::to_string(skipped) + (skipped == 1 ? " row" : " rows") + " without a target left out";
}

std::vector<std::string> ColumnTable(const std::vector<ModelColumn>& columns)
{
    std::vector<std::string> lines;
    if (AllPlain(columns)) {
        return lines;
    }
    std::size_t width = 6;
    std::string ignored;
    for (const ModelColumn& column : columns) {
        width = std::max(width, std::min(Shown(column.name).size(), kShownName));
        if (column.kind == ColumnKind::Ignored) {
            ignored += (ignored.empty() ? "" : ", ") + Shown(column.name);
        }
    }
    lines.push_back(Padded("column", width) + "  kind      inputs  why");
    for (const ModelColumn& column : columns) {
        lines.push_back(Padded(Shown(column.name).substr(0, kShownName), width) + "  " +
                        Padded(KindName(column.kind), 10) + Padded(std::to_string(column.Inputs()), 8) + Why(column));
    }
    if (!ignored.empty()) {
        lines.push_back("left out: " + ignored + " (--kind 'NAME=category' or 'NAME=number' uses one)");
    }
    return lines;
}

std::string EpochLine(const EpochReport& report)
{
    std::string line = "epoch " + std::to_string(report.epoch) + " training error " + Fixed(5, report.trainingError);
    if (IsNumber(report.trainingAccuracy)) {
        line += " accuracy " + Fixed(1, 100.0 * report.trainingAccuracy) + "%";
    }
    if (IsNumber(report.validationError)) {
        line += " validation error " + Fixed(5, report.validationError);
        if (IsNumber(report.validationAccuracy)) {
            line += " accuracy " + Fixed(1, 100.0 * report.validationAccuracy) + "%";
        }
    }
    return line;
}

std::string HeldOutNote(const EpochReport& report)
{
    std::string note;
    if (IsNumber(report.validationError)) {
        note = "held-out error " + Fixed(5, report.validationError);
        if (IsNumber(report.validationAccuracy)) {
            note += " accuracy " + Fixed(1, 100.0 * report.validationAccuracy) + "%";
        }
    }
    return note;
}

std::string ModelShape(const Model& model)
{
    const std::int16_t hidden = std::visit([](const auto& net) { return net.NumHidden(); }, model.network);
    return std::to_string(model.InputCount()) + "-" + std::to_string(hidden) + "-" +
           std::to_string(model.OutputCount());
}

std::string ModelLine(const Model& model, const std::string& variant, std::int64_t epochs)
{
    return "model " + ModelShape(model) + ", " + variant + ", rate " + General(6, model.options.rate) + ", trained " +
           std::to_string(epochs) + " epochs, kept epoch " + std::to_string(model.trained);
}

std::string HeldOutLine(const FitSummary& summary)
{
    const std::string rows = " (" + std::to_string(summary.heldOutRows) + " rows) of the network kept";
    if (IsNumber(summary.heldOutAccuracy)) {
        return "held-out accuracy " + Fixed(1, 100.0 * summary.heldOutAccuracy) + "%" + rows;
    }
    if (IsNumber(summary.heldOutR2)) {
        return "held-out r2 " + General(4, summary.heldOutR2) + rows;
    }
    return {};
}

std::string EstimatorDataLine(std::size_t rows, std::size_t columns, bool named, bool classifier, std::size_t outputs)
{
    return "fit: " + std::to_string(rows) + " rows, " + std::to_string(columns) + " columns (" +
           (named ? std::string("named as the DataFrame's columns") : "named 1 .. " + std::to_string(columns)) + "), " +
           std::to_string(outputs) +
           (classifier     ? " classes"
            : outputs == 1 ? " numeric target"
                           : " numeric targets");
}

std::string EstimatorEpochLine(const EpochReport& report)
{
    std::string line = "epoch " + std::to_string(report.epoch) + ": training error " + General(6, report.trainingError);
    if (IsNumber(report.trainingAccuracy)) {
        line += " accuracy " + Fixed(1, 100.0 * report.trainingAccuracy) + "%";
    }
    if (IsNumber(report.validationError)) {
        line += ", held-out error " + General(6, report.validationError);
        if (IsNumber(report.validationAccuracy)) {
            line += " accuracy " + Fixed(1, 100.0 * report.validationAccuracy) + "%";
        }
    }
    return line;
}

std::vector<std::string> EstimatorColumnLines(const std::vector<ModelColumn>& columns)
{
    std::vector<std::string> lines;
    for (const ModelColumn& column : columns) {
        const bool plain =
            column.kind == ColumnKind::Number || column.kind == ColumnKind::Class || column.kind == ColumnKind::Target;
        if (!plain || !column.reason.empty()) {
            lines.push_back("column " + column.name + ": " + KindName(column.kind) +
                            (column.reason.empty() ? "" : " (" + column.reason + ")"));
        }
    }
    return lines;
}

}  // namespace brelvik::fitting
