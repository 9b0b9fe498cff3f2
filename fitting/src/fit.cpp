#include "brelvik/fitting/fit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <span>

#include "brelvik/fitting/evaluation.h"

namespace brelvik::fitting {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A table as the network sees it: scaled inputs and the outputs to learn.
struct Prepared {
    std::size_t inputs = 0;
    std::size_t outputs = 0;
    std::vector<double> x;           // rows x inputs
    std::vector<double> y;           // rows x outputs
    std::vector<std::size_t> label;  // class index of each row; empty for numeric targets
    std::vector<std::size_t> training;
    std::vector<std::size_t> validation;
};

// Puts `rows` in an order drawn from `source` (Fisher and Yates).
void Shuffle(std::vector<std::size_t>& rows, RandomSource& source)
{
    for (std::size_t i = rows.size(); i > 1; --i) {
        const auto j = std::size_t(source.Next() * double(i));
        std::swap(rows[i - 1], rows[j]);
    }
}

// Holds out `fraction` of the rows, of each class's rows for classes, drawn
// from `source`; the rest, in file order, are the training rows.
void Split(Prepared& data, std::size_t rows, double fraction, RandomSource& source)
{
    std::vector<std::vector<std::size_t>> groups(data.label.empty() ? 1 : data.outputs);
    for (std::size_t row = 0; row < rows; ++row) {
        groups[data.label.empty() ? 0 : data.label[row]].push_back(row);
    }
    std::vector<bool> held(rows, false);
    for (std::vector<std::size_t>& group : groups) {
        Shuffle(group, source);
        const auto count = std::size_t(std::floor(double(group.size()) * fraction + 0.5));
        for (std::size_t i = 0; i < count && i + 1 < group.size(); ++i) {
            held[group[i]] = true;
        }
    }
    for (std::size_t row = 0; row < rows; ++row) {
        (held[row] ? data.validation : data.training).push_back(row);
    }
}

Prepared Prepare(const Model& model, const Table& table, std::vector<std::size_t> labels)
{
    Prepared data;
    data.inputs = model.inputs.size();
    data.outputs = model.OutputCount();
    data.label = std::move(labels);
    data.x.resize(table.rows * data.inputs);
    data.y.assign(table.rows * data.outputs, 0.0);
    for (std::size_t row = 0; row < table.rows; ++row) {
        for (std::size_t i = 0; i < data.inputs; ++i) {
            data.x[row * data.inputs + i] = model.inputs[i].ToNetwork(table.InputRow(row)[i]);
        }
        if (model.IsClassifier()) {
            data.y[row * data.outputs + data.label[row]] = 1.0;
        } else {
            for (std::size_t k = 0; k < data.outputs; ++k) {
                data.y[row * data.outputs + k] = model.targets[k].ToNetwork(table.TargetRow(row)[k]);
            }
        }
    }
    return data;
}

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
void Forward(TBrelvikOf<Intermediate>& net, const Prepared& data, std::size_t row, double& error,
             std::size_t& correct)
{
    net.SetInputs(std::span(data.x).subspan(row * data.inputs, data.inputs));
    net.Propagate();
    const auto outputs = net.Outputs();
    const double* y = data.y.data() + row * data.outputs;
    double rowError = 0.0;
    for (std::size_t k = 0; k < data.outputs; ++k) {
        const double difference = outputs[k] - y[k];
        rowError += difference * difference;
    }
    error += rowError;
    correct += RightClass(net, data, row);
}

template <typename Intermediate>
void Train(TBrelvikOf<Intermediate>& net, Model& model, const Prepared& data, std::int64_t epochs,
           const EpochObserver& observer)
{
    RandomSource source(model.randomState);
    std::optional<TBrelvikOf<Intermediate>> best;
    double bestError = std::numeric_limits<double>::infinity();
    std::int64_t bestEpoch = 0;
    std::uint32_t bestState = 0;
    std::int64_t epoch = model.trained;
    const std::int64_t last = model.trained + epochs;
    auto rate = [&](double error, std::size_t correct, std::size_t rows, double& meanError, double& accuracy) {
        meanError = rows == 0 ? kNaN : error / double(rows * data.outputs);
        accuracy = rows == 0 || data.label.empty() ? kNaN : double(correct) / double(rows);
    };
    std::vector<std::size_t> order;
    while (epoch < last) {
        ++epoch;
        order = data.training;
        Shuffle(order, source);
        double error = 0.0;
        std::size_t correct = 0;
        for (const std::size_t row : order) {
            error += net.Train(std::span(data.x).subspan(row * data.inputs, data.inputs),
                               std::span(data.y).subspan(row * data.outputs, data.outputs));
            correct += RightClass(net, data, row);
        }
        EpochReport report;
        report.epoch = epoch;
        rate(error, correct, order.size(), report.trainingError, report.trainingAccuracy);
        error = 0.0;
        correct = 0;
        for (const std::size_t row : data.validation) {
            Forward(net, data, row, error, correct);
        }
        rate(error, correct, data.validation.size(), report.validationError, report.validationAccuracy);
        if (!data.validation.empty() && report.validationError < bestError) {
            report.best = true;
            bestError = report.validationError;
            best = net;
            bestEpoch = epoch;
            bestState = source.State();
        }
        const bool goOn = !observer || observer(report);
        if (!goOn || (!data.validation.empty() && epoch - bestEpoch >= kPatience)) {
            break;
        }
    }
    if (best) {
        net = std::move(*best);
        model.trained = bestEpoch;
        model.randomState = bestState;
    } else {
        model.trained = epoch;
        model.randomState = source.State();
    }
}

void Run(Model& model, const Prepared& data, std::int64_t epochs, const EpochObserver& observer)
{
    std::visit([&](auto& net) { Train(net, model, data, epochs, observer); }, model.network);
}

// The class names in output order: by value when all are whole numbers, else by text.
std::vector<std::string> Classes(const Table& table)
{
    std::map<std::string, bool> seen;
    bool whole = true;
    for (const std::string& label : table.labels) {
        if (seen.emplace(label, true).second) {
            long long value = 0;
            const auto [end, error] = std::from_chars(label.data(), label.data() + label.size(), value);
            whole = whole && error == std::errc{} && end == label.data() + label.size();
        }
    }
    std::vector<std::string> classes;
    for (const auto& entry : seen) {
        classes.push_back(entry.first);
    }
    if (whole) {
        std::stable_sort(classes.begin(), classes.end(),
                         [](const std::string& a, const std::string& b) { return std::stoll(a) < std::stoll(b); });
    }
    return classes;
}

void CheckOptions(const FitOptions& options)
{
    if (!(options.rate > 0.0) || !std::isfinite(options.rate) || !(options.validation >= 0.0) ||
        !(options.validation <= 0.5) || options.hidden < 0 || options.hidden > 32767 || options.epochs < 1) {
        throw RangeError("Fit: the rate must be positive and finite, the held-out fraction from 0 to 0.5, the "
                         "hidden units from 0 to 32767 and the epochs at least 1");
    }
}

}  // namespace

