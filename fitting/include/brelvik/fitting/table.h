#pragma once

// Reading a data table: the rows a network is fitted to, evaluated on or
// asked to predict, each column's cells as found (numbers, text, missing).
// What becomes of a column (an input, a target, left out) is decided later,
// by Fit (fit.h) from the training rows, and saved in the model.
//
// Two formats are read, told apart by the first line:
//
// - FANN's plain training data: a first line of three whole numbers
//   "pairs inputs outputs" separated by spaces, then for each pair a line of
//   its inputs and a line of its outputs, values separated by spaces or tabs.
//   Outputs that are one-hot in every pair (one 1, the others 0 or -1)
//   become one class column, "class", holding the number of the unit that is
//   1; other outputs are numeric columns output1.. .
// - CSV: cells separated by the delimiter, by default the one of comma,
//   semicolon and tab that splits the first lines into the same number of
//   cells; a cell in double quotes may hold the delimiter, line breaks and
//   doubled quotes; lines end in LF, CRLF or a lone CR; a UTF-8 byte order
//   mark is skipped; blank lines (nothing or spaces) are ignored. A first
//   row is a header when told so or, by default, when one of its cells is
//   text above a number or a missing cell, when all its cells are text, or
//   when its cells are the consecutive whole numbers 0..n-1 or 1..n (as
//   pandas writes a header of numbers). A first row in which a single cell
//   is text above a number while the others above numbers are numbers is
//   refused: it is a typo or a header, and the user must say which.
//   Without a header the columns are named by their numbers from 1.
//
// Numbers are read the same in every locale: decimal or exponent form, an
// optional sign ("+-3" is not a number); the decimal mark is a point or,
// with semicolons as the delimiter, a comma or a point. A number too small
// for a double (1e-400) reads as 0; one too large (1e999) and "inf" are
// errors. Spaces around an unquoted cell are ignored. An empty cell and
// the markers NA, N/A, NaN, null, None and ? (in any case) are missing.
//
// Reading streams through the input: memory holds the cells as read (eight
// bytes a number, two where a column's numbers run to small whole numbers
// and missing cells, see NumberPieces; a small index more a text cell, each
// distinct text) and at most one line of text; a line longer than kLineLimit
// bytes is an error. Nothing is allocated from a count the file declares
// before the rows that fill it are read.
//
// Where it is done, in fitting/src: records.cpp cuts the input into records,
// cells.cpp reads a cell, csv_reader.cpp and fann_reader.cpp the two formats,
// table.cpp holds the entry points below; the storage is columns.h.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "brelvik/fitting/columns.h"
#include "brelvik/fitting/errors.h"

namespace brelvik::fitting {

// The longest line read, in bytes.
inline constexpr std::size_t kLineLimit = std::size_t{64} << 20;

enum class HeaderMode { Detect, Present, Absent };

struct ReadOptions {
    char delimiter = 0;  // 0: detected among ',', ';' and '\t'
    char decimal = 0;    // 0: ',' (or '.') with ';' as the delimiter, '.' otherwise
    HeaderMode header = HeaderMode::Detect;
    // When not empty, a first row equal to these names is a header (the
    // columns of the model that reads the table).
    std::vector<std::string> expectedNames;
    // Asked between pieces of the input; returning true stops reading with
    // Interrupted. The library installs no signal handler: the program does,
    // and sets what this reads.
    std::function<bool()> interrupted;
};

// The line where each row starts, kept as the rows where the count jumps
// (blank lines, line breaks in cells): most files cost nothing per row.
class RowLines {
public:
    void push_back(std::int64_t line)
    {
        if (jumps_.empty() || line != (*this)[rows_ - 1] + 1) {
            jumps_.push_back({rows_, line});
        }
        ++rows_;
    }
    std::int64_t operator[](std::size_t row) const noexcept
    {
        std::size_t low = 0;
        std::size_t high = jumps_.size();
        while (high - low > 1) {  // the last jump at or before `row`
            const std::size_t middle = (low + high) / 2;
            (jumps_[middle].row <= row ? low : high) = middle;
        }
        return jumps_[low].line + std::int64_t(row - jumps_[low].row);
    }
    std::size_t size() const noexcept { return rows_; }

private:
    struct Jump {
        std::size_t row;
        std::int64_t line;
    };
    std::vector<Jump> jumps_;
    std::size_t rows_ = 0;
};

// A table's cells by column, rows in file order.
struct Table {
    std::string source;          // the file as the user named it ("-" standard input)
    bool fann = false;           // read from FANN's format
    std::size_t fannInputs = 0;  // FANN: the first fannInputs columns are inputs, the rest outputs
    bool header = false;         // the names come from a header row
    std::string headerReason;    // why a header was detected; empty when told or none
    std::string renamed;         // how columns of the same name were told apart (NameApart); empty when none
    char delimiter = ',';
    char decimal = '.';
    std::vector<Column> columns;
    std::size_t rows = 0;
    RowLines lines;  // the line where each row starts

    std::size_t ColumnCount() const noexcept { return columns.size(); }
    // "data.csv line 12, column 5 (species)", for messages.
    std::string Where(std::size_t row, std::size_t column) const;
};

// Tells apart the names of columns named alike by their position, as
// pandas names them: the second 'a' becomes 'a.1', the third 'a.2', and a
// name so made that is taken already gains another number ('a.1.1'). The
// readers and TableFromCells name a table's columns so, that options,
// messages and model files name each column alike. Returns what was renamed,
// in a line ("columns named alike are told apart by position, as pandas
// names them: column 2 'a' is 'a.1'"), or an empty text when no name was
// taken twice.
std::string NameApart(std::vector<std::string>& names);

// Reads the file at `path` ("-" for the standard input). Throws DataError
// when it cannot be read ("cannot open data.csv: No such file or
// directory"), is empty or has no data rows, has a row with fewer or more
// cells than the first, a line longer than kLineLimit, or a first row that is
// neither clearly data nor a header; Interrupted when options.interrupted
// says so.
Table ReadTable(const std::string& path, const ReadOptions& options = {});

// Reads a table from text already in memory; `source` names it in messages.
Table ParseTable(std::string_view text, const std::string& source, const ReadOptions& options = {});

// Makes a table from cells already in memory, one vector of texts per column,
// each cell read as a CSV cell is (numbers with the decimal mark given,
// missing markers); `names` are the columns' names. Throws DataError when the
// columns differ in length.
Table TableFromCells(const std::vector<std::string>& names, const std::vector<std::vector<std::string>>& cells,
                     const std::string& source, char decimal = '.');

// Adds one cell held as text to the end of `table`'s column `column`, read
// as a CSV file's cell is: a number (with table.decimal as the decimal
// mark, spaces around it aside), a missing marker (NA, None, ...) or text.
// What a program holds as text ("52000.5", a frame read as strings) so
// reads as the same file's cell would. `line` names the cell in messages;
// throws DataError for a number that cannot be used ("1e999 is out of
// range"). The caller counts the table's rows and lines.
void AddCell(Table& table, std::size_t column, std::string_view text, std::int64_t line);

}  // namespace brelvik::fitting
