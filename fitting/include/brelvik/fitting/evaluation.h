#pragma once

// How a model does on a table whose targets are known.

#include <cstddef>
#include <vector>

#include "brelvik/fitting/model.h"
#include "brelvik/fitting/table.h"

namespace brelvik::fitting {

struct Evaluation {
    std::size_t rows = 0;
    std::size_t correct = 0;                          // classifiers: rows predicted as their class
    std::vector<std::vector<std::size_t>> confusion;  // classifiers: [actual][predicted] row counts
    std::vector<double> meanAbsoluteError;            // numeric targets: per target, in the data's units
    double meanSquaredError = 0.0;                    // of the network's outputs against the targets it learnt
};

// Checks that `table` has the model's columns: as many inputs, the class
// column where the model's was or as many numeric targets, and, when the
// table has a header, the model's names. Throws DataError naming the column
// that differs.
void CheckColumns(const Model& model, const Table& table);

// The class index of each row's class name. Throws DataError naming the line
// and column of a class the model does not know.
std::vector<std::size_t> ClassIndexes(const Model& model, const Table& table);

// Evaluates `model` on every row of `table` (CheckColumns, ClassIndexes).
Evaluation Evaluate(Model& model, const Table& table);

// The ReadOptions that read data for `model`: its class column or numeric
// targets, or none when the file holds the inputs only.
ReadOptions ReadOptionsFor(const Model& model, char delimiter, HeaderMode header);

}  // namespace brelvik::fitting
