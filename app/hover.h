#pragma once

#include <functional>

#include <QtCore/QEvent>
#include <QtCore/QPoint>
#include <QtCore/QString>

class QWidget;

namespace brelvik::app {

// For a widget's event(): shows the tooltip that `textAt` gives for the
// pointer's place on a tooltip event and returns true; where it gives no
// text, hides the tooltip and lets the event pass on to the parent. Returns
// false for every other event.
bool ShowHoverText(QWidget& widget, QEvent& event, const std::function<QString(QPoint)>& textAt);

}  // namespace brelvik::app
