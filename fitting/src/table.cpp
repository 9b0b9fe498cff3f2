// The table's entry points: ReadTable and ParseTable choose the format by
// the first line and hand the records to its reader (csv_reader.cpp,
// fann_reader.cpp); TableFromCells reads cells a program already holds, as
// a CSV cell is read. The pieces they share are cells.h and records.h.
#include "brelvik/fitting/table.h"

#include <cerrno>
#include <cstring>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cells.h"
#include "readers.h"
#include "records.h"

namespace brelvik::fitting {

using namespace reading;

namespace {

// Skips a byte order mark, then peeks up to 64 KiB to choose the format. That same window is
// handed to the CSV reader, so the delimiter is detected from the bytes the FANN check saw, before
// any record is consumed.
Table Read(Input& input, const std::string& source, const ReadOptions& options)
{
    Table table;
    table.source = source;
    Records records(input, source);
    records.SkipByteOrderMark();
    const std::size_t peek = std::size_t{64} << 10;
    const std::string_view start = records.Peek(peek);
    // FANN's first line is tried only when the delimiter is unset, ',' or ';'. Any other delimiter
    // that was asked for goes straight to CSV.
    const auto counts = options.delimiter == 0 || options.delimiter == ',' || options.delimiter == ';'
                            ? FannCounts(start)
                            : std::nullopt;
    if (counts) {
        ReadFann(records, table, *counts);
    } else {
        // Peek returns fewer than `peek` bytes only when the input has ended, so a short `start`
        // is the whole input.
        ReadCsv(records, table, options, start, start.size() < peek);
    }
    return table;
}

}  // namespace

std::string Table::Where(std::size_t row, std::size_t column) const
{
    return CellAt(source, lines[row], column + 1, columns[column].name);
}

Table ParseTable(std::string_view text, const std::string& source, const ReadOptions& options)
{
    Input input(text, source, options);
    return Read(input, source, options);
}

Table ReadTable(const std::string& path, const ReadOptions& options)
{
    const bool standardInput = path == "-";
    const int descriptor = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        throw DataError("cannot open " + path + ": " + std::strerror(errno));
    }
    // Closes the descriptor on every way out, including the folder check's throw and the readers'
    // throws. Standard input is never closed.
    struct Closer {
        int descriptor;
        bool close;
        ~Closer()
        {
            if (close) {
                ::close(descriptor);
            }
        }
    } closer{descriptor, !standardInput};
    // A failing fstat is not treated as an error here; only a folder is refused before reading.
    struct stat status {};
    if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
        throw DataError("cannot read " + path + ": it is a folder, not a data file");
    }
    const std::string source = standardInput ? "standard input" : path;
    Input input(descriptor, source, options);
    return Read(input, source, options);
}

// Suffixes each repeat with ".N" until the name is unused. Example: "a", "a", "a.1" becomes "a",
// "a.1", "a.1.1", because the second "a" takes "a.1" and the third then finds "a.1" taken. Returns
// an empty string when nothing changed; the message names at most three renames and adds the total
// beyond that.
std::string NameApart(std::vector<std::string>& names)
{
    std::unordered_map<std::string, std::size_t> counts;
    std::string said;
    std::size_t renamed = 0;
    for (std::size_t column = 0; column < names.size(); ++column) {
        std::string name = names[column];
        std::size_t count = counts[name];
        while (count > 0) {
            counts[name] = count + 1;
            const std::string number = std::to_string(count);
            name.push_back('.');
            name.append(number);
            count = counts[name];
        }
        counts[name] = count + 1;
        if (name != names[column]) {
            if (++renamed <= 3) {
                said += (renamed == 1 ? "" : ", ") + std::string("column ") + std::to_string(column + 1) + " " +
                        Quoted(names[column]) + " is " + Quoted(name);
            }
            names[column] = std::move(name);
        }
    }
    if (renamed == 0) {
        return {};
    }
    return "columns named alike are told apart by position, as pandas names them: " + said +
           (renamed > 3 ? " (" + std::to_string(renamed) + " in all)" : "");
}

// `cells` is held by column, `cells[column][row]`. The row count comes from the first column, and
// every other column must match it.
Table TableFromCells(const std::vector<std::string>& names, const std::vector<std::vector<std::string>>& cells,
                     const std::string& source, char decimal)
{
    if (names.size() != cells.size()) {
        throw DataError(source + ": " + std::to_string(names.size()) + " names for " + std::to_string(cells.size()) +
                        " columns");
    }
    Table table;
    table.source = source;
    table.header = true;
    table.decimal = decimal;
    // The renamed copy names the table's columns, while error messages quote the names as given.
    std::vector<std::string> apart = names;
    table.renamed = NameApart(apart);
    const std::size_t rows = cells.empty() ? 0 : cells.front().size();
    for (std::size_t column = 0; column < names.size(); ++column) {
        if (cells[column].size() != rows) {
            throw DataError(source + ": column " + std::to_string(column + 1) + " (" + names[column] + ") has " +
                            std::to_string(cells[column].size()) + " cells, the first has " + std::to_string(rows));
        }
        table.columns.emplace_back(apart[column]);
    }
    std::vector<std::string_view> row(names.size());
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t column = 0; column < names.size(); ++column) {
            row[column] = Trimmed(cells[column][r]);
        }
        AddRow(table, row, std::int64_t(r + 2));
    }
    // Checked after the column checks, so no names and no cells, or columns without cells, end
    // here.
    if (rows == 0) {
        throw DataError(source + ": no data rows");
    }
    return table;
}

}  // namespace brelvik::fitting
