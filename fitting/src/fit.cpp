// Fit and Resume: the order of a fit's steps (fit_steps.h), which is part of
// what it gives. One random source, from the seed, draws first the held-out
// rows, then the weights, then each epoch's order of rows; so the target
// classes must be known before the split, the input columns are decided
// from the training rows after it, and a resumed fit can draw the same
// held-out rows from the seed alone.

#include "brelvik/fitting/fit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "fit_steps.h"

namespace brelvik::fitting {
namespace {

using namespace detail;

void CheckOptions(const FitOptions& options)
{
    if (!(options.rate >= 0.0) || !std::isfinite(options.rate) || !(options.validation >= 0.0) ||
        !(options.validation <= 0.5) || options.hidden < 0 || options.hidden > MaxLayerSize || options.epochs < 1 ||
        options.epochs > kMostEpochs || options.patience < 1 || options.patience > kMostEpochs ||
        !(options.tolerance >= 0.0) || !(options.tolerance < 1.0)) {
        throw RangeError(
            "Fit: the rate must be finite and not negative (0 chooses it), the held-out fraction from 0 to 0.5, the "
            "hidden units from 0 to " +
            std::to_string(MaxLayerSize) + ", the epochs and the patience from 1 to " + std::to_string(kMostEpochs) +
            " and the tolerance from 0 to below 1");
    }
}

// A resumed fit may not train past what a model file records.
void CheckEpochs(const Model& model, std::int64_t epochs)
{
    if (epochs < 1 || epochs > kMostEpochs || model.Reached() > kMostTrained - epochs) {
        throw DataError("the model has trained " + std::to_string(model.Reached()) + " epochs; " +
                        std::to_string(epochs) + " more would pass the most a model records (" +
                        std::to_string(kMostTrained) + "), or are not from 1 to " + std::to_string(kMostEpochs));
    }
}

// A model of `table`'s columns, not yet decided, and how the table was read.
// The network is made once the columns are known; an empty one holds its place.
Model NewModel(const Table& table, const FitOptions& options)
{
    Model model(TBrelvikDouble(0, 0, 0, options.rate));
    model.options = options;
    model.delimiter = table.fann ? 0 : table.delimiter;
    model.decimal = table.fann ? 0 : table.decimal;
    model.header = table.header;
    model.named = table.header || table.fann;
    model.columns.reserve(table.columns.size());
    for (const Column& column : table.columns) {
        model.columns.emplace_back().name = column.name;
    }
    return model;
}

// Holds out rows of the usable ones (data.training and data.validation
// count among them) and returns the training rows as the table's rows, in
// file order.
std::vector<std::size_t> HoldOut(const Model& model, const Table& table, const ColumnMap& map,
                                 const std::vector<std::size_t>& usable, RandomSource& source, Prepared& data)
{
    std::vector<std::size_t> labels;
    UsableRows(model, table, map, labels);
    data.outputs = model.OutputCount();
    data.label = labels;
    Split(data, usable.size(), model.options.validation, source);
    std::vector<std::size_t> trainingRows;
    for (const std::size_t n : data.training) {
        trainingRows.push_back(usable[n]);
    }
    std::sort(trainingRows.begin(), trainingRows.end());
    return trainingRows;
}

}  // namespace

double RateFor(std::size_t inputs)
{
    return inputs <= kWideInputs ? 0.5 : 0.5 * (double(kWideInputs) / double(inputs));
}

namespace {

// The network, its weights drawn from `source` after the held-out rows.
void MakeNetwork(const Table& table, const FitOptions& options, RandomSource& source, Model& model)
{
    const std::size_t inputs = model.InputCount();
    const std::size_t outputs = model.OutputCount();
    if (inputs == 0) {
        throw DataError(table.source + ": no column is left as an input (--kind tells a column's kind)");
    }
    if (inputs > std::size_t(MaxLayerSize)) {
        throw DataError(table.source + ": " + std::to_string(inputs) + " inputs, more than a network holds (" +
                        std::to_string(MaxLayerSize) + ")");
    }
    model.options.hidden =
        options.hidden != 0 ? options.hidden : int(std::clamp<std::size_t>(2 * std::max(inputs, outputs), 8, 64));
    const auto hidden = std::int16_t(model.options.hidden);
    model.options.rate = options.rate != 0.0 ? options.rate : RateFor(inputs);
    const double rate = model.options.rate;
    if (options.useDouble) {
        model.network = TBrelvikDouble(std::int16_t(inputs), hidden, std::int16_t(outputs), rate, source);
    } else {
        model.network = TBrelvik(std::int16_t(inputs), hidden, std::int16_t(outputs), rate, source);
    }
    model.randomState = source.State();
}

// The held-out cell whose input lies farthest out, when it lies beyond every
// training row's (more than the square root of their count in spreads from
// their mean): such a cell can carry the network's sums past its range, and
// is named as PredictRow names one in new data. Returns false for an
// overflow no such cell explains (a rate too large): the network's own.
bool FarHeldOutCell(const Model& model, const Table& table, const std::vector<std::size_t>& usable,
                    const Prepared& data, std::string& message)
{
    double distance = -1.0;
    std::size_t row = 0;
    std::size_t column = 0;
    for (const std::size_t n : data.validation) {
        std::size_t input = 0;
        for (std::size_t m = 0; m < model.columns.size(); ++m) {
            for (std::size_t k = 0; k < model.columns[m].Inputs(); ++k, ++input) {
                if (std::fabs(data.x[n * data.inputs + input]) > distance) {
                    distance = std::fabs(data.x[n * data.inputs + input]);
                    row = usable[n];
                    column = m;
                }
            }
        }
    }
    if (!(distance > std::sqrt(double(data.training.size())))) {
        return false;
    }
    char figure[32];
    char* const end = std::to_chars(figure, figure + sizeof figure, distance, std::chars_format::general, 3).ptr;
    message = table.Where(row, column) + ": " + Quoted(table.columns[column].Cell(row)) +
              " is too far from the training values for the network: its sums overflow the network's arithmetic (" +
              std::string(figure, std::size_t(end - figure)) + " times the spread from the mean)";
    return true;
}

}  // namespace

Model Fit(const Table& table, const FitOptions& options, const EpochObserver& observer, FitSummary* summary)
{
    CheckOptions(options);
    FitSummary local;
    FitSummary& said = summary != nullptr ? *summary : local;
    if (table.ColumnCount() < 2) {
        throw DataError(table.source + ": one column only, no inputs beside the target");
    }
    Model model = NewModel(table, options);
    const std::vector<std::size_t> usable = DecideTargets(table, options, model, said);

    // The held-out rows first, so that a resumed fit draws them again alone.
    ColumnMap map;
    for (std::size_t column = 0; column < table.ColumnCount(); ++column) {
        map.of.push_back(column);
    }
    map.hasTargets = true;
    RandomSource source(options.seed);
    Prepared data;
    const std::vector<std::size_t> trainingRows = HoldOut(model, table, map, usable, source, data);

    // The inputs' kinds and scales, and the targets' scales, from the training rows.
    DecideInputs(table, options, trainingRows, model, said.notes);
    ScaleTargets(table, trainingRows, model);
    MakeNetwork(table, options, source, model);
    Encode(model, table, map, usable, data);
    said.columns = model.columns;
    try {
        TrainEpochs(model, data, options.epochs, observer);
    } catch (const FloatOverflow&) {
        std::string message;
        if (FarHeldOutCell(model, table, usable, data, message)) {
            throw DataError(message);
        }
        throw;
    }
    HeldOutFigures(model, data, said);
    return model;
}

void Resume(Model& model, const Table& table, std::int64_t epochs, const EpochObserver& observer, FitSummary* summary)
{
    CheckOptions(model.options);
    CheckEpochs(model, epochs);
    const ColumnMap map = MapColumns(model, table);
    if (!map.hasTargets) {
        throw DataError(table.source + ": no target column to fit");
    }
    Prepared data;
    std::vector<std::size_t> labels;
    const std::vector<std::size_t> usable = UsableRows(model, table, map, labels);
    data.label = std::move(labels);
    data.outputs = model.OutputCount();
    Encode(model, table, map, usable, data);
    RandomSource source(model.options.seed);
    Split(data, usable.size(), model.options.validation, source);
    TrainEpochs(model, data, epochs, observer);
    FitSummary local;
    FitSummary& said = summary != nullptr ? *summary : local;
    said.skipped = table.rows - usable.size();
    HeldOutFigures(model, data, said);
}

}  // namespace brelvik::fitting
