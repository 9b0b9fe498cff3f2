#include "placement.h"

#include <algorithm>

namespace brelvik::app {
namespace {

// Gap between a window and the one placed beside it.
constexpr int kGap = 8;

}  // namespace

QPoint PlaceOnScreen(const QPoint& wanted, const QSize& size, const QRect& area)
{
    return {std::max(area.left(), std::min(wanted.x(), area.right() + 1 - size.width())),
            std::max(area.top(), std::min(wanted.y(), area.bottom() + 1 - size.height()))};
}

QPoint PlaceBeside(const QRect& beside, const QSize& size, const QRect& area)
{
    int x = beside.right() + 1 + kGap;
    if (x + size.width() > area.right() + 1) {
        x = beside.left() - kGap - size.width();
        if (x < area.left()) {
            x = std::max(area.left(), area.right() + 1 - size.width());
        }
    }
    return {x, PlaceOnScreen({x, beside.top()}, size, area).y()};
}

}  // namespace brelvik::app
