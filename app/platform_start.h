#pragma once

namespace brelvik::app {

// Guards the making of the application object, which connects to the
// display. Where Qt cannot do that (no display can be opened, or its platform
// plugin is missing) it reports a fatal error over several lines and aborts;
// while a PlatformStart is alive, such an error instead prints one line,
// "<program>: no display can be opened: <Qt's reason>", on stderr and ends
// the program with status 1. Qt's other messages are held back meanwhile and
// passed on, in order, when the guard ends. One guard at a time.
class PlatformStart {
public:
    explicit PlatformStart(const char* program);
    ~PlatformStart();

    PlatformStart(const PlatformStart&) = delete;
    PlatformStart& operator=(const PlatformStart&) = delete;
};

}  // namespace brelvik::app
