// Reading CSV: the delimiter (detected from the first lines unless told),
// the decision whether the first row is a header, and the split of each
// record into cells. Only the first two rows are held apart, for the header
// decision; every later row goes straight into the columns.
#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "brelvik/fitting/dates.h"
#include "cells.h"
#include "readers.h"

namespace brelvik::fitting::reading {

namespace {

bool Blank(char c)
{
    return c == ' ' || c == '\t';
}

// Splits a CSV record into trimmed cells, quotes removed; a cell with doubled
// quotes is unescaped into `storage`, a deque so that the cells' views stay
// valid as it grows, without room kept for cells that need none.
void SplitCells(std::string_view record, char delimiter, const std::string& source, std::int64_t line,
                std::vector<std::string_view>& cells, std::deque<std::string>& storage)
{
    cells.clear();
    storage.clear();
    // With spaces as the delimiter a run of spaces and tabs is one delimiter,
    // as files aligned in columns have them; other delimiters stand alone.
    const bool runs = delimiter == ' ';
    auto skipBlanks = [&](std::size_t pos) {
        while (pos < record.size() && Blank(record[pos]) && (runs || record[pos] != delimiter)) {
            ++pos;
        }
        return pos;
    };
    std::size_t pos = skipBlanks(0);
    for (;;) {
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
            const std::size_t closed = pos;
            pos = skipBlanks(pos);
            if (pos < record.size() && (runs ? pos == closed : record[pos] != delimiter)) {
                throw DataError(At(source, line) + ": text after the closing quote of a cell");
            }
        } else {
            const std::size_t end =
                std::min(runs ? record.find_first_of(" \t", pos) : record.find(delimiter, pos), record.size());
            cells.push_back(Trimmed(record.substr(pos, end - pos)));
            pos = runs ? skipBlanks(end) : end;
        }
        if (pos >= record.size()) {
            return;
        }
        if (runs) {
            continue;
        }
        ++pos;  // the delimiter
        pos = skipBlanks(pos);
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
    std::size_t cells = delimiter == ' ' ? 0 : 1;
    bool quoted = false;
    bool inCell = false;  // spaces: within a run of other characters
    for (const char c : line) {
        if (delimiter == ' ' && !quoted && Blank(c)) {
            inCell = false;
            continue;
        }
        if (delimiter == ' ' && !inCell) {
            inCell = true;
            ++cells;
        }
        quoted = c == '"' ? !quoted : quoted;
        cells += delimiter != ' ' && !quoted && c == delimiter;
    }
    return cells;
}

// Whether `lines` split alike into more than one cell: every line into the
// same count, or the first into one fewer (the header R's write.table gives
// a table with row names, which has no name for them).
bool SplitAlike(const std::vector<std::string_view>& lines, char delimiter, std::size_t& cells)
{
    std::optional<std::size_t> count;
    for (std::size_t n = 1; n < lines.size(); ++n) {
        const std::size_t here = CountCells(lines[n], delimiter);
        if (count && *count != here) {
            return false;
        }
        count = here;
    }
    const std::size_t first = lines.empty() ? 0 : CountCells(lines.front(), delimiter);
    cells = count.value_or(first);
    return cells > 1 && (first == cells || first + 1 == cells);
}

// The delimiter among ',', ';' and tab that splits the first lines of `text`
// into the same number of cells, the most of them, else spaces if they do;
// ',' if none does.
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
        std::size_t cells = 0;
        if (SplitAlike(lines, delimiter, cells) && cells > bestCells) {
            best = delimiter;
            bestCells = cells;
        }
    }
    // Spaces only where no other delimiter splits the lines alike: text cells
    // of the others hold spaces.
    if (std::size_t cells = 0; best == 0 && SplitAlike(lines, ' ', cells)) {
        best = ' ';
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
    if (!options.expectedNames.empty() && first.size() == options.expectedNames.size() && [&first] {
            std::vector<std::string> apart = first;
            NameApart(apart);
            return apart;
        }() == options.expectedNames) {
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
        CellKind below = ParseCell((*second)[column], table.decimal).kind;
        // A name above a date reads as a name above a number.
        if (below == CellKind::Text && kinds[column] == CellKind::Text &&
            ReadDate((*second)[column]).form != DateForm::None && ReadDate(first[column]).form == DateForm::None) {
            below = CellKind::Number;
        }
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
    if (table.decimal == table.delimiter) {
        // "1,5" would be one number and two cells at once.
        throw DataError(table.source + ": the decimal mark " + Quoted(std::string_view(&table.decimal, 1)) +
                        " is also the delimiter between cells" +
                        (options.delimiter == 0 ? " (detected from the first lines)" : "") +
                        ": a fraction could not be told from two cells; name another delimiter or decimal mark");
    }
    std::string_view record;
    std::int64_t line = 0;
    std::vector<std::string_view> cells;
    std::deque<std::string> storage;
    if (!records.Next(table.delimiter, record, line)) {
        throw DataError(table.source + ": the file is empty");
    }
    SplitCells(record, table.delimiter, table.source, line, cells, storage);
    // The first row is kept apart: reading the next one reuses the buffer.
    std::vector<std::string> first(cells.begin(), cells.end());
    const std::int64_t firstLine = line;
    const bool haveSecond = records.Next(table.delimiter, record, line);
    if (haveSecond) {
        SplitCells(record, table.delimiter, table.source, line, cells, storage);
    }
    // R's write.table names every column but the row names': a first row of
    // text one cell short is such a header, its first name empty.
    const bool rowNames = haveSecond && first.size() + 1 == cells.size() && options.header != HeaderMode::Absent &&
                          std::all_of(first.begin(), first.end(), [&](const std::string& cell) {
                              return ParseCell(cell, table.decimal).kind == CellKind::Text;
                          });
    if (rowNames) {
        first.insert(first.begin(), std::string());
    }
    // The first two rows decide the header; then every row goes straight to the columns.
    table.header = IsHeader(table, first, haveSecond ? &cells : nullptr, firstLine, options);
    if (rowNames && table.header) {
        table.headerReason = "it names every column but the first, as R writes a table with row names";
    }
    table.columns.reserve(first.size());
    if (table.header) {
        table.renamed = NameApart(first);
    }
    for (std::size_t column = 0; column < first.size(); ++column) {
        table.columns.emplace_back(table.header ? std::move(first[column]) : std::to_string(column + 1));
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
