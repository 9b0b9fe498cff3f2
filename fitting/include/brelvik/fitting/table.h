#pragma once

// Reading a data table: the rows a network is fitted to, evaluated on or
// asked to predict.
//
// Two formats are read, told apart by the first line:
//
// - FANN's plain training data: a first line of three whole numbers
//   "pairs inputs outputs" separated by spaces, then for each pair a line of
//   its inputs and a line of its outputs, values separated by spaces or tabs.
//   Every output is a numeric target.
// - CSV: cells separated by the delimiter (a comma unless told otherwise);
//   a cell in double quotes may hold the delimiter, line breaks and doubled
//   quotes; lines end in LF or CRLF; a UTF-8 byte order mark is skipped and
//   blank lines are ignored. A first row is a header when told so or, by
//   default, when one of its cells is not a number while the cell below it
//   is (a file of one row has a header if none of its cells is a number).
//   Without a header the columns are named by their numbers from 1.
//
// Numbers are read with std::from_chars, the same in every locale: decimal
// or exponent form, an optional sign; spaces around an unquoted cell are
// ignored. A value that is not finite ("nan", "inf", 1e999) is refused.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "brelvik/errors.h"

namespace brelvik::fitting {

// Bad data: the message names the file and, where there is one, the line and
// the column ("data.csv line 4, column 2 (width): 'x' is not a number").
class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the target columns of a table are.
enum class TargetKind {
    Class,    // one column of class names (text or whole numbers)
    Numbers,  // the last `count` columns, numeric targets
    None,     // every column is an input (data to predict from)
};

enum class HeaderMode { Detect, Present, Absent };

struct ReadOptions {
    char delimiter = ',';
    HeaderMode header = HeaderMode::Detect;
    TargetKind target = TargetKind::Class;
    // The class column by name or by number from 1; empty for the last.
    std::string classColumn;
    // The number of numeric targets, the table's last columns.
    std::size_t targetCount = 1;
    // When not zero, the number of inputs a model expects: a table with
    // exactly this many columns has no target column (TargetKind::None).
    std::size_t modelInputs = 0;
};

// A table split into inputs and targets, rows in file order.
struct Table {
    std::string source;                // the file as the user named it
    bool fann = false;                 // read from FANN's format
    bool header = false;               // the names come from a header row
    TargetKind target = TargetKind::None;
    std::vector<std::string> inputNames;
    std::vector<std::string> targetNames;
    std::vector<std::size_t> targetColumns;  // numbers from 1, for messages
    std::size_t rows = 0;
    std::vector<double> inputs;         // rows x inputNames.size()
    std::vector<double> targets;        // rows x targetNames.size(), numeric targets
    std::vector<std::string> labels;    // one class name per row, class targets
    std::vector<std::int64_t> lines;    // the line where each row starts

    std::size_t InputCount() const noexcept { return inputNames.size(); }
    const double* InputRow(std::size_t row) const noexcept { return inputs.data() + row * inputNames.size(); }
    const double* TargetRow(std::size_t row) const noexcept { return targets.data() + row * targetNames.size(); }
    // "data.csv line 12, column 5 (species)": where a row's class name is,
    // for messages.
    std::string LabelWhere(std::size_t row) const;
};

// Reads the file at `path`. Throws DataError when it cannot be read ("cannot
// open data.csv: No such file or directory"), is empty or has no data rows,
// has a row with fewer or more cells than the first, an input or numeric
// target that is not a finite number, an empty class name, or when the
// options name a class column that is not there.
Table ReadTable(const std::string& path, const ReadOptions& options = {});

// Reads a table from text already in memory; `source` names it in messages.
Table ParseTable(std::string_view text, const std::string& source, const ReadOptions& options = {});

}  // namespace brelvik::fitting
