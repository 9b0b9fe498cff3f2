#pragma once

// The inside view's labels: plain selectable ones and wrapped captions, the
// step's panel, and the holder that keeps a changing text from laying the
// whole view out again. Each is shaped by what its size hints cost: a wrapped
// label measures its text several times per hint, which the view cannot pay
// at every step.

#include <QtCore/QSize>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

class QString;

namespace brelvik::app {

// A label named `name` (for tests and screen readers) whose text can be selected.
QLabel* NewLabel(QWidget& parent, const QString& name);
// Such a label, wrapped, showing `text`.
QLabel* NewCaption(QWidget& parent, const QString& name, const QString& text);

// The step's panel: a wrapped text in a scroll area that gives it the
// area's width. Its size hints (its longest word, a pleasing width) would
// take several layouts of its long text at every change, which the scroll
// area asks for and does not need: they follow the font alone.
class TPanelLabel : public QLabel {
public:
    explicit TPanelLabel(QWidget& parent) : QLabel(&parent) {}
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

// Holds a label whose text changes at every step or refresh (the step, the
// run's state and rate, the figures, a step's captions), so that a change
// lays the view out again only when the new text needs another size: a
// layout pass measures every wrapped text of the view again, which cost more
// than the step it followed. The label keeps its name for tests and screen
// readers.
class TSteadyText : public QWidget {
public:
    TSteadyText(QWidget& parent, QLabel& label);

    QSize sizeHint() const override { return hint_; }
    QSize minimumSizeHint() const override { return minimum_; }
    bool hasHeightForWidth() const override { return label_.hasHeightForWidth(); }
    int heightForWidth(int width) const override { return label_.heightForWidth(width); }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // True when the label now needs another size than the one laid out. A
    // wrapped label's width hints (its longest word, its widest line) take
    // several layouts of its text each: they are measured again only after a
    // change of font or style, its height at the laid-out width at every change.
    bool Measure();

    QLabel& label_;
    QSize hint_;
    QSize minimum_;
    int laidOutHeight_ = -1;
    bool measureWidths_ = true;
};

}  // namespace brelvik::app
