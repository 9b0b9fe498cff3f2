#pragma once

// A table's rows as a model takes them: which of the table's columns is
// which of the model's, how to read new data as the training file was read,
// a row's network inputs, and its targets. The fit encodes its training rows
// with these too, so that a model sees new data exactly as it saw the rows it
// was trained on.

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "brelvik/fitting/model.h"
#include "brelvik/fitting/table.h"

namespace brelvik::fitting {

// Where a table's columns are for a model: for each model column the
// table's column from 0, or npos when the table lacks it (a target, an
// ignored column). Columns are matched by name when both have names, else by
// position; a table may lack the model's targets.
struct ColumnMap {
    static constexpr std::size_t npos = std::size_t(-1);
    std::vector<std::size_t> of;
    bool hasTargets = false;
};

// Throws DataError naming the first input column the table lacks, or a
// table whose columns fit the model neither with nor without its targets.
ColumnMap MapColumns(const Model& model, const Table& table);

// The ReadOptions that read data for `model` as its training file was read;
// `delimiter` and `decimal` 0 and `header` Detect take the model's.
ReadOptions ReadOptionsFor(const Model& model, char delimiter, char decimal, HeaderMode header);

// Counts what encoding rows met that training had not.
struct Unseen {
    std::size_t categories = 0;  // category cells whose value training never met
    std::size_t missing = 0;     // missing cells in columns without missing cells in training
    std::size_t texts = 0;       // text cells in number columns (training met numbers only): taken as missing
};

// The farthest a value the network takes may lie from the training values'
// mean, in their spreads. Training brings a table's values within the square
// root of its rows; values past this (a sum that overflowed, an outlier of
// 1e300 in new data) would overflow the network's arithmetic.
inline constexpr double kFarthest = 1e9;

// `scaled`, the value of `column`'s cell in `row` as the network takes it;
// throws DataError naming the cell when it is not finite or beyond kFarthest.
double InReach(double scaled, const Table& table, std::size_t row, std::size_t column);

// Writes `row`'s network inputs (model.InputCount() of them) to `inputs`.
// Throws DataError for a cell a date column cannot take, or whose value lies
// beyond the network's reach (InReach); text in a number column enters as
// a missing cell, counted in `unseen`.
void EncodeRow(const Model& model, const Table& table, const ColumnMap& map, std::size_t row, double* inputs,
               Unseen& unseen);

// Encodes `row` into `inputs` (model.InputCount() of them, EncodeRow) and
// runs it through the network (Predict). Throws DataError as EncodeRow
// does, and, where the network's arithmetic overflows on the row (a value
// within kFarthest that large weights still carry too far), naming the
// row's line and the column of the input farthest from its training values.
void PredictRow(Model& model, const Table& table, const ColumnMap& map, std::size_t row, std::vector<double>& inputs,
                Prediction& prediction, Unseen& unseen);

// Reads the targets of a table's rows as a model takes them, for training
// and evaluating on the rows that have them.
class TargetReader {
public:
    TargetReader(const Model& model, const Table& table, const ColumnMap& map);

    // For a classifier the number of `row`'s class (its output unit), for
    // numeric targets 0; nothing when a target cell of the row is missing.
    // Throws DataError naming the cell for a class the model does not know,
    // or for text in a numeric target.
    std::optional<std::size_t> Read(std::size_t row) const;

private:
    const Model& model_;
    const Table& table_;
    const ColumnMap& map_;
    std::size_t classColumn_;
    std::vector<std::size_t> targets_;
    std::unordered_map<std::string, std::size_t> classIndex_;
};

}  // namespace brelvik::fitting
