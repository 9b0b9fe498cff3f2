/*
 * Places windows by plain rectangle arithmetic and keeps no state. PlaceOnScreen clamps a corner
 * into the area, and the other two functions choose a side of an existing frame, then use
 * PlaceOnScreen only for the vertical position.
 */
#include "placement.h"

#include <algorithm>

namespace brelvik::app {
namespace {

// Gap between a window and the one placed beside it.
constexpr int kGap = 8;

}  // namespace

QPoint PlaceOnScreen(const QPoint& wanted, const QSize& size, const QRect& area)
{
    // QRect::right() is left + width - 1, so right() + 1 - width is the last left edge that still
    // fits. Because max is taken after min, the area's left or top wins for an oversized frame.
    // For example, an area of 0..1919, a width of 400 and a wanted x of 1700 give min(1700, 1520)
    // = 1520.
    return {std::max(area.left(), std::min(wanted.x(), area.right() + 1 - size.width())),
            std::max(area.top(), std::min(wanted.y(), area.bottom() + 1 - size.height()))};
}

QPoint PlaceBeside(const QRect& beside, const QSize& size, const QRect& area)
{
    int x = beside.right() + 1 + kGap;
    if (x + size.width() > area.right() + 1) {
        x = beside.left() - kGap - size.width();
        if (x < area.left()) {
            // Neither side fits, so the frame goes flush with the area's right edge, but never
            // left of the area.
            x = std::max(area.left(), area.right() + 1 - size.width());
        }
    }
    return {x, PlaceOnScreen({x, beside.top()}, size, area).y()};
}

ViewPlacement PlaceViewBeside(const QRect& window, const QSize& least, const QSize& minimum, const QSize& wanted,
                              const QRect& area)
{
    // The least height overrides the area's height, so the view may run past the area's bottom.
    const int height = std::max(least.height(), std::min(wanted.height(), area.height()));
    const auto placed = [&](QPoint at, int x, int width) {
        const QSize size(width, height);
        return ViewPlacement{at, QRect(QPoint(x, PlaceOnScreen({x, window.top()}, size, area).y()), size)};
    };
    // These are the free widths beyond the gap on each side; either is negative when the window
    // already overlaps that edge.
    const int right = area.right() - window.right() - kGap;
    const int left = window.left() - kGap - area.left();
    if (right >= wanted.width()) {
        return placed(window.topLeft(), window.right() + 1 + kGap, wanted.width());
    }
    if (left >= wanted.width()) {
        return placed(window.topLeft(), window.left() - kGap - wanted.width(), wanted.width());
    }
    if (right >= minimum.width() || left >= minimum.width()) {
        // Ties go to the right side.
        const bool onRight = right >= left;
        const int width = std::min(wanted.width(), onRight ? right : left);
        return placed(window.topLeft(), onRight ? window.right() + 1 + kGap : window.left() - kGap - width, width);
    }
    // The window moves left, just far enough for the minimum, or to the area's edge.
    const int windowLeft = std::max(area.left(), area.right() + 1 - window.width() - kGap - minimum.width());
    const int viewLeft = windowLeft + window.width() + kGap;
    const int room = area.right() + 1 - viewLeft;
    if (room >= least.width()) {
        return placed({windowLeft, window.top()}, viewLeft, std::min(room, minimum.width()));
    }
    return placed({windowLeft, window.top()}, area.right() + 1 - least.width(), least.width());
}

}  // namespace brelvik::app
