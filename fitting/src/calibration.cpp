// A classifier's probabilities, and the temperature that calibrates them.
//
// The output units are logistic, each learning 1 for its class and 0 for
// the others by squared error: they neither sum to 1 nor say how often the
// largest is right. The probabilities are the softmax of the outputs'
// logits divided by one temperature T, fitted after training to the
// held-out rows by the least log loss: one number, so that the order of the
// classes (the class predicted) is the network's, and so few rows suffice.
// T is kept at 1 or above: the fit only softens the network's confidence,
// never sharpens it beyond its own logits, which held-out rows that are all
// right would otherwise drive to certainty.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "fit_steps.h"

namespace brelvik::fitting {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The temperature's range: 1 (the logits as they are) to a thousand.
constexpr double kLeastTemperature = 1.0;
constexpr double kMostTemperature = 1000.0;

// The logit of an output, log(o / (1 - o)). The outputs 1 and 0, which the
// logistic gives for net inputs past about 37 and -745, take finite values
// just past those of every other output (54 ln 2, and below the logit of the
// least double): the outputs' order and ties are kept, and a class whose
// output is 0 keeps a share, so that an output of 1 for the wrong class
// does not make its row's log loss infinite.
double Logit(double output)
{
    if (output >= 1.0) {
        return 54.0 * std::numbers::ln2;
    }
    if (output <= 0.0) {
        return -746.0;
    }
    return std::log(output) - std::log1p(-output);
}

// The first two derivatives in beta (the inverse temperature) of one row's
// log loss: the softmax's mean of the logits less the true class's logit,
// and the logits' variance under the softmax.
struct RowTerms {
    double slope = 0.0;
    double curve = 0.0;
};

RowTerms Terms(const double* logits, std::size_t classes, std::size_t label, double beta)
{
    double top = -kInfinity;
    for (std::size_t k = 0; k < classes; ++k) {
        top = std::max(top, logits[k]);
    }
    double sum = 0.0;
    double mean = 0.0;
    double square = 0.0;
    for (std::size_t k = 0; k < classes; ++k) {
        const double weight = std::exp(beta * (logits[k] - top));
        sum += weight;
        mean += weight * logits[k];
        square += weight * logits[k] * logits[k];
    }
    mean /= sum;
    RowTerms terms;
    terms.slope = mean - logits[label];
    terms.curve = std::max(0.0, square / sum - mean * mean);
    return terms;
}

}  // namespace

void Probabilities(const Model& model, std::span<const double> outputs, std::span<double> probabilities)
{
    const std::size_t classes = outputs.size();
    if (model.temperature <= 0.0) {
        double sum = 0.0;
        for (const double output : outputs) {
            sum += output;
        }
        for (std::size_t k = 0; k < classes; ++k) {
            probabilities[k] = sum > 0.0 ? outputs[k] / sum : 1.0 / double(classes);
        }
        return;
    }
    double top = -kInfinity;
    for (std::size_t k = 0; k < classes; ++k) {
        probabilities[k] = Logit(outputs[k]) / model.temperature;
        top = std::max(top, probabilities[k]);
    }
    double sum = 0.0;
    for (std::size_t k = 0; k < classes; ++k) {
        probabilities[k] = std::exp(probabilities[k] - top);
        sum += probabilities[k];
    }
    for (std::size_t k = 0; k < classes; ++k) {
        probabilities[k] /= sum;
    }
}

namespace detail {

double FitTemperature(std::span<const double> outputs, std::size_t classes, std::span<const std::size_t> labels)
{
    std::vector<double> logits(outputs.size());
    std::transform(outputs.begin(), outputs.end(), logits.begin(), Logit);
    const std::span<const std::size_t> rowLabels = labels;
    if (rowLabels.empty()) {
        return kLeastTemperature;
    }
    // The log loss is convex in beta = 1 / T: Newton's steps, kept within a
    // bracket of the root of its slope that halves (in log scale) where a
    // step would leave it.
    auto total = [&](double beta) {
        RowTerms sum;
        for (std::size_t row = 0; row < rowLabels.size(); ++row) {
            const RowTerms terms = Terms(logits.data() + row * classes, classes, rowLabels[row], beta);
            sum.slope += terms.slope;
            sum.curve += terms.curve;
        }
        return sum;
    };
    double low = 1.0 / kMostTemperature;
    double high = 1.0 / kLeastTemperature;
    if (total(high).slope <= 0.0) {
        return kLeastTemperature;
    }
    if (total(low).slope >= 0.0) {
        return kMostTemperature;
    }
    double beta = high;
    for (int step = 0; step < 100 && high / low > 1.0 + 1e-12; ++step) {
        const RowTerms sum = total(beta);
        (sum.slope > 0.0 ? high : low) = beta;
        double next = sum.curve > 0.0 ? beta - sum.slope / sum.curve : 0.0;
        if (!(next > low && next < high)) {
            next = std::sqrt(low * high);
        }
        if (std::fabs(next - beta) <= 1e-12 * beta) {
            beta = next;
            break;
        }
        beta = next;
    }
    return 1.0 / beta;
}

}  // namespace detail
}  // namespace brelvik::fitting
