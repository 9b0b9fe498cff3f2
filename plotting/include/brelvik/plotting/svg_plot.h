#pragma once

// Self-contained SVG line plots: curves against a shared x, on a left and a
// right axis. Knows nothing of what the curves measure.

#include <array>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

namespace brelvik::plotting {

// The colours of a plot's curves, as #rrggbb, in the order they are handed out.
inline constexpr std::array<const char*, 4> kPalette = {"#1f77b4", "#2ca02c", "#d62728", "#ff7f0e"};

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
// colour of its first curve; the horizontal one from 0 to the last x. A plot
// without a curve on the left axis has no left axis: no values, grid lines
// or label of it (the grid lines follow the right axis).
struct PlotAxes {
    std::string title;
    std::string xLabel;
    std::string leftLabel;
    double leftTop;
    std::string rightLabel;
};

// A point of the horizontal axis singled out: a dashed vertical line across
// the plot at x, its label beside the line's top.
struct PlotMark {
    double x;
    std::string label;
};

// Writes a self-contained SVG plot of `series` against `x` (one x per value),
// with `marks` over the curves.
void WritePlot(std::ostream& out, std::span<const double> x, std::span<const PlotSeries> series, const PlotAxes& axes,
               std::span<const PlotMark> marks = {});

}  // namespace brelvik::plotting
