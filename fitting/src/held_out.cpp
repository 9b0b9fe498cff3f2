// The figures of a fit's report on the held-out rows, for the network as it
// is: the fraction of rows whose largest output is their class, or for
// numeric targets the coefficient of determination (r2) over all outputs,
// on the network's scale. NaN where there are no held-out rows.
// A classifier's temperature is fitted to the same rows (calibration.cpp).

#include <vector>

#include "fit_steps.h"

namespace brelvik::fitting::detail {

void HeldOutFigures(Model& model, const Prepared& data, FitSummary& summary)
{
    summary.trainingRows = data.training.size();
    summary.heldOutRows = data.validation.size();
    summary.heldOutAccuracy = kNaN;
    summary.heldOutR2 = kNaN;
    if (data.validation.empty()) {
        return;
    }
    std::size_t correct = 0;
    std::vector<double> mean(data.outputs, 0.0);
    for (const std::size_t row : data.validation) {
        for (std::size_t k = 0; k < data.outputs; ++k) {
            mean[k] += data.Wanted(row, k) / double(data.validation.size());
        }
    }
    double residual = 0.0;
    double total = 0.0;
    std::vector<double> heldOut;  // the classifier's outputs, to fit its temperature
    std::vector<std::size_t> labels;
    std::visit(
        [&](auto& net) {
            for (const std::size_t row : data.validation) {
                double ignored = 0.0;
                Forward(net, data, row, ignored, correct);
                const auto outputs = net.Outputs();
                if (!data.label.empty()) {
                    heldOut.insert(heldOut.end(), outputs.begin(), outputs.end());
                    labels.push_back(data.label[row]);
                }
                for (std::size_t k = 0; k < data.outputs; ++k) {
                    const double y = data.Wanted(row, k);
                    residual += (outputs[k] - y) * (outputs[k] - y);
                    total += (y - mean[k]) * (y - mean[k]);
                }
            }
        },
        model.network);
    if (data.label.empty()) {
        summary.heldOutR2 = total > 0.0 ? 1.0 - residual / total : kNaN;
    } else {
        summary.heldOutAccuracy = double(correct) / double(data.validation.size());
        model.temperature = FitTemperature(heldOut, data.outputs, labels);
    }
}

}  // namespace brelvik::fitting::detail
