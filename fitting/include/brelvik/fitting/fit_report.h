#pragma once

// The words of a fit's report, in one place for its two faces: brelvik-trainer
// fit (the data read, the column table, an epoch's line, the model and its
// held-out figures) and the Python estimators' verbose lines, which say the
// same things more briefly to a notebook. Each function returns the text of
// its lines, and the callers decide where and when they go, so that this
// knows nothing of terminals, progress bars or Python.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "brelvik/fitting/fit.h"
#include "brelvik/fitting/model.h"
#include "brelvik/fitting/table.h"

namespace brelvik::fitting {

// brelvik-trainer fit's lines.

// "fit data.csv: 150 rows, 5 columns (comma-separated, a header: it has
// text above numbers; --no-header if it is data)": the file and how it was
// read. The delimiter is named (comma, semicolon, tab, "space-separated, a
// run of spaces one delimiter", any other in quotes: "'|'-separated"), and
// the decimal mark where it is a comma, or a point with semicolons.
std::string DataLine(const Table& table);

// "9 rows without a target left out".
std::string SkippedLine(std::size_t skipped);

// What the fit decided about each column, a line each: a table headed
// "column  kind  inputs  why", then "left out: id, grower (--kind ...)" when
// any are. Names are whole, an empty one shown as ''; the name cell is as
// wide as the longest name of up to 24 characters (UTF-8 characters, not
// bytes), and a longer name takes a line of its own above its row. When every
// input is a plain number (no missing cells, nothing to say), one line:
// "columns: 13 numbers, each an input scaled to mean 0 and standard deviation 1".
std::vector<std::string> ColumnTable(const std::vector<ModelColumn>& columns);

// "epoch 10 training error 0.04487 accuracy 89.4% validation error 0.04915
// accuracy 87.5%", the accuracies for classes, the validation figures when
// rows are held out.
std::string EpochLine(const EpochReport& report);

// The held-out figures of an epoch for a progress bar: "held-out error
// 0.04915 accuracy 87.5%"; empty when no rows are held out.
std::string HeldOutNote(const EpochReport& report);

// "17-34-3": the network's inputs, hidden units and outputs.
std::string ModelShape(const Model& model);

// "model 17-34-3, <variant>, rate 0.5, trained 48 epochs, kept epoch 37":
// `variant` as the face names it, `epochs` the epochs trained.
std::string ModelLine(const Model& model, const std::string& variant, std::int64_t epochs);

// "held-out accuracy 91.2% (80 rows) of the network kept" or "held-out r2
// 0.8813 (78 rows) ..."; empty when no rows were held out.
std::string HeldOutLine(const FitSummary& summary);

// The Python estimators' verbose lines.

// "fit: 133 rows, 13 columns (named as the DataFrame's columns), 3 classes":
// `named` when the columns have names of their own, else they are numbered;
// `outputs` classes or numeric targets.
std::string EstimatorDataLine(std::size_t rows, std::size_t columns, bool named, bool classifier, std::size_t outputs);

// "epoch 10: training error 0.0448752 accuracy 89.4%, held-out error
// 0.0491492 accuracy 87.5%".
std::string EstimatorEpochLine(const EpochReport& report);

// "column date: date (ISO 8601 dates)" for each column that is not a plain
// number or a target, or that has a reason ("column rain: number, and 1 where
// missing" for one with a missing-cell input); ColumnTable's one line when
// every input is a plain number.
std::vector<std::string> EstimatorColumnLines(const std::vector<ModelColumn>& columns);

}  // namespace brelvik::fitting
