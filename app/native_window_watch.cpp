#include "native_window_watch.h"

#include <xcb/xcb.h>

#include <utility>

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtWidgets/QWidget>

namespace brelvik::app {

NativeWindowWatch::NativeWindowWatch(QWidget& window, std::function<void()> lost)
    : window_(window), lost_(std::move(lost))
{
    // The base class's destructor uninstalls the filter.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool NativeWindowWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    // A destruction that the server reports, not one that a client claims in
    // an event it sent (those carry the top bit of the type).
    const auto& event = *static_cast<const xcb_generic_event_t*>(message);
    if (event.response_type == XCB_DESTROY_NOTIFY) {
        const WId destroyed = static_cast<const xcb_destroy_notify_event_t*>(message)->window;
        // The window's own id, read without creating a native window.
        if (destroyed != 0 && destroyed == window_.internalWinId()) {
            lost_();
        }
    }
    return false;
}

}  // namespace brelvik::app
