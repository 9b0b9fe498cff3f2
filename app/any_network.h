#pragma once

// The window's network in either variant of the class: TBrelvik (long double
// intermediates, the default) or TBrelvikDouble (double intermediates, the
// same bits on every processor, as the trainer's --double and the browser
// page train). The window holds one and visits it once per call that
// reaches the network (a whole run is one visit, never one per step); the
// inside view's parts take it and visit it where they read it.

#include <variant>

#include <QtCore/QString>

#include "brelvik/brelvik.h"

namespace brelvik::app {

using TAnyBrelvik = std::variant<TBrelvik, TBrelvikDouble>;

// The class's name of the variant `net` is, as the view's title gives it.
inline QString VariantName(const TAnyBrelvik& net)
{
    return std::holds_alternative<TBrelvikDouble>(net) ? QStringLiteral("TBrelvikDouble") : QStringLiteral("TBrelvik");
}

// True for TBrelvikDouble.
inline bool IsDouble(const TAnyBrelvik& net)
{
    return std::holds_alternative<TBrelvikDouble>(net);
}

}  // namespace brelvik::app
