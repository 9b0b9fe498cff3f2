#pragma once

// How a model does on a table whose targets are known.

#include <cstddef>
#include <vector>

#include "brelvik/fitting/encoding.h"
#include "brelvik/fitting/model.h"
#include "brelvik/fitting/table.h"

namespace brelvik::fitting {

struct Evaluation {
    std::size_t rows = 0;                             // rows evaluated: those with their targets
    std::size_t skipped = 0;                          // rows without a target, left out
    Unseen unseen;                                    // what the rows held that training had not
    std::size_t correct = 0;                          // classifiers: rows predicted as their class
    std::vector<std::vector<std::size_t>> confusion;  // classifiers: [actual][predicted] row counts
    // Numeric targets, per target, in the data's units:
    std::vector<double> r2;  // the coefficient of determination
    std::vector<double> rootMeanSquaredError;
    std::vector<double> meanAbsoluteError;
    double meanSquaredError = 0.0;  // of the network's outputs against the targets it learnt
};

// Evaluates `model` on the rows of `table` that have their targets. Throws
// DataError when the table lacks the model's columns or its targets, or
// holds a class the model does not know.
Evaluation Evaluate(Model& model, const Table& table);

}  // namespace brelvik::fitting
