// Reading CSV: the delimiter (detected from the first lines unless told),
// the decision whether the first row is a header, and the split of each
// record into cells. Only the first two rows are held apart, for the header
// decision; every later row goes straight into the columns.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cells.h"
#include "readers.h"

namespace brelvik::fitting::reading {

namespace {

// Splits a CSV record into trimmed cells, quotes removed; a cell with doubled
// quotes is unescaped into `storage`.
void SplitCells(std::string_view record, char delimiter, const std::string& source, std::int64_t line,
                std::vector<std::string_view>& cells, std::vector<std::string>& storage)
{
    cells.clear();
    storage.clear();
    storage.reserve(record.size() / 2 + 1);  // pointers into it stay valid
    std::size_t pos = 0;
    for (;;) {
        while (pos < record.size() && (record[pos] == ' ' || record[pos] == '\t') && record[pos] != delimiter) {
            ++pos;
        }
        if (pos < record.size() && record[pos] == '"') {
            const std::size_t start = ++pos;
            std::string* unescaped = nullptr;
            for (;;) {
                const std::size_t quote = record.find('"', pos);
                if (quote == std::string_view::npos) {
                    throw DataError(At(source, line) + ": a quoted cell is not closed");
                }
                if (quote + 1 < record.size() && record[quote + 1] == '"') {
                    if (unescaped == nullptr) {
                        unescaped = &storage.emplace_back();
                        unescaped->assign(record.substr(start, quote - start));
                    } else {
                        unescaped->append(record.substr(pos, quote - pos));
                    }
                    unescaped->push_back('"');
                    pos = quote + 2;
                    continue;
                }
                if (unescaped != nullptr) {
                    unescaped->append(record.substr(pos, quote - pos));
                    cells.push_back(*unescaped);
                } else {
                    cells.push_back(record.substr(start, quote - start));
                }
                pos = quote + 1;
                break;
            }
            while (pos < record.size() && (record[pos] == ' ' || record[pos] == '\t') && record[pos] != delimiter) {
                ++pos;
            }
            if (pos < record.size() && record[pos] != delimiter) {
                throw DataError(At(source, line) + ": text after the closing quote of a cell");
            }
        } else {
            const std::size_t end = std::min(record.find(delimiter, pos), record.size());
            cells.push_back(Trimmed(record.substr(pos, end - pos)));
            pos = end;
        }
        if (pos >= record.size()) {
            return;
        }
        ++pos;  // the delimiter
        if (pos == record.size()) {
            cells.push_back({});
            return;
        }
    }
}

// The cells a record splits into for `delimiter`, quotes counted but not
// removed.
std::size_t CountCells(std::string_view line, char delimiter)
{
    std::size_t cells = 1;
    bool quoted = false;
    for (const char c : line) {
        quoted = c == '"' ? !quoted : quoted;
        cells += !quoted && c == delimiter;
    }
    return cells;
}

// The delimiter among ',', ';' and tab that splits the first lines of `text`
// into the same number of cells, the most of them; ',' if none does.
char DetectDelimiter(std::string_view text, bool whole)
{
    std::vector<std::string_view> lines;
    for (std::size_t pos = 0; pos < text.size() && lines.size() < 20;) {
        const std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos && !whole) {
            break;  // a line cut short
        }
        const std::string_view line = text.substr(pos, std::min(end, text.size()) - pos);
        if (!Trimmed(line).empty()) {
            lines.push_back(line);
        }
        pos = end == std::string_view::npos ? text.size() : end + 1;
    }
    char best = 0;
    std::size_t bestCells = 1;
    for (const char delimiter : {',', ';', '\t'}) {
        std::optional<std::size_t> cells;
        bool same = true;
        for (const std::string_view line : lines) {
            const std::size_t count = CountCells(line, delimiter);
            same = same && (!cells || *cells == count);
            cells = count;
        }
        if (same && cells && *cells > bestCells) {
            best = delimiter;
            bestCells = *cells;
        }
    }
    if (best != 0) {
        return best;
    }
    // No delimiter splits every line alike: the one that splits the first most.
    for (const char delimiter : {',', ';', '\t'}) {
        if (!lines.empty() && CountCells(lines.front(), delimiter) > bestCells) {
            best = delimiter;
            bestCells = CountCells(lines.front(), delimiter);
        }
    }
    return best != 0 ? best : ',';
}

// Whether the cells are the whole numbers 0..n-1 or 1..n in order, a first
// empty cell (an index's header) allowed.
bool ConsecutiveNumbers(const std::vector<std::string>& cells, char decimal)
{
    std::size_t first = !cells.empty() && cells.front().empty() ? 1 : 0;
    if (cells.size() - first < 2) {
        return false;
    }
    const Parsed start = ParseCell(cells[first], decimal);
    if (start.kind != CellKind::Number || (start.value != 0.0 && start.value != 1.0)) {
        return false;
    }
    for (std::size_t n = first; n < cells.size(); ++n) {
        const Parsed parsed = ParseCell(cells[n], decimal);
        if (parsed.kind != CellKind::Number || parsed.value != start.value + double(n - first)) {
            return false;
        }
    }
    return true;
}

// Whether the first row is a header, and why; throws for a first row that
// holds one text cell above a number among numbers.
bool IsHeader(Table& table, const std::vector<std::string>& first, const std::vector<std::string_view>* second,
              std::int64_t line, const ReadOptions& options)
{
    switch (options.header) {
    case HeaderMode::Present:
        return true;
    case HeaderMode::Absent:
        return false;
    case HeaderMode::Detect:
        break;
    }
    if (!options.expectedNames.empty() && first == options.expectedNames) {
        table.headerReason = "its names are the model's columns";
        return true;
    }
    // Without a second row only the first row's own cells can decide.
    std::vector<CellKind> kinds;
    for (const std::string& cell : first) {
        kinds.push_back(ParseCell(cell, table.decimal).kind);
    }
    const bool allText = std::all_of(kinds.begin(), kinds.end(), [](CellKind kind) { return kind == CellKind::Text; });
    if (second == nullptr) {
        if (allText) {
            table.headerReason = "all its cells are text and no row follows";
        }
        return allText;
    }
    if (ConsecutiveNumbers(first, table.decimal)) {
        table.headerReason = "its cells are the numbers " + first[first.front().empty() ? 1 : 0] + " to " +
                             first.back() + ", as pandas names columns";
        return true;
    }
    // Otherwise each first cell is set against the cell below it: text above
    // a number names a column, unless it is the one text among numbers.
    std::vector<std::size_t> textOverNumber;
    std::size_t numberOverNumber = 0;
    bool textOverMissing = false;
    for (std::size_t column = 0; column < first.size() && column < second->size(); ++column) {
        const CellKind below = ParseCell((*second)[column], table.decimal).kind;
        if (below == CellKind::Number) {
            if (kinds[column] == CellKind::Text) {
                textOverNumber.push_back(column);
            }
            numberOverNumber += kinds[column] == CellKind::Number;
        }
        textOverMissing = textOverMissing || (below == CellKind::Missing && kinds[column] == CellKind::Text);
    }
    if (textOverNumber.size() == 1 && numberOverNumber > 0) {
        const std::size_t column = textOverNumber.front();
        throw DataError(CellAt(table.source, line, column + 1, std::to_string(column + 1)) + ": " +
                        Quoted(first[column]) +
                        " is not a number, while the first row's other cells above numbers are: mend the cell, "
                        "or say --header if the first row names the columns");
    }
    if (!textOverNumber.empty()) {
        table.headerReason = "it has text above numbers";
        return true;
    }
    if (allText && textOverMissing) {
        table.headerReason = "it has text above missing cells";
        return true;
    }
    return false;
}

}  // namespace

