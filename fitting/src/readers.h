#pragma once

// The two formats' readers, which table.cpp chooses between by the first
// line. Each fills a Table from the records and throws DataError, naming the
// line, for what it cannot read.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "brelvik/fitting/table.h"
#include "records.h"

namespace brelvik::fitting::reading {

// Reads a CSV table. `start` is the beginning of the input, as much as
// Peek gave, for the delimiter's detection; `whole` says that it is all of
// the input.
void ReadCsv(Records& records, Table& table, const ReadOptions& options, std::string_view start, bool whole);

// The three counts of FANN's first line ("pairs inputs outputs"), if the
// first line of `text` is one.
std::optional<std::array<std::size_t, 3>> FannCounts(std::string_view text);

// Reads FANN's training data, whose first line gave `counts`.
void ReadFann(Records& records, Table& table, const std::array<std::size_t, 3>& counts);

}  // namespace brelvik::fitting::reading
