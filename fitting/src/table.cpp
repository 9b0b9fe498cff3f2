// The table's entry points: ReadTable and ParseTable choose the format by
// the first line and hand the records to its reader (csv_reader.cpp,
// fann_reader.cpp); TableFromCells reads cells a program already holds, as
// a CSV cell is read. The pieces they share are cells.h and records.h.
#include "brelvik/fitting/table.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "cells.h"
#include "readers.h"
#include "records.h"

namespace brelvik::fitting {

using namespace reading;

namespace {

Table Read(Input& input, const std::string& source, const ReadOptions& options)
{
    Table table;
    table.source = source;
    Records records(input, source);
    records.SkipByteOrderMark();
    const std::size_t peek = std::size_t{64} << 10;
    const std::string_view start = records.Peek(peek);
    const auto counts = options.delimiter == 0 || options.delimiter == ',' || options.delimiter == ';'
                            ? FannCounts(start)
                            : std::nullopt;
    if (counts) {
        ReadFann(records, table, *counts);
    } else {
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
    const std::string source = standardInput ? "standard input" : path;
    Input input(descriptor, source, options);
    return Read(input, source, options);
}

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
    const std::size_t rows = cells.empty() ? 0 : cells.front().size();
    for (std::size_t column = 0; column < names.size(); ++column) {
        if (cells[column].size() != rows) {
            throw DataError(source + ": column " + std::to_string(column + 1) + " (" + names[column] + ") has " +
                            std::to_string(cells[column].size()) + " cells, the first has " + std::to_string(rows));
        }
        table.columns.emplace_back(names[column]);
    }
    std::vector<std::string_view> row(names.size());
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t column = 0; column < names.size(); ++column) {
            row[column] = Trimmed(cells[column][r]);
        }
        AddRow(table, row, std::int64_t(r + 2));
    }
    if (rows == 0) {
        throw DataError(source + ": no data rows");
    }
    return table;
}

}  // namespace brelvik::fitting
