#pragma once

// The demonstration window as the inside view sees it: what the view reads
// (the network, its steps and settings, the boxes), what it asks the window
// to do (Start over, a step, the pace of runs) and how it hears of the
// window's course. The window implements it; the view knows nothing else of
// the window, so that neither's files include the other's.

#include <cstdint>
#include <functional>
#include <optional>

#include <QtCore/Qt>

#include "any_network.h"
#include "brelvik/brelvik.h"
#include "training_run.h"

class QObject;
class QWidget;

namespace brelvik::app {

// What the window tells a listener, one handler for each of its signals of
// the same names. A handler left empty is not connected.
struct WindowEvents {
    std::function<void()> runStarted;
    std::function<void()> messagePass;
    std::function<void()> runStopped;
    std::function<void()> recallShown;
    std::function<void()> networkReplaced;
    std::function<void(const TAnyBrelvik& before)> stepTaken;
};

class TWatchedWindow {
public:
    TWatchedWindow() = default;
    TWatchedWindow(const TWatchedWindow&) = delete;
    TWatchedWindow& operator=(const TWatchedWindow&) = delete;

    // The window itself: its frame and screen, where the view is placed
    // beside it (moving it left when the screen has too little room), and its icon.
    virtual QWidget& widget() = 0;
    // The window's network, in the variant it runs (TBrelvik unless started with --double).
    virtual const TAnyBrelvik& network() const = 0;
    // Training steps the network has taken since it was made.
    virtual std::int64_t stepsDone() const = 0;
    // False while a training run is going on and no stop has been asked for.
    virtual bool stopped() const = 0;
    // The settings the window's network and patterns were last started from.
    virtual const counting::RunSettings& settings() const = 0;
    // The pace of training runs: 0 for full speed, else about this many steps a second.
    virtual int stepsPerSecond() const = 0;
    // The run going on, or else the last one: its steps and how long it has
    // taken (nothing before the first run). Timed by the window itself, so
    // that a run with the view closed is timed too.
    struct RunTime {
        std::int64_t steps = 0;
        std::int64_t nanoseconds = 0;
    };
    virtual std::optional<RunTime> lastRun() const = 0;
    // 1.0 when input box Index + 1 (Index 0 .. 9) is ticked, else 0.0.
    virtual double GetInput(std::int16_t Index) const = 0;
    // The state output box Index + 11 (Index 0 .. 10) shows.
    virtual Qt::CheckState OutputState(std::int16_t Index) const = 0;

    // As the window's functions of these names: each changes nothing and
    // returns false while a run is going on.
    virtual bool StartOver(const counting::RunSettings& settings) = 0;
    virtual bool TakeOneStep() = 0;
    virtual bool SkipSteps(std::int64_t steps) = 0;
    virtual void SetStepsPerSecond(int stepsPerSecond) = 0;

    // Connects `events` to the window's signals for as long as `listener` lives.
    virtual void Listen(QObject& listener, const WindowEvents& events) = 0;

protected:
    ~TWatchedWindow() = default;
};

}  // namespace brelvik::app
