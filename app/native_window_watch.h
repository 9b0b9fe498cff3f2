#pragma once

#include <functional>

#include <QtCore/QAbstractNativeEventFilter>

class QWidget;

namespace brelvik::app {

// Runs `lost` when another X client destroys the native window of `window`
// (for example with XDestroyWindow). Qt does not notice that on its own: it
// goes on drawing into a window that no longer exists, with nothing on the
// screen. (When the connection to the display is lost, Qt ends the program
// itself.)
class NativeWindowWatch : public QAbstractNativeEventFilter {
public:
    // Watches from now until its destruction.
    NativeWindowWatch(QWidget& window, std::function<void()> lost);

    NativeWindowWatch(const NativeWindowWatch&) = delete;
    NativeWindowWatch& operator=(const NativeWindowWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QWidget& window_;
    std::function<void()> lost_;
};

}  // namespace brelvik::app
