#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "training_run.h"

namespace brelvik::tools {

// Steps and reporting interval of a run when none are given. The window's run
// settles early: both counts reach 1002 of 1024 patterns by step 220,000 and
// stay there through 100 million steps (counts 0, 1, 9 and 10 are never
// learnt), while the error only creeps down; 500,000 steps leave a margin.
// Reports every 10,000 steps resolve the climb between steps 60,000 and
// 220,000.
inline constexpr std::int64_t kDefaultSteps = 500'000;
inline constexpr std::int64_t kDefaultEvery = 10'000;

// What brelvik-trainer was asked to do.
struct TrainerOptions {
    std::int64_t steps = kDefaultSteps;
    std::int64_t every = kDefaultEvery;
    std::string svgPath;   // learning-curve plot; empty for none
    std::string savePath;  // trained network; empty for none, never the svg's file
    bool useDouble = false;
    bool fingerprint = false;  // end with the network's Fingerprint (brelvik/fingerprint.h)
    bool progress = false;     // draw a progress bar on `err`
    // The experiment replayed: the window's at start-up unless --rate,
    // --hidden or --random-state say otherwise (its inside view's settings).
    counting::RunSettings settings;
};

// Writes a first line naming the variant ("variant TBrelvik (long double
// intermediates)", or TBrelvikDouble with options.useDouble), then replays
// the window's training run from options.settings for options.steps steps. After every
// options.every steps, and after the last, scores the network on every
// pattern and writes a ReportLine to `out`, the standard output; at the end
// writes the summary table and, if asked, a line "fingerprint " and the
// network's Fingerprint in 16 hexadecimal digits; then the plot and the
// network if asked, each
// replacing its file only once both are written in full (AtomicFile).
// Returns the exit status: 0, or 1 with a one-line message on `err` when a
// file cannot be written or `out` fails, which ends the run at once and
// leaves the files as they were.
int RunTrainer(const TrainerOptions& options, std::ostream& out, std::ostream& err);

}  // namespace brelvik::tools
