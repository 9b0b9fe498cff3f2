// The epochs of a fit (TrainEpochs): each a pass over the training rows in
// an order drawn anew, one training step a row, then the held-out figures.
// Early stopping keeps the network of the lowest held-out error and ends the
// fit `patience` epochs after the last that lowered it by more than the
// tolerance (a share of the training targets' variance, or for older
// models a mean squared error). Everything a resumed fit needs to go on as this one would have
// is left in the model, so that fitting N epochs and resuming for M gives the
// model of N + M epochs bit for bit.

#include <limits>
#include <optional>
#include <span>

#include "fit_steps.h"

namespace brelvik::fitting::detail {
namespace {

// The network kept so far: the one of the lowest held-out error, with the
// epoch it was reached in and the random source's state after it.
template <typename Net>
struct Kept {
    std::optional<Net> net;
    double error = std::numeric_limits<double>::infinity();
    std::int64_t epoch = 0;
    std::uint32_t state = 0;
};

// A figure over `rows` rows: the mean squared error per output and the
// fraction of rows right (NaN for numeric targets or no rows).
void Figures(const Prepared& data, double error, std::size_t correct, std::size_t rows, double& meanError,
             double& accuracy)
{
    meanError = rows == 0 ? kNaN : error / double(rows * data.outputs);
    accuracy = rows == 0 || data.label.empty() ? kNaN : double(correct) / double(rows);
}

// The held-out rows' r2 for numeric targets, one epoch at a time: each
// output's targets' mean and total sum of squares are worked out once, the
// residuals each epoch (EpochReport says what the figure is).
class HeldOutR2 {
public:
    explicit HeldOutR2(const Prepared& data) : outputs_(data.outputs)
    {
        if (!data.label.empty() || data.validation.empty()) {
            return;
        }
        const auto rows = double(data.validation.size());
        mean_.assign(outputs_, 0.0);
        total_.assign(outputs_, 0.0);
        residual_.assign(outputs_, 0.0);
        constant_.assign(outputs_, true);
        for (const std::size_t row : data.validation) {
            for (std::size_t k = 0; k < outputs_; ++k) {
                mean_[k] += data.Wanted(row, k);
                constant_[k] = constant_[k] && data.Wanted(row, k) == data.Wanted(data.validation.front(), k);
            }
        }
        for (double& mean : mean_) {
            mean /= rows;
        }
        for (const std::size_t row : data.validation) {
            for (std::size_t k = 0; k < outputs_; ++k) {
                total_[k] += (data.Wanted(row, k) - mean_[k]) * (data.Wanted(row, k) - mean_[k]);
            }
        }
    }

    // Adds a held-out row's residuals, its outputs just propagated.
    void Add(const Prepared& data, std::size_t row, std::span<const double> outputs)
    {
        for (std::size_t k = 0; k < residual_.size(); ++k) {
            residual_[k] += (outputs[k] - data.Wanted(row, k)) * (outputs[k] - data.Wanted(row, k));
        }
    }

