#pragma once

// The steps of a fit, shared by Fit and Resume (fit.cpp) and each in the file
// named beside it: the target columns, the input columns' kinds, the table as
// the network sees it and its held-out rows, the epochs, the held-out
// figures. Internal to the library: the public face is fit.h.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brelvik/fitting/encoding.h"
#include "brelvik/fitting/fit.h"
#include "brelvik/fitting/model.h"
#include "brelvik/fitting/table.h"
#include "large_pages.h"

namespace brelvik::fitting::detail {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// column_names.cpp: `text` in lower case (std::tolower), and a column as
// messages name it ("column 3 (price)").
std::string Lower(std::string_view text);
std::string ColumnName(const Table& table, std::size_t column);

// markers.cpp: the missing markers of `cells` taken as values in `rows`:
// in a column of text, a marker word (not the empty cell) with at least as
// many cells as the commonest text ("None" among "Minor" and "Major"), unless
// `missing` names it. Adds a line for each to `notes`.
std::vector<std::string> MarkerValues(const Table& table, std::size_t column, const std::vector<std::size_t>& rows,
                                      const std::vector<std::string>& missing, std::vector<std::string>& notes);

// A column's cells as the fit takes them: a missing cell whose marker is
// among `markers` is that text.
struct CellValues {
    const Column& cells;
    std::vector<std::string> markers;

    bool Valued(std::size_t row) const
    {
        return !markers.empty() && cells.IsMissing(row) &&
               std::find(markers.begin(), markers.end(), cells.Marker(row)) != markers.end() &&
               !cells.Marker(row).empty();
    }
    bool IsMissing(std::size_t row) const { return cells.IsMissing(row) && !Valued(row); }
    bool IsText(std::size_t row) const { return cells.IsText(row) || Valued(row); }
    std::string Value(std::size_t row) const { return Valued(row) ? cells.Marker(row) : cells.Cell(row); }
};

// targets.cpp: decides the target columns and what they are taken as (sets
// their kinds and classes in `model`, and summary.target and .skipped), and
// returns the rows with every target present. Throws DataError for a table
// without usable targets.
std::vector<std::size_t> DecideTargets(const Table& table, const FitOptions& options, Model& model,
                                       FitSummary& summary);
// targets.cpp: maps each numeric target from its training rows to [0.1, 0.9]
// (a KnotMap: a line, or a line for the bulk and one for each far tail).
void ScaleTargets(const Table& table, const std::vector<std::size_t>& trainingRows, Model& model);

// column_kinds.cpp: decides each column that is not a target from the
// training rows (`trainingRows`, in file order), as options.ignore and
// options.kinds tell or as its cells suggest, and sets what its kind needs:
// scales, values, the missing input.
void DecideInputs(const Table& table, const FitOptions& options, const std::vector<std::size_t>& trainingRows,
                  Model& model, std::vector<std::string>& notes);

// The class index of each row, in one byte a row while there are at most
// 256 classes, else in two (a network has at most 32,767 outputs): each
// epoch reads them in a random order, and the fewer their bytes, the more of
// them stay in the cache.
class ClassLabels {
public:
    ClassLabels() = default;
    // From the class index of each row (every one below 65,536), as the
    // usable rows' labels are gathered.
    ClassLabels(const std::vector<std::size_t>& labels);

    bool empty() const noexcept { return narrow_.empty() && wide_.empty(); }
    std::size_t operator[](std::size_t row) const noexcept { return wide_.empty() ? narrow_[row] : wide_[row]; }
    // Asks for `row`'s label to be fetched into the cache. (Inlined always:
    // GCC takes a call to a function that only asks for memory as a call
    // that does nothing, and drops it.)
    [[gnu::always_inline]] void Fetch(std::size_t row) const noexcept
    {
        __builtin_prefetch(wide_.empty() ? static_cast<const void*>(narrow_.data() + row)
                                         : static_cast<const void*>(wide_.data() + row));
    }

private:
    std::vector<std::uint8_t> narrow_;
    std::vector<std::uint16_t> wide_;
};

// A table as the network sees it: scaled inputs and the outputs to learn.
// A class target's outputs (1 for the row's class, 0 for the others) are made
// when they are needed, not stored: a row of a few cells would take many
// times its size in them. Rows are counted among the usable rows (those with
// their targets), not the table's.
struct Prepared {
    std::size_t inputs = 0;
    std::size_t outputs = 0;
    LargeArray x;           // rows x inputs, on large pages (large_pages.h)
    std::vector<double> y;  // rows x outputs, for numeric targets
    ClassLabels label;      // class index of each row; empty for numeric targets
    std::vector<std::size_t> training;
    std::vector<std::size_t> validation;

