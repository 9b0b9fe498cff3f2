#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string_view>
#include <utility>

#include "brelvik/plotting/svg_plot.h"

namespace brelvik::counting {

// One reported point of a run.
struct CurvePoint {
    std::int64_t step = 0;
    int shown = 0;
    int largest = 0;
    double mse = 0.0;
};

// The colours of the run's three curves, in the window and in the plot.
inline constexpr const char* kShownColour = plotting::kPalette[0];
inline constexpr const char* kLargestColour = plotting::kPalette[1];
inline constexpr const char* kMseColour = plotting::kPalette[2];

// The mean squared error's logarithmic axis as the exponents of its lowest
// and highest powers of ten: those around every point's positive error, one
// decade at least, 0.1 .. 1 (-1 and 0) when there is none. The window's and
// the page's curves draw their axis from it.
std::pair<int, int> ErrorDecades(std::span<const CurvePoint> points);

// Writes a self-contained SVG plot of a run: patterns shown correctly and
// largest-correct (left axis, 0 .. `patterns`) and the mean squared error
// (right axis, 0 .. its largest value rounded up) against the step (linear,
// 0 .. the last step).
void WriteLearningCurve(std::ostream& out, std::span<const CurvePoint> points, int patterns, std::string_view title);

}  // namespace brelvik::counting
