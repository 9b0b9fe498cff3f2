#include "placement.h"

#include <algorithm>

namespace brelvik::app {

QPoint PlaceOnScreen(const QPoint& wanted, const QSize& size, const QRect& area)
{
    return {std::max(area.left(), std::min(wanted.x(), area.right() + 1 - size.width())),
            std::max(area.top(), std::min(wanted.y(), area.bottom() + 1 - size.height()))};
}

}  // namespace brelvik::app
