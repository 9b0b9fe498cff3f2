// The inside view's labels (see steady_text.h): their size hints, and the
// holder's measuring, which runs only when a label's text or font has changed.

#include "steady_text.h"

#include <QtCore/QEvent>
#include <QtCore/QString>
#include <QtGui/QFontMetrics>

namespace brelvik::app {

// The label belongs to `parent` through Qt's parent ownership.
QLabel* NewLabel(QWidget& parent, const QString& name)
{
    auto* label = new QLabel(&parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* NewCaption(QWidget& parent, const QString& name, const QString& text)
{
    QLabel* caption = NewLabel(parent, name);
    caption->setWordWrap(true);
    caption->setText(text);
    return caption;
}

QSize TPanelLabel::sizeHint() const
{
    // Both hints follow the font alone and lay out no text: 40 average characters by 7 lines, so a
    // 7 by 16 pixel font gives 280 by 112.
    return {fontMetrics().averageCharWidth() * 40, fontMetrics().lineSpacing() * 7};
}

QSize TPanelLabel::minimumSizeHint() const
{
    // At least 10 characters wide and one line high, whatever the text.
    return {fontMetrics().averageCharWidth() * 10, fontMetrics().lineSpacing()};
}

TSteadyText::TSteadyText(QWidget& parent, QLabel& label) : QWidget(&parent), label_(label)
{
    // As the label's parent, this widget places it in resizeEvent and receives the LayoutRequest
    // that the label's updateGeometry posts.
    label.setParent(this);
    // The parent's layout then sizes the holder as it would size the label.
    setSizePolicy(label.sizePolicy());
    // Fills the hints before any layout asks for them; the widths are measured because
    // measureWidths_ starts true.
    Measure();
}

bool TSteadyText::event(QEvent* event)
{
    // Posted by the label's updateGeometry (this widget has no layout).
    if (event->type() == QEvent::LayoutRequest) {
        if (Measure()) {
            // Only a changed size reaches the parent's layout; the request is consumed either way.
            updateGeometry();
        }
        return true;
    }
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // The width hints are taken again at the next Measure.
        measureWidths_ = true;
    }
    return QWidget::event(event);
}

void TSteadyText::showEvent(QShowEvent* event)
{
    // Texts set while hidden were not measured.
    QWidget::showEvent(event);
    measureWidths_ = true;
    if (Measure()) {
        updateGeometry();
    }
}

void TSteadyText::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    label_.setGeometry(rect());
    if (label_.wordWrap()) {
        // Records the height at the given width, so a later Measure at the same width reports a
        // change only when the text needs another height.
        laidOutHeight_ = label_.heightForWidth(width());
    }
}

bool TSteadyText::Measure()
{
    bool changed = false;
    if (!label_.wordWrap() || measureWidths_) {
        const QSize hint = label_.sizeHint();
        const QSize minimum = label_.minimumSizeHint();
        changed = hint != hint_ || minimum != minimum_;
        hint_ = hint;
        minimum_ = minimum;
        measureWidths_ = false;
    }
    // Before the first resize the width is 0 and no height is taken; laidOutHeight_ starts at -1,
    // so the first real height counts as a change.
    if (label_.wordWrap() && width() > 0) {
        const int height = label_.heightForWidth(width());
        changed = changed || height != laidOutHeight_;
        laidOutHeight_ = height;
    }
    return changed;
}

}  // namespace brelvik::app
