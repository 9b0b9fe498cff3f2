/*
 * Turns a run's reported points into the decade range of the error axis and into an SVG plot
 * against the step. The plot has two counts of correct patterns on the left axis and the mean
 * squared error on the right.
 */
#include "learning_curve.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace brelvik::counting {

std::pair<int, int> ErrorDecades(std::span<const CurvePoint> points)
{
    double smallest = 0.0;
    double largest = 0.0;
    for (const CurvePoint& point : points) {
        if (point.mse > 0.0) {
            // Zero errors are skipped because a log axis cannot place them, and smallest takes the
            // first positive error it meets.
            smallest = smallest > 0.0 ? std::min(smallest, point.mse) : point.mse;
            largest = std::max(largest, point.mse);
        }
    }
    if (largest == 0.0) {
        return {-1, 0};
    }
    const int low = int(std::floor(std::log10(smallest)));
    // Errors from 0.003 to 0.2 give floor(-2.52) = -3 and ceil(-0.70) = 0. A lone 0.01 gives -2
    // for both, so high is raised to -1 to span one decade.
    const int high = std::max(low + 1, int(std::ceil(std::log10(largest))));
    return {low, high};
}

void WriteLearningCurve(std::ostream& out, std::span<const CurvePoint> points, int patterns, std::string_view title)
{
    std::vector<double> steps;
    plotting::PlotSeries shown{"shown correctly", kShownColour, false, {}};
    plotting::PlotSeries largest{"largest output correct", kLargestColour, false, {}};
    plotting::PlotSeries mse{"mean squared error (right axis)", kMseColour, true, {}};
    for (const CurvePoint& point : points) {
        steps.push_back(double(point.step));
        shown.values.push_back(double(point.shown));
        largest.values.push_back(double(point.largest));
        mse.values.push_back(point.mse);
    }
    // The value vectors are moved into the series array once filled rather than copied.
    const plotting::PlotSeries series[] = {std::move(shown), std::move(largest), std::move(mse)};
    plotting::WritePlot(out, steps, series,
                        {std::string(title), "training steps", "patterns (of " + std::to_string(patterns) + ")",
                         double(patterns), "mean squared error"});
}

}  // namespace brelvik::counting
