#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string_view>

namespace brelvik::training {

// One reported point of a run.
struct CurvePoint {
    std::int64_t step = 0;
    int shown = 0;
    int largest = 0;
    double mse = 0.0;
};

// Writes a self-contained SVG plot of a run: patterns shown correctly and
// largest-correct (left axis, 0 .. `patterns`) and the mean squared error
// (right axis, 0 .. its largest value rounded up) against the step (linear,
// 0 .. the last step).
void WriteLearningCurve(std::ostream& out, std::span<const CurvePoint> points, int patterns,
                        std::string_view title);

}  // namespace brelvik::training
