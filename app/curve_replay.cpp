/*
 * Replays a training run from its settings to regain learning-curve points the window skipped, and
 * keeps them only if the replayed network matches the window's. ReplayRun hands the variant's
 * concrete type to ReplayIn, which steps, scores and checks. TCurveReplay runs that on a
 * std::jthread and queues the result to the receiver's thread. A generation counter, bumped by
 * every Start and Stop, drops results of replays that were replaced or stopped.
 */
#include "curve_replay.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "brelvik/plotting/svg_plot.h"
#include "scoring.h"
#include "training_run.h"

namespace brelvik::app {
namespace {

// Points a replay gives at most, about one per pixel column of a wide curve.
constexpr double kReplayPoints = 400.0;
// Steps between two looks at the stop request and the clock: about a millisecond.
constexpr std::int64_t kStepsPerLook = 1024;

// Exact comparison: sizes, learning rate and every threshold and weight must compare equal with
// ==.
template <typename Intermediate>
bool SameWeights(const TBrelvikOf<Intermediate>& a, const TBrelvikOf<Intermediate>& b)
{
    return a.NumInputs() == b.NumInputs() && a.NumHidden() == b.NumHidden() && a.NumOutputs() == b.NumOutputs() &&
           a.LearningRate() == b.LearningRate() && std::ranges::equal(a.HiddenThresholds(), b.HiddenThresholds()) &&
           std::ranges::equal(a.OutputThresholds(), b.OutputThresholds()) &&
           std::ranges::equal(a.InputHiddenWeights(), b.InputHiddenWeights()) &&
           std::ranges::equal(a.HiddenOutputWeights(), b.HiddenOutputWeights());
}

// The replay in the window's variant, so that its networks are the window's.
template <typename Intermediate>
ReplayedPoints ReplayIn(std::int64_t after, std::int64_t to, std::int64_t every, const TBrelvikOf<Intermediate>& window,
                        const counting::RunSettings& settings, const std::stop_token& stop,
                        std::chrono::steady_clock::time_point deadline)
{
    ReplayedPoints replayed;
    counting::TrainingRun<Intermediate> run(settings);
    const auto addPoint = [&] {
        const counting::Score score = counting::ScoreNetwork(run.Network());
        replayed.points.push_back({run.StepsDone(), score.shown, score.largest, score.mse});
    };
    // The step-0 point is scored before any Step, only when the curve is still empty (after is -1)
    // and the replay goes beyond step 0.
    if (after < 0 && to > 0) {
        addPoint();
    }
    while (run.StepsDone() < to) {
        run.Step();
        const std::int64_t step = run.StepsDone();
        // Strictly between the bounds: with after 1000, to 5000 and every 20, points fall at 1020,
        // 1040, …, 4980.
        if (step > after && step < to && step % every == 0) {
            addPoint();
        }
        // Stop request and clock are checked every 1024 steps rather than at each one.
        if (step % kStepsPerLook == 0) {
            if (stop.stop_requested()) {
                return {ReplayEnd::Stopped, {}};
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return {ReplayEnd::TooLong, {}};
            }
        }
    }
    // The points count only if this run ended where the window's did.
    if (!SameWeights(run.Network(), window)) {
        return {ReplayEnd::Different, {}};
    }
    replayed.end = ReplayEnd::Done;
    return replayed;
}

}  // namespace

ReplayedPoints ReplayRun(std::int64_t after, std::int64_t to, std::int64_t every, const TAnyBrelvik& window,
                         const counting::RunSettings& settings, std::stop_token stop,
                         std::chrono::steady_clock::time_point deadline)
{
    return std::visit([&](const auto& net) { return ReplayIn(after, to, every, net, settings, stop, deadline); },
                      window);
}

std::int64_t ReplaySpacing(std::int64_t to)
{
    // With to = 100,000 the quotient is 250, rounded up to a 1, 2 or 5 step; the max keeps short
    // runs, whose quotient is below one, at a spacing of at least 1.
    return std::max<std::int64_t>(1, std::llround(plotting::NiceCeiling(double(to) / kReplayPoints)));
}

TCurveReplay::TCurveReplay(QObject& receiver, Done done) : receiver_(receiver), done_(std::move(done)) {}

TCurveReplay::~TCurveReplay() = default;

void TCurveReplay::Start(std::int64_t after, std::int64_t to, const TAnyBrelvik& window,
                         const counting::RunSettings& settings)
{
    // Joins any earlier replay's thread and bumps the generation before a new one begins.
    Stop();
    busy_ = true;
    after_ = after;
    // Captured by value so that the queued callback can tell whether a later Start or Stop has
    // happened since.
    const std::uint64_t generation = generation_;
    const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
    // The network and settings are captured by copy, so the thread does not read the caller's
    // objects after Start returns.
    worker_ = std::jthread([this, generation, after, to, window, settings, deadline](std::stop_token stop) {
        ReplayedPoints replayed;
        try {
            replayed = ReplayRun(after, to, ReplaySpacing(to), window, settings, stop, deadline);
        } catch (const std::exception&) {
            // A run that fails where the window's did not is not the window's run.
            replayed = {ReplayEnd::Different, {}};
        }
        // A stopped replay hands nothing over.
        if (replayed.end == ReplayEnd::Stopped) {
            return;
        }
        // Queued to the receiver, dropped with it should it go first.
        QMetaObject::invokeMethod(
            &receiver_,
            [this, generation, after, to, replayed = std::move(replayed)]() mutable {
                // A Start or Stop came after this replay finished: its result is dropped.
                if (generation != generation_) {
                    return;
                }
                busy_ = false;
                done_(after, to, std::move(replayed));
            },
            Qt::QueuedConnection);
    });
}

void TCurveReplay::Stop()
{
    // Assigning an empty std::jthread requests a stop on the running thread and joins it.
    worker_ = {};
    // Any result already queued now fails the generation check and is dropped.
    ++generation_;
    busy_ = false;
}

}  // namespace brelvik::app
