#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string_view>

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

// Writes a self-contained SVG plot of a run: patterns shown correctly and
// largest-correct (left axis, 0 .. `patterns`) and the mean squared error
// (right axis, 0 .. its largest value rounded up) against the step (linear,
// 0 .. the last step).
void WriteLearningCurve(std::ostream& out, std::span<const CurvePoint> points, int patterns,
                        std::string_view title);

}  // namespace brelvik::counting
