/*
 * Shows a tooltip event's text for the pointer's position, or hides the tooltip when that text is
 * empty.
 */
#include "hover.h"

#include <QtGui/QHelpEvent>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QWidget>

namespace brelvik::app {

bool ShowHoverText(QWidget& widget, QEvent& event, const std::function<QString(QPoint)>& textAt)
{
    if (event.type() != QEvent::ToolTip) {
        return false;
    }
    const auto& help = static_cast<const QHelpEvent&>(event);
    const QString text = textAt(help.pos());
    if (text.isEmpty()) {
        QToolTip::hideText();
        event.ignore();
    } else {
        QToolTip::showText(help.globalPos(), text, &widget);
    }
    // True even when ignored: Qt passes a tooltip event on to the parent only if it was left
    // unaccepted.
    return true;
}

}  // namespace brelvik::app
