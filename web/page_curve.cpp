/*
 * Keeps a thinned learning curve. Add appends kept points and, once they pass kMostPoints, doubles
 * the spacing and drops the points off it. SetLast holds the current step's point apart from the
 * kept ones. Points joins the two lists, and the axis extents are read from that result.
 */
#include "page_curve.h"

#include <algorithm>
#include <cmath>

#include "brelvik/plotting/svg_plot.h"

namespace brelvik::web {
namespace {

// The step axis reaches this far at least, so that its ticks are whole steps.
constexpr double kSmallestStepSpan = 10.0;

}  // namespace

void PageCurve::Add(const counting::CurvePoint& point)
{
    // Any earlier last point would come before this one in step order, so it is dropped.
    last_.clear();
    kept_.push_back(point);
    if (kept_.size() > kMostPoints) {
        spacing_ *= 2;
        // With spacing 1 and steps 0..128 (129 points), the spacing becomes 2, leaving the 65 even
        // steps; step 0 always stays.
        std::erase_if(kept_, [this](const counting::CurvePoint& kept) { return kept.step % spacing_ != 0; });
    }
}

void PageCurve::SetLast(const counting::CurvePoint& point)
{
    last_.clear();
    if (kept_.empty() || kept_.back().step != point.step) {
        last_.push_back(point);
    }
}

std::vector<counting::CurvePoint> PageCurve::Points() const
{
    std::vector<counting::CurvePoint> points = kept_;
    points.insert(points.end(), last_.begin(), last_.end());
    return points;
}

double PageCurve::StepSpan() const
{
    // This is the last point's step: last_ if it has one, else the last kept point, else 0.
    const std::int64_t last = !last_.empty() ? last_.back().step : kept_.empty() ? 0 : kept_.back().step;
    return std::max(kSmallestStepSpan, double(last));
}

double PageCurve::StepTick(int intervals) const
{
    // Out-of-range interval counts are clamped to between 1 and 5.
    return plotting::NiceCeiling(StepSpan() / double(std::clamp(intervals, 1, 5)));
}

std::pair<int, int> PageCurve::ErrorDecades() const
{
    return counting::ErrorDecades(Points());
}

}  // namespace brelvik::web
