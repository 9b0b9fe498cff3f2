// Reading a cell: a number (decimal or exponent form, the decimal mark a
// point or, where told, a comma), a missing marker, or text; and a row of
// cells into the table's columns. The parse and the row live together: they
// run once per cell, the reader's innermost work.
#include "cells.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

namespace brelvik::fitting {
namespace reading {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The missing markers, by their number from 1 as Column keeps it (0: the empty cell).
constexpr std::array<std::string_view, 7> kMarkers = {"", "NA", "N/A", "NaN", "null", "None", "?"};

// The marker's number, or -1 for a cell that is none.
int MissingMarker(std::string_view text)
{
    for (std::size_t marker = 0; marker < kMarkers.size(); ++marker) {
        if (EqualsIgnoringCase(text, kMarkers[marker])) {
            return int(marker);
        }
    }
    return -1;
}

}  // namespace

std::string_view Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string At(const std::string& source, std::int64_t line)
{
    return source + " line " + std::to_string(line);
}

std::string CellAt(const std::string& source, std::int64_t line, std::size_t column, const std::string& name)
{
    std::string where = At(source, line) + ", column " + std::to_string(column);
    if (name != std::to_string(column)) {
        where += " (" + name + ")";
    }
    return where;
}

Parsed ParseCell(std::string_view text, char decimal)
{
    // Spaces inside a quoted cell ("  12", as R pads the numbers it writes
    // as text) do not make a number or a marker text.
    text = Trimmed(text);
    Parsed parsed;
    const bool digitFirst = !text.empty() && text.front() >= '0' && text.front() <= '9';
    if (const int marker = digitFirst ? -1 : MissingMarker(text); marker >= 0) {
        parsed.kind = CellKind::Missing;
        parsed.marker = unsigned(marker);
        return parsed;
    }
    std::array<char, 64> copy{};
    if (decimal == ',' && text.find(',') != std::string_view::npos) {
        if (text.size() > copy.size() || std::count(text.begin(), text.end(), ',') != 1 ||
            text.find('.') != std::string_view::npos) {
            return parsed;
        }
        std::copy(text.begin(), text.end(), copy.begin());
        *std::find(copy.begin(), copy.end(), ',') = '.';
        text = {copy.data(), text.size()};
    }
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
            return parsed;
        }
    }
    // Only digits, a point or a sign may start a number: "inf" and "nan" are
    // text, "1e5" is a number.
    if (digits.empty() ||
        !(std::isdigit(static_cast<unsigned char>(digits.front())) || digits.front() == '.' || digits.front() == '-')) {
        return parsed;
    }
    if (digits.front() == '-' && digits.size() > 1 && !std::isdigit(static_cast<unsigned char>(digits[1])) &&
        digits[1] != '.') {
        return parsed;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (end != digits.data() + digits.size() || error == std::errc::invalid_argument) {
        return parsed;
    }
    parsed.kind = CellKind::Number;
    if (error == std::errc::result_out_of_range) {
        // Too small reads as zero; too large is refused. The exponent's sign
        // (or a mantissa below 1 without one) tells which.
        const std::size_t exponent = digits.find_first_of("eE");
        const bool small = exponent != std::string_view::npos
                               ? digits.substr(exponent + 1).starts_with('-')
                               : Trimmed(digits).starts_with("0") || digits.starts_with("-0") ||
                                     digits.starts_with(".") || digits.starts_with("-.");
        if (small) {
            parsed.value = digits.front() == '-' ? -0.0 : 0.0;
        } else {
            parsed.problem = "is out of range";
        }
        return parsed;
    }
    parsed.value = value;
    if (!std::isfinite(value)) {
        parsed.problem = "is not finite";
    }
    return parsed;
}

void AddRow(Table& table, const std::vector<std::string_view>& cells, std::int64_t line)
{
    if (cells.size() != table.columns.size()) {
        throw DataError(At(table.source, line) + ": " + std::to_string(cells.size()) + " cells, " +
                        (table.header ? "the header has " : "the first row has ") +
                        std::to_string(table.columns.size()));
    }
    for (std::size_t column = 0; column < cells.size(); ++column) {
        AddCell(table, column, cells[column], line);
    }
    table.lines.push_back(line);
    ++table.rows;
}

}  // namespace reading

void AddCell(Table& table, std::size_t column, std::string_view text, std::int64_t line)
{
    using namespace reading;
    const Parsed parsed = ParseCell(text, table.decimal);
    Column& target = table.columns[column];
    if (parsed.problem != nullptr) {
        throw DataError(CellAt(table.source, line, column + 1, target.name) + ": " + Quoted(text) + " " +
                        parsed.problem);
    }
    switch (parsed.kind) {
    case CellKind::Number:
        target.AddNumber(parsed.value);
        break;
    case CellKind::Missing:
        target.AddMissing(parsed.marker, Trimmed(text));
        break;
    case CellKind::Text:
        target.AddText(text);
        break;
    }
}

}  // namespace brelvik::fitting
