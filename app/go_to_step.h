#pragma once

// Taking the window to any step of its run: a Start over with the
// experiment's settings, the steps before the last one skipped ahead in
// slices (behind a progress dialog that can cancel, once they take a
// while), and the last one taken as a Step, so that the inside view shows
// its numbers. The steps are the run's own: step N is the network of N
// Steps, bit for bit. Shared by the view's "Go to step" and the command
// line's --step.

#include <cstdint>

#include "training_run.h"
#include "watched_window.h"

class QWidget;

namespace brelvik::app {

enum class GoToStepEnd {
    Reached,    // the window is at the step asked for
    Cancelled,  // the user cancelled: the window is at an earlier step of the run
    Refused,    // a run is going on: nothing changed
};

// Takes `window` to step `step` (0 .. counting::kMostStep) of the run from
// `settings`; the progress dialog, if one is needed, is `parent`'s. Throws
// as Start over does for settings the network refuses, and for a
// step out of range (std::range_error), changing nothing.
GoToStepEnd GoToStep(TWatchedWindow& window, const counting::RunSettings& settings, std::int64_t step, QWidget& parent);

}  // namespace brelvik::app