Model Fit(const Table& table, const FitOptions& options, const EpochObserver& observer)
{
    CheckOptions(options);
    if (table.target == TargetKind::None || table.InputCount() == 0) {
        throw DataError(table.source + ": no target column to fit");
    }
    // The network is made once the scales are known; an empty one holds its place.
    Model model(TBrelvikDouble(0, 0, 0, options.rate));
    model.options = options;
    std::vector<std::size_t> labels;
    if (table.target == TargetKind::Class) {
        model.classes = Classes(table);
        model.classColumn = table.targetColumns.front();
        if (model.classes.size() < 2) {
            throw DataError(table.source + ": only one class ('" + model.classes.front() + "') in column " +
                            std::to_string(model.classColumn) + " (" + table.targetNames.front() + ")");
        }
        labels = ClassIndexes(model, table);
    }
    const std::size_t outputs = model.classes.empty() ? table.targetNames.size() : model.classes.size();
    if (table.InputCount() > 32767 || outputs > 32767) {
        throw DataError(table.source + ": more columns or classes than a network holds (32767)");
    }

    // The held-out rows first, so that a resumed fit draws them again alone.
    RandomSource source(options.seed);
    Prepared data;
    data.outputs = outputs;
    data.label = labels;
    Split(data, table.rows, options.validation, source);

    // Scales from the training rows only.
    const double rows = double(data.training.size());
    for (std::size_t i = 0; i < table.InputCount(); ++i) {
        double sum = 0.0;
        for (const std::size_t row : data.training) {
            sum += table.InputRow(row)[i];
        }
        const double mean = sum / rows;
        double squares = 0.0;
        for (const std::size_t row : data.training) {
            squares += (table.InputRow(row)[i] - mean) * (table.InputRow(row)[i] - mean);
        }
        const double deviation = std::sqrt(squares / rows);
        model.inputs.push_back({table.inputNames[i], mean, deviation > 0.0 && std::isfinite(deviation) ? deviation : 1.0});
    }
    const std::size_t numericTargets = model.classes.empty() ? table.targetNames.size() : 0;
    for (std::size_t k = 0; k < numericTargets; ++k) {
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        for (const std::size_t row : data.training) {
            low = std::min(low, table.TargetRow(row)[k]);
            high = std::max(high, table.TargetRow(row)[k]);
        }
        const double range = high > low && std::isfinite(high - low) ? high - low : 1.0;
        // [low, high] to [0.1, 0.9]
        model.targets.push_back({table.targetNames[k], low - range / 8.0, range / 0.8});
    }

    model.options.hidden = options.hidden != 0
                               ? options.hidden
                               : int(std::clamp<std::size_t>(2 * std::max(table.InputCount(), outputs), 8, 64));
    const auto inputs = std::int16_t(table.InputCount());
    const auto hidden = std::int16_t(model.options.hidden);
    if (options.useDouble) {
        model.network = TBrelvikDouble(inputs, hidden, std::int16_t(outputs), options.rate, source);
    } else {
        model.network = TBrelvik(inputs, hidden, std::int16_t(outputs), options.rate, source);
    }
    model.randomState = source.State();
    Prepared prepared = Prepare(model, table, std::move(labels));
    prepared.training = std::move(data.training);
    prepared.validation = std::move(data.validation);
    Run(model, prepared, options.epochs, observer);
    return model;
}

void Resume(Model& model, const Table& table, std::int64_t epochs, const EpochObserver& observer)
{
    CheckOptions(model.options);
    CheckColumns(model, table);
    if (table.target == TargetKind::None) {
        throw DataError(table.source + ": no target column to fit");
    }
    Prepared prepared = Prepare(model, table, model.IsClassifier() ? ClassIndexes(model, table)
                                                                     : std::vector<std::size_t>{});
    RandomSource source(model.options.seed);
    Split(prepared, table.rows, model.options.validation, source);
    Run(model, prepared, epochs, observer);
}

}  // namespace brelvik::fitting
