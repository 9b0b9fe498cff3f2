#pragma once

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>

namespace brelvik::app {

// The top-left corner for a window frame of `size` that wants to be at
// `wanted`: `wanted` itself when the frame fits in `area` there, else moved
// the least distance into `area`. A frame wider or taller than the area is
// placed at the area's left or top.
QPoint PlaceOnScreen(const QPoint& wanted, const QSize& size, const QRect& area);

// The top-left corner of a window frame of `size` beside the frame `beside`
// within `area`: to its right, else to its left, else as far right as the
// area allows; level with its top, moved into the area where it would run off
// it. A frame larger than the area is placed at the area's left or top.
QPoint PlaceBeside(const QRect& beside, const QSize& size, const QRect& area);

}  // namespace brelvik::app
