#pragma once

#include <exception>
#include <utility>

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

// Wraps a handler for connecting to a signal. Qt Gui and Qt Widgets are built
// without exception support, so an error unwinding through their frames would
// skip their cleanup: a handler's error therefore stops at the handler's edge,
// goes to ShowError, and the message loop carries on. Code that must see a
// handler's error calls the handler directly instead of through a signal (a
// training run's own box changes run the recall display so).
template <typename Handler>
auto Guarded(Handler handler)
{
    return [handler] { RunShowingErrors(handler); };
}

}  // namespace brelvik::app
