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

}  // namespace brelvik::app
