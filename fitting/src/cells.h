#pragma once

// What a cell holds, read from its text the same in every locale, and the
// places messages name. Shared by the CSV and FANN readers and by
// TableFromCells, so that a cell reads alike whichever way it came.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brelvik/fitting/table.h"

namespace brelvik::fitting::reading {

// The text without the spaces and tabs around it.
std::string_view Trimmed(std::string_view text);

// "data.csv line 4", for messages.
std::string At(const std::string& source, std::int64_t line);

// "data.csv line 4, column 2 (width)": the name only where it is not the
// column's number.
std::string CellAt(const std::string& source, std::int64_t line, std::size_t column, const std::string& name);

// What a cell holds.
enum class CellKind { Number, Missing, Text };

struct Parsed {
    CellKind kind = CellKind::Text;
    double value = 0.0;
    const char* problem = nullptr;  // a number that cannot be used: too large, not finite
    unsigned marker = 0;            // a missing cell's marker, from 1 (NA, N/A, NaN, null, None, ?); 0 when empty
};

// Reads a cell, spaces around it aside. With ',' as the decimal mark a point is a decimal
// mark too, and there are no thousands separators.
Parsed ParseCell(std::string_view text, char decimal);

// A row's cells appended to the table's columns; throws DataError for a row
// of another length than the first, or a number that cannot be used.
void AddRow(Table& table, const std::vector<std::string_view>& cells, std::int64_t line);

}  // namespace brelvik::fitting::reading
