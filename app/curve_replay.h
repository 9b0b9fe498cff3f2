#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <thread>
#include <vector>

#include <QtCore/QObject>

#include "any_network.h"
#include "brelvik/brelvik.h"
#include "learning_curve.h"
#include "training_run.h"

namespace brelvik::app {

// How a replay of the window's run ended.
enum class ReplayEnd {
    Done,       // its network equalled the window's: the points are the window's
    Different,  // its network did not: the window's run is not the one from start-up
    TooLong,    // it ran out of time
    Stopped,    // it was asked to stop
};

struct ReplayedPoints {
    ReplayEnd end = ReplayEnd::Stopped;
    std::vector<counting::CurvePoint> points;
};

// Spacing of replayed points for a curve that ends at `to`: a step count of
// 1, 2 or 5 times a power of ten that gives at most some 400 points.
std::int64_t ReplaySpacing(std::int64_t to);

// Replays the training run started from `settings` to step `to` and scores its network,
// as brelvik-trainer does, at every multiple of `every` strictly between
// `after` and `to`. The points are kept only when the replayed network's
// weights and thresholds then equal `window`'s bit for bit; a stop asked for
// or `deadline` passed ends the replay without points.
ReplayedPoints ReplayRun(std::int64_t after, std::int64_t to, std::int64_t every, const TAnyBrelvik& window,
                         const counting::RunSettings& settings, std::stop_token stop,
                         std::chrono::steady_clock::time_point deadline);

// Runs ReplayRun on a thread of its own, one replay at a time, and hands its
// result to `done` on `receiver`'s thread; a result of a replay that was
// stopped or replaced is never handed over.
class TCurveReplay {
public:
    using Done = std::function<void(std::int64_t after, std::int64_t to, ReplayedPoints replayed)>;

    // Time a replay may take before it gives up.
    static constexpr std::chrono::seconds kTimeLimit{10};

    TCurveReplay(QObject& receiver, Done done);
    // Stops a replay going on and waits for its thread.
    ~TCurveReplay();

    TCurveReplay(const TCurveReplay&) = delete;
    TCurveReplay& operator=(const TCurveReplay&) = delete;

    // Stops a replay going on, then replays on a copy of `window`, which has
    // taken `to` steps of the run started from `settings`.
    void Start(std::int64_t after, std::int64_t to, const TAnyBrelvik& window, const counting::RunSettings& settings);
    // Stops a replay going on; its result is dropped.
    void Stop();
    // True from Start until its result has been handed over or dropped.
    bool busy() const { return busy_; }
    // The range of the replay going on.
    std::int64_t after() const { return after_; }

private:
    QObject& receiver_;
    Done done_;
    // Counts Starts and Stops; a result of an earlier one is dropped.
    std::uint64_t generation_ = 0;
    bool busy_ = false;
    std::int64_t after_ = 0;
    std::jthread worker_;
};

}  // namespace brelvik::app