void ReadCsv(Records& records, Table& table, const ReadOptions& options, std::string_view start, bool whole)
{
    // The delimiter and decimal mark first: they decide how every record splits.
    table.delimiter = options.delimiter != 0 ? options.delimiter : DetectDelimiter(start, whole);
    table.decimal = options.decimal != 0 ? options.decimal : table.delimiter == ';' ? ',' : '.';
    std::string_view record;
    std::int64_t line = 0;
    std::vector<std::string_view> cells;
    std::vector<std::string> storage;
    if (!records.Next(table.delimiter, record, line)) {
        throw DataError(table.source + ": the file is empty");
    }
    SplitCells(record, table.delimiter, table.source, line, cells, storage);
    // The first row is kept apart: reading the next one reuses the buffer.
    const std::vector<std::string> first(cells.begin(), cells.end());
    const std::int64_t firstLine = line;
    const bool haveSecond = records.Next(table.delimiter, record, line);
    if (haveSecond) {
        SplitCells(record, table.delimiter, table.source, line, cells, storage);
    }
    // The first two rows decide the header; then every row goes straight to the columns.
    table.header = IsHeader(table, first, haveSecond ? &cells : nullptr, firstLine, options);
    table.columns.reserve(first.size());  // not twice their room while they are moved
    for (std::size_t column = 0; column < first.size(); ++column) {
        table.columns.emplace_back(table.header ? first[column] : std::to_string(column + 1));
    }
    if (!table.header) {
        const std::vector<std::string_view> firstCells(first.begin(), first.end());
        AddRow(table, firstCells, firstLine);
    }
    if (haveSecond) {
        AddRow(table, cells, line);
        while (records.Next(table.delimiter, record, line)) {
            SplitCells(record, table.delimiter, table.source, line, cells, storage);
            AddRow(table, cells, line);
        }
    }
    if (table.rows == 0) {
        throw DataError(table.source + ": no data rows, only a header");
    }
}

}  // namespace brelvik::fitting::reading
