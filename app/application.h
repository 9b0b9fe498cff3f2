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

// The application object. An error raised by any handler of an event it
// dispatches goes to ShowError, and the event loop carries on.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace brelvik::app
