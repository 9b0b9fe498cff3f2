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

// Where a view goes beside a window so that it covers none of it: the
// window's new top-left corner (where it was, unless it must move left to
// make room) and the view's frame. The view takes its wanted size where
// that fits on the window's right or left, else the room there down to its
// minimum width; failing both, the window moves left as far as needed (not
// beyond the area) and the view takes the room on its right, down to its
// least width (below its minimum it scrolls). Only where even that leaves
// less than the least width does the view, at its least, cover part of the
// window, at the area's right edge. The height is the wanted one, bounded by
// the area (not below the least); the view is level with the window's top,
// moved into the area.
struct ViewPlacement {
    QPoint window;
    QRect view;
};
ViewPlacement PlaceViewBeside(const QRect& window, const QSize& least, const QSize& minimum, const QSize& wanted,
                              const QRect& area);

}  // namespace brelvik::app
