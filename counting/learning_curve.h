#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brelvik::counting {

// One reported point of a run.
struct CurvePoint {
    std::int64_t step = 0;
    int shown = 0;
    int largest = 0;
    double mse = 0.0;
};

// The colours of the three curves, as #rrggbb.
inline constexpr const char* kShownColour = "#1f77b4";
inline constexpr const char* kLargestColour = "#2ca02c";
inline constexpr const char* kMseColour = "#d62728";

// The smallest of 1, 2 and 5 times a power of ten that is at least `value`
// (1 for a value that is not positive): the top of an axis.
double NiceCeiling(double value);

// One curve of a plot: its legend, colour, axis and a value per point.
struct PlotSeries {
    std::string legend;
    const char* colour;
    bool rightAxis;  // else the left one
    std::vector<double> values;
};

// The frame of a plot. The left axis runs from 0 to leftTop in quarters; the
// right one from 0 to its largest value rounded up (NiceCeiling), in the
// colour of its first curve; the horizontal one from 0 to the last x.
struct PlotAxes {
    std::string title;
    std::string xLabel;
    std::string leftLabel;
    double leftTop;
    std::string rightLabel;
};

// Writes a self-contained SVG plot of `series` against `x` (one x per value).
void WritePlot(std::ostream& out, std::span<const double> x, std::span<const PlotSeries> series,
               const PlotAxes& axes);

// Writes a self-contained SVG plot of a run: patterns shown correctly and
// largest-correct (left axis, 0 .. `patterns`) and the mean squared error
// (right axis, 0 .. its largest value rounded up) against the step (linear,
// 0 .. the last step).
void WriteLearningCurve(std::ostream& out, std::span<const CurvePoint> points, int patterns,
                        std::string_view title);

}  // namespace brelvik::counting
