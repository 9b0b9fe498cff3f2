#pragma once

// A focus ring a projector shows: a thick, high-contrast frame drawn over
// whichever widget of a window has the keyboard's focus, whatever the style
// draws of its own (Fusion's is a thin line in the highlight colour, lost at
// the back of a classroom). A child of the window that lets every click
// through; it follows the focus, and the focused widget's moves and resizes
// (its parents' too: a scroll area scrolls by moving its content).

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace brelvik::app {

class TFocusRing : public QWidget {
public:
    // Rings the focused widgets of `window` (a top-level widget).
    explicit TFocusRing(QWidget& window);

    // The widget ringed, or nullptr when none of the window's has the focus.
    QWidget* ringed() const { return ringed_; }
    // The ring's width in pixels.
    static constexpr int kWidth = 4;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Follow(QWidget* focused);
    void Place();

    QWidget& window_;
    QPointer<QWidget> ringed_;
};

}  // namespace brelvik::app