    // The epoch's figure; starts the next epoch's residuals afresh.
    double Take()
    {
        if (residual_.empty()) {
            return kNaN;
        }
        double sum = 0.0;
        for (std::size_t k = 0; k < outputs_; ++k) {
            // Equal targets are told apart from a sum of squares left by rounding the mean.
            sum += !constant_[k] ? 1.0 - residual_[k] / total_[k] : residual_[k] == 0.0 ? 1.0 : 0.0;
            residual_[k] = 0.0;
        }
        return sum / double(outputs_);
    }

private:
    std::size_t outputs_;
    std::vector<double> mean_;
    std::vector<double> total_;
    std::vector<double> residual_;
    std::vector<bool> constant_;  // the output's held-out targets are all equal
};

// The training targets' variance in the output units, the mean over the
// outputs: what a relative tolerance is a fraction of. For classes, each
// output's share p of the rows gives p (1 - p).
double TargetVariance(const Prepared& data)
{
    if (data.training.empty()) {
        return 0.0;
    }
    const auto rows = double(data.training.size());
    double variance = 0.0;
    for (std::size_t k = 0; k < data.outputs; ++k) {
        double sum = 0.0;
        for (const std::size_t row : data.training) {
            sum += data.Wanted(row, k);
        }
        const double mean = sum / rows;
        double squares = 0.0;
        for (const std::size_t row : data.training) {
            squares += (data.Wanted(row, k) - mean) * (data.Wanted(row, k) - mean);
        }
        variance += squares / rows;
    }
    return variance / double(data.outputs);
}

// A resumed fit's kept network stays the best until one beats its held-out
// error, worked out again here (it is not stored). A new fit keeps none yet.
// The held-out rows run through `net` itself: the network kept is saved with
// the activations of the last of them, as it always was.
template <typename Net>
Kept<Net> KeptAtStart(Net& net, const Model& model, const Prepared& data)
{
    Kept<Net> kept;
    if (model.trained > 0 && !data.validation.empty()) {
        std::size_t correct = 0;
        double error = 0.0;
        for (const std::size_t row : data.validation) {
            Forward(net, data, row, error, correct);
        }
        kept.error = error / double(data.validation.size() * data.outputs);
        kept.net = net;
        kept.epoch = model.trained;
        kept.state = model.randomState;
    }
    return kept;
}

// One epoch: the training rows shuffled and a step each (their figures those
// met before each row's own step), then the held-out rows run through.
template <typename Net>
EpochReport RunEpoch(Net& net, const Prepared& data, RandomSource& source, std::vector<std::size_t>& order,
                     std::vector<double>& wanted, HeldOutR2& r2)
{
    EpochReport report;
    order = data.training;
    Shuffle(order, source);
    double error = 0.0;
    std::size_t correct = 0;
    for (const std::size_t row : order) {
        error += net.Train(std::span(data.x).subspan(row * data.inputs, data.inputs), data.Wanted(row, wanted));
        correct += RightClass(net, data, row);
    }
    Figures(data, error, correct, order.size(), report.trainingError, report.trainingAccuracy);
    error = 0.0;
    correct = 0;
    for (const std::size_t row : data.validation) {
        Forward(net, data, row, error, correct);
        r2.Add(data, row, net.Outputs());
    }
    Figures(data, error, correct, data.validation.size(), report.validationError, report.validationAccuracy);
    report.validationR2 = r2.Take();
    return report;
}

// Leaves in `model` the network kept (in `net`), its epoch and source, and
// early stopping's state; the last epoch's network too while the fit could
// go on. With no rows held out the last epoch's network is the one kept.
template <typename Net>
void Finish(Net& net, Model& model, Kept<Net>& kept, std::int64_t epoch, std::int64_t progressEpoch,
            const RandomSource& source)
{
    model.last.reset();
    model.sinceBest = 0;
    model.sinceProgress = 0;
    if (!kept.net) {
        model.trained = epoch;
        model.randomState = source.State();
        return;
    }
    model.sinceBest = epoch - kept.epoch;
    model.sinceProgress = epoch - progressEpoch;
    if (model.sinceBest > 0 && model.sinceProgress < model.options.patience) {
        model.last = net;
        model.lastState = source.State();
    }
    net = std::move(*kept.net);
    model.trained = kept.epoch;
    model.randomState = kept.state;
}

template <typename Intermediate>
void RunEpochs(TBrelvikOf<Intermediate>& net, Model& model, const Prepared& data, std::int64_t epochs,
               const EpochObserver& observer)
{
    using Net = TBrelvikOf<Intermediate>;
    Kept<Net> kept = KeptAtStart(net, model, data);
    // A resumed fit goes on from its last epoch where the model holds it,
    // else from the network kept.
    RandomSource source(model.last ? model.lastState : model.randomState);
    if (model.last) {
        net = std::get<Net>(*model.last);
    }
    std::int64_t epoch = model.Reached();
    // The last epoch that made progress: whose held-out error fell below the
    // lowest before it by more than the tolerance. A fit that had stopped
    // (or whose last epoch's network is not at hand) counts its patience
    // afresh.
    const std::int64_t patience = model.options.patience;
    const double tolerance =
        model.options.relativeTolerance ? model.options.tolerance * TargetVariance(data) : model.options.tolerance;
    std::int64_t progressEpoch =
        (model.last || model.sinceBest == 0) && model.sinceProgress < patience ? epoch - model.sinceProgress : epoch;
    const std::int64_t last = epoch + epochs;
    std::vector<std::size_t> order;
    std::vector<double> wanted;
    HeldOutR2 r2(data);
    while (epoch < last) {
        ++epoch;
        EpochReport report = RunEpoch(net, data, source, order, wanted, r2);
        report.epoch = epoch;
        if (!data.validation.empty() && report.validationError < kept.error) {
            if (report.validationError < kept.error - tolerance) {
                progressEpoch = epoch;
            }
            report.best = true;
            kept.error = report.validationError;
            kept.net = net;
            kept.epoch = epoch;
            kept.state = source.State();
        }
        const bool goOn = !observer || observer(report);
        if (!goOn || (!data.validation.empty() && epoch - progressEpoch >= patience)) {
            break;
        }
    }
    Finish(net, model, kept, epoch, progressEpoch, source);
}

}  // namespace

void TrainEpochs(Model& model, const Prepared& data, std::int64_t epochs, const EpochObserver& observer)
{
    std::visit([&](auto& net) { RunEpochs(net, model, data, epochs, observer); }, model.network);
}

}  // namespace brelvik::fitting::detail
