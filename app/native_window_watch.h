#pragma once

#include <QtCore/QAbstractNativeEventFilter>

class QWidget;

namespace brelvik::app {

// Closes `window` when another X client destroys its native window (for
// example with XDestroyWindow). Qt does not notice that on its own: it goes
// on drawing into a window that no longer exists, and the program, a
// training run in it included, would go on for ever with nothing on the
// screen. The close is the one that every other request to close takes, so it
// stops a run and the program ends with its last window. (When the connection
// to the display is lost, Qt ends the program itself.)
class NativeWindowWatch : public QAbstractNativeEventFilter {
public:
    // Watches from now until its destruction.
    explicit NativeWindowWatch(QWidget& window);

    NativeWindowWatch(const NativeWindowWatch&) = delete;
    NativeWindowWatch& operator=(const NativeWindowWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QWidget& window_;
};

}  // namespace brelvik::app