    // `row`'s value to learn for output k.
    double Wanted(std::size_t row, std::size_t k) const noexcept
    {
        return label.empty() ? y[row * outputs + k] : k == label[row] ? 1.0 : 0.0;
    }
    // Asks for `row`'s inputs and label to be fetched into the cache, for a
    // loop that visits the rows in a random order to ask a few rows ahead:
    // each line of 64 bytes of the row's inputs (inlined always, as
    // ClassLabels::Fetch).
    [[gnu::always_inline]] void Fetch(std::size_t row) const noexcept
    {
        const double* first = x.data() + row * inputs;
        for (std::size_t i = 0; i < inputs; i += 8) {
            __builtin_prefetch(first + i);
        }
        if (inputs != 0) {
            __builtin_prefetch(first + (inputs - 1));  // a row that starts inside a line ends in one more
        }
        if (!label.empty()) {
            label.Fetch(row);
        }
    }
    // `row`'s values to learn, made in `scratch` for classes.
    std::span<const double> Wanted(std::size_t row, std::vector<double>& scratch) const
    {
        if (label.empty()) {
            return std::span(y).subspan(row * outputs, outputs);
        }
        scratch.assign(outputs, 0.0);
        scratch[label[row]] = 1.0;
        return scratch;
    }
};

// training_data.cpp: puts `rows` in an order drawn from `source` (Fisher and
// Yates).
void Shuffle(std::vector<std::size_t>& rows, RandomSource& source);
// training_data.cpp: holds out `fraction` of the `rows` usable rows, of each
// class's rows for classes (data.label must be set), drawn from `source`; the
// rest, in file order, are the training rows. Fit and Resume draw the same
// rows from the same seed.
void Split(Prepared& data, std::size_t rows, double fraction, RandomSource& source);
// training_data.cpp: the rows with every target of `model` present, and
// their class indexes (for a classifier).
std::vector<std::size_t> UsableRows(const Model& model, const Table& table, const ColumnMap& map,
                                    std::vector<std::size_t>& labels);
// training_data.cpp: the network's inputs and outputs for the usable rows.
void Encode(const Model& model, const Table& table, const ColumnMap& map, const std::vector<std::size_t>& usable,
            Prepared& data);

// Whether the network's largest output is `row`'s class (never, for numeric
// targets).
template <typename Intermediate>
bool RightClass(const TBrelvikOf<Intermediate>& net, const Prepared& data, std::size_t row)
{
    if (data.label.empty()) {
        return false;
    }
    const auto outputs = net.Outputs();
    return std::size_t(std::max_element(outputs.begin(), outputs.end()) - outputs.begin()) == data.label[row];
}

// Runs `row` through the network and adds its squared error to `error` and,
// when its largest output is its class, one to `correct`.
template <typename Intermediate>
void Forward(TBrelvikOf<Intermediate>& net, const Prepared& data, std::size_t row, double& error, std::size_t& correct)
{
    // The inputs were checked when the table was prepared.
    net.Propagate(std::span(data.x).subspan(row * data.inputs, data.inputs));
    const auto outputs = net.Outputs();
    double rowError = 0.0;
    for (std::size_t k = 0; k < data.outputs; ++k) {
        const double difference = outputs[k] - data.Wanted(row, k);
        rowError += difference * difference;
    }
    error += rowError;
    correct += RightClass(net, data, row);
}

// training.cpp: trains `model`'s network for up to `epochs` epochs on the
// training rows, early stopping on the held-out rows, and leaves in `model`
// the network kept and the state a resumed fit goes on from.
void TrainEpochs(Model& model, const Prepared& data, std::int64_t epochs, const EpochObserver& observer);

// held_out.cpp: the summary's row counts and the held-out accuracy or r2 of
// the network as it is now; for a classifier, the model's temperature fitted
// to the held-out rows (none held out: the temperature stays as it is).
void HeldOutFigures(Model& model, const Prepared& data, FitSummary& summary);

// calibration.cpp: the temperature (from 1 to 1000) of the least log loss of
// the probabilities (Probabilities) of rows whose outputs are `outputs`
// (rows x classes) and whose classes are `labels`.
double FitTemperature(std::span<const double> outputs, std::size_t classes, std::span<const std::size_t> labels);

}  // namespace brelvik::fitting::detail
