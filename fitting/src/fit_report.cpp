// The words of a fit's report (fit_report.h). Figures are written by
// std::to_chars, printf's digits in the "C" locale whatever locale the
// program has set, so that a report reads the same in every locale.
#include "brelvik/fitting/fit_report.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <variant>

#include "brelvik/quoted_text.h"

namespace brelvik::fitting {
namespace {

// The column table's name cell is as wide as its longest name up to this
// many characters; a longer name takes a line of its own above its row, so
// that one long name (a sentence as a header, 200 characters) neither widens
// every row past a terminal's width nor is cut.
constexpr std::size_t kNameCell = 24;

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

// "1 row", "9 rows".
std::string Counted(std::size_t count, const char* noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// A column's name as the report shows it: '' for an empty one, and a line
// break, tab or other control character (a quoted header cell may hold one)
// escaped as a message escapes it ("\n", "\x01"), so that a name keeps to
// its line and the table's columns stay aligned.
std::string Shown(const std::string& name)
{
    if (name.empty()) {
        return "''";
    }
    std::string shown;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
        } else if (c == '\n' || c == '\r' || c == '\t') {
            shown += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
        }
    }
    return shown;
}

// A target, or an input that is a number with no missing-cell input and
// nothing to say about it (a number told by --kind has "as told").
bool Plain(const ModelColumn& column)
{
    return column.kind == ColumnKind::Number ? !column.indicator && column.reason.empty()
                                             : column.kind == ColumnKind::Class || column.kind == ColumnKind::Target;
}

// Every input a plain number: the columns are said in one line.
bool AllPlain(const std::vector<ModelColumn>& columns)
{
    return std::all_of(columns.begin(), columns.end(), Plain);
}

// "columns: 13 numbers, each an input scaled to mean 0 and standard
// deviation 1": the one line for columns that are all plain numbers.
std::string PlainLine(const std::vector<ModelColumn>& columns)
{
    const auto numbers = std::size_t(std::count_if(
        columns.begin(), columns.end(), [](const ModelColumn& column) { return column.kind == ColumnKind::Number; }));
    return "columns: " + std::to_string(numbers) + (numbers == 1 ? " number, an input" : " numbers, each an input") +
           " scaled to mean 0 and standard deviation 1";
}

// How the cells were separated: "comma-separated", "'|'-separated".
std::string Separated(char delimiter)
{
    switch (delimiter) {
    case ',':
        return "comma-separated";
    case ';':
        return "semicolon-separated";
    case '\t':
        return "tab-separated";
    case ' ':
        return "space-separated, a run of spaces one delimiter";
    default:
        return Quoted(std::string_view(&delimiter, 1)) + "-separated";
    }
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

// The characters of UTF-8 text, as a terminal lines them up: a byte that
// is not a continuation byte starts one (and a byte that is not UTF-8 is one).
std::size_t Characters(const std::string& text)
{
    return std::size_t(std::count_if(text.begin(), text.end(),
                                     [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }));
}

// `text` followed by spaces to `width` characters (none when it is wider).
std::string Padded(const std::string& text, std::size_t width)
{
    return text + std::string(width - std::min(width, Characters(text)), ' ');
}

}  // namespace

std::string DataLine(const Table& table)
{
    std::string line = "fit " + table.source + ": " + Counted(table.rows, "row") + ", " +
                       Counted(table.ColumnCount(), "column") + " (";
    if (table.fann) {
        return line + "FANN's format, " + std::to_string(table.fannInputs) + " inputs)";
    }
    line += Separated(table.delimiter);
    // The decimal mark where it is not the point every other delimiter has by default.
    if (table.decimal == ',') {
        line += ", decimal comma";
    } else if (table.delimiter == ';') {
        line += ", decimal point";
    }
    if (!table.header) {
        return line + ", no header: --header if the first row names the columns)";
    }
    return line + (table.headerReason.empty() ? ", a header)"
                                              : ", a header: " + table.headerReason + "; --no-header if it is data)");
}

std::string SkippedLine(std::size_t skipped)
{
    return Counted(skipped, "row") + " without a target left out";
}

std::vector<std::string> ColumnTable(const std::vector<ModelColumn>& columns)
{
    if (AllPlain(columns)) {
        return {PlainLine(columns)};
    }
    std::vector<std::string> lines;
    std::size_t width = 6;
    std::string ignored;
    for (const ModelColumn& column : columns) {
        if (const std::size_t shown = Characters(Shown(column.name)); shown <= kNameCell) {
            width = std::max(width, shown);
        }
        if (column.kind == ColumnKind::Ignored) {
            ignored += (ignored.empty() ? "" : ", ") + Shown(column.name);
        }
    }
    lines.push_back(Padded("column", width) + "  kind      inputs  why");
    for (const ModelColumn& column : columns) {
        std::string name = Shown(column.name);
        if (Characters(name) > kNameCell) {
            lines.push_back(std::move(name));  // whole, on its own line; its row below starts blank
            name.clear();
        }
        lines.push_back(Padded(name, width) + "  " + Padded(KindName(column.kind), 10) +
                        Padded(std::to_string(column.Inputs()), 8) + Why(column));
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
           Counted(std::size_t(epochs), "epoch") + ", kept epoch " + std::to_string(model.trained);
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
    return "fit: " + Counted(rows, "row") + ", " + Counted(columns, "column") + " (" +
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
    if (AllPlain(columns)) {
        return {PlainLine(columns)};
    }
    std::vector<std::string> lines;
    for (const ModelColumn& column : columns) {
        if (!Plain(column) || !column.reason.empty()) {
            lines.push_back("column " + Shown(column.name) + ": " + KindName(column.kind) +
                            (column.indicator ? ", and 1 where missing" : "") +
                            (column.reason.empty() ? "" : " (" + column.reason + ")"));
        }
    }
    return lines;
}

}  // namespace brelvik::fitting
