#pragma once

// The page's learning curve: the run scored (counting::ScoreNetwork, as
// brelvik-trainer scores it) at step 0 and at every multiple of a spacing, a
// power of two that doubles whenever the points would pass kMostPoints, and
// at the step shown now. The points depend on the step count alone, not on
// when the page refreshed, so that a link opened at step N draws the curve
// the page drew at step N. The axes' extents (the step span, the error's
// decades on a logarithmic axis) are those the inside view's curve takes.

#include <cstdint>
#include <utility>
#include <vector>

#include "learning_curve.h"

namespace brelvik::web {

class PageCurve {
public:
    // Points kept at multiples of the spacing, at most; the step shown now
    // adds one. Scoring costs about 1.5 ms in WebAssembly (its sum of squares
    // in a long double computed in software), so that more would slow a run.
    static constexpr std::size_t kMostPoints = 128;

    // True when the run's step `step` is one the curve keeps.
    bool Keeps(std::int64_t step) const noexcept { return step % spacing_ == 0; }
    // Adds the point of a step the curve keeps (Keeps), after the last one;
    // doubles the spacing, dropping the points off it, when they pass kMostPoints.
    void Add(const counting::CurvePoint& point);
    // The point of the step shown now, drawn after the kept ones (none when it is kept).
    void SetLast(const counting::CurvePoint& point);

    // The kept points and the last, in step order.
    std::vector<counting::CurvePoint> Points() const;
    std::int64_t spacing() const noexcept { return spacing_; }
    // The last step on the step axis: the last point's, ten at least.
    double StepSpan() const;
    // The distance between the step axis's ticks for at most `intervals` of
    // them: 1, 2 or 5 times a power of ten.
    double StepTick(int intervals) const;
    // The error axis's lowest and highest powers of ten: those around every
    // point's positive error, one decade at least, 0.1 .. 1 when there is none.
    std::pair<int, int> ErrorDecades() const;

private:
    std::vector<counting::CurvePoint> kept_;
    std::vector<counting::CurvePoint> last_;
    std::int64_t spacing_ = 1;
};

}  // namespace brelvik::web
