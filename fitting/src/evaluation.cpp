/*
 * Scores a model against a table that carries its targets. Each row's target comes from
 * TargetReader; rows without one are counted as skipped, and the rest are predicted through
 * PredictRow, which also counts unseen values. A classifier fills a confusion matrix indexed by
 * true class, then predicted class, and counts correct rows. A regression sums errors in the
 * targets' own units. meanSquaredError is taken on the network's output scale in both cases.
 */
#include "brelvik/fitting/evaluation.h"

#include <cmath>
#include <optional>

namespace brelvik::fitting {

Evaluation Evaluate(Model& model, const Table& table)
{
    const ColumnMap map = MapColumns(model, table);
    // Scoring needs every target column, so this check fails before any row is predicted.
    if (!map.hasTargets) {
        throw DataError(table.source + ": no target column to evaluate against");
    }
    const std::size_t outputs = model.OutputCount();
    const std::vector<std::size_t> targets = model.TargetColumns();
    const TargetReader reader(model, table, map);
    Evaluation evaluation;
    if (model.IsClassifier()) {
        evaluation.confusion.assign(outputs, std::vector<std::size_t>(outputs, 0));
    }
    std::vector<double> sum(targets.size(), 0.0);
    std::vector<double> squares(targets.size(), 0.0);
    std::vector<double> residuals(targets.size(), 0.0);
    evaluation.meanAbsoluteError.assign(targets.size(), 0.0);
    std::vector<double> inputs(model.InputCount());
    Prediction prediction;
    double networkSquares = 0.0;
    for (std::size_t row = 0; row < table.rows; ++row) {
        // A missing target gives nullopt, but an unknown class or a text target throws.
        const std::optional<std::size_t> target = reader.Read(row);
        if (!target) {
            ++evaluation.skipped;
            continue;
        }
        const std::size_t label = *target;
        PredictRow(model, table, map, row, inputs, prediction, evaluation.unseen);
        ++evaluation.rows;
        if (model.IsClassifier()) {
            for (std::size_t k = 0; k < outputs; ++k) {
                // The true class acts as one-hot: output k aims at 1 for the label and 0
                // elsewhere.
                const double difference = prediction.outputs[k] - double(label == k);
                networkSquares += difference * difference;
            }
            ++evaluation.confusion[label][prediction.classIndex];
            evaluation.correct += prediction.classIndex == label;
            continue;
        }
        for (std::size_t k = 0; k < targets.size(); ++k) {
            const double actual = table.columns[map.of[targets[k]]].Number(row);
            // This error is on the network's scale, unlike the error below, which is in the
            // target's units.
            const double difference = prediction.outputs[k] - model.columns[targets[k]].TargetToNetwork(actual);
            networkSquares += difference * difference;
            const double error = prediction.values[k] - actual;
            residuals[k] += error * error;
            evaluation.meanAbsoluteError[k] += std::fabs(error);
            sum[k] += actual;
            squares[k] += actual * actual;
        }
    }
    if (evaluation.rows == 0) {
        throw DataError(table.source + ": no row has its target");
    }
    const double rows = double(evaluation.rows);
    for (std::size_t k = 0; k < targets.size(); ++k) {
        const double mean = sum[k] / rows;
        // Squared deviations from the mean as Σx² − n·mean²: for targets 2 and 4 this is 20 − 2·9
        // = 2.
        const double total = squares[k] - rows * mean * mean;
        // A constant target leaves total at 0, and R² is then NaN instead of a division by zero.
        evaluation.r2.push_back(total > 0.0 ? 1.0 - residuals[k] / total : std::nan(""));
        evaluation.rootMeanSquaredError.push_back(std::sqrt(residuals[k] / rows));
        evaluation.meanAbsoluteError[k] /= rows;
    }
    // The mean is taken over every output unit of every scored row.
    evaluation.meanSquaredError = networkSquares / (rows * double(outputs));
    return evaluation;
}

}  // namespace brelvik::fitting
