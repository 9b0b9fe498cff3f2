#pragma once

#include <exception>
#include <utility>

#include <QtWidgets/QApplication>

class QMessageBox;

namespace brelvik::app {

// The one display for errors: a modal message box with the error's message
// and a full stop, an OK button and the critical icon, titled with the
// application's display name. Returns when the user has closed it.
void ShowError(const std::exception& error);

// Runs `action`; an error it raises goes to ShowError. Returns whether
// `action` completed.
template <typename Action>
bool RunShowingErrors(Action&& action)
{
    try {
        std::forward<Action>(action)();
        return true;
    } catch (const std::exception& error) {
        ShowError(error);
        return false;
    }
}

// Errors must not unwind through Qt's own frames: Qt Widgets is built without
// exception support, so its frames would be left without their cleanup. A
// handler's error therefore stops at the handler's edge (Guarded). There it
// goes to ShowError, unless the handler ran inside one of the program's own
// calls into Qt that an ErrorBridge spans: then the error is carried across
// Qt's frames and raised again in that call, and travels on from there as if
// Qt had let it pass (an error in the recall display that a training run's
// box change set off ends the run).
class ErrorBridge {
public:
    ErrorBridge() noexcept : outer_(innermost_) { innermost_ = this; }
    ~ErrorBridge() { innermost_ = outer_; }
    ErrorBridge(const ErrorBridge&) = delete;
    ErrorBridge& operator=(const ErrorBridge&) = delete;

    // Raises the first error that a handler left with this bridge, if any.
    void Reraise()
    {
        if (error_) {
            std::rethrow_exception(std::exchange(error_, nullptr));
        }
    }

    // Leaves `error` with the innermost bridge; false when none spans the call.
    static bool Carry(std::exception_ptr error) noexcept
    {
        if (innermost_ == nullptr) {
            return false;
        }
        if (!innermost_->error_) {
            innermost_->error_ = std::move(error);
        }
        return true;
    }

private:
    // The user-interface thread's innermost bridge.
    static inline thread_local ErrorBridge* innermost_ = nullptr;
    ErrorBridge* outer_;
    std::exception_ptr error_;
};

// Wraps a handler for connecting to a signal, so that its errors stop at its
// edge, as ErrorBridge describes.
template <typename Handler>
auto Guarded(Handler handler)
{
    return [handler]() {
        try {
            handler();
        } catch (const std::exception& error) {
            if (!ErrorBridge::Carry(std::current_exception())) {
                ShowError(error);
            }
        }
    };
}

// The application object. An error that some other handler of an event lets
// out (one not connected through Guarded) goes to ShowError, and the event
// loop carries on.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace brelvik::app
