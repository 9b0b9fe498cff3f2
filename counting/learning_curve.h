#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string_view>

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

// Writes a self-contained SVG plot of a run: patterns shown correctly and
// largest-correct (left axis, 0 .. `patterns`) and the mean squared error
// (right axis, 0 .. its largest value rounded up) against the step (linear,
// 0 .. the last step).
void WriteLearningCurve(std::ostream& out, std::span<const CurvePoint> points, int patterns, std::string_view title);

}  // namespace brelvik::counting
