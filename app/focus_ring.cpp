// The focus ring (see focus_ring.h): placed around the focused widget, in
// the window's coordinates, clipped to what of it is seen (a widget in a
// scroll area may be partly scrolled away).

#include "focus_ring.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

namespace brelvik::app {

TFocusRing::TFocusRing(QWidget& window) : QWidget(&window), window_(window)
{
    setObjectName(QStringLiteral("FocusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { Follow(now); });
    window_.installEventFilter(this);
}

void TFocusRing::Follow(QWidget* focused)
{
    // The widget and those between it and the window, whose moves (a scroll
    // area's content scrolled to show the focused widget) move it too.
    for (QWidget* widget = ringed_; widget != nullptr && widget != &window_; widget = widget->parentWidget()) {
        widget->removeEventFilter(this);
    }
    ringed_ = focused != nullptr && focused != this && window_.isAncestorOf(focused) ? focused : nullptr;
    if (ringed_ == nullptr) {
        hide();
        return;
    }
    for (QWidget* widget = ringed_; widget != &window_; widget = widget->parentWidget()) {
        widget->installEventFilter(this);
    }
    Place();
}

void TFocusRing::Place()
{
    if (ringed_ == nullptr || !ringed_->isVisible()) {
        hide();
        return;
    }
    const QRect seen = ringed_->visibleRegion().boundingRect();
    if (seen.isEmpty()) {
        hide();
        return;
    }
    const QRect around(ringed_->mapTo(&window_, seen.topLeft()), seen.size());
    setGeometry(around.adjusted(-kWidth, -kWidth, kWidth, kWidth).intersected(window_.rect()));
    show();
    raise();
    update();
}

bool TFocusRing::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::LayoutRequest:
        // After the layout has placed everything.
        QMetaObject::invokeMethod(
            this, [this] { Place(); }, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TFocusRing::paintEvent(QPaintEvent*)
{
    // A dark ring edged in light, seen on light and dark backgrounds alike.
    QPainter painter(this);
    const QRectF outer = QRectF(rect()).adjusted(kWidth / 2.0, kWidth / 2.0, -kWidth / 2.0, -kWidth / 2.0);
    painter.setPen(QPen(Qt::white, kWidth + 2));
    painter.drawRect(outer);
    painter.setPen(QPen(QColor(0x00, 0x00, 0x00), kWidth));
    painter.drawRect(outer);
}

}  // namespace brelvik::app
