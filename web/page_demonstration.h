#pragma once

// The page's demonstration: the window's training run of TBrelvikDouble,
// the recall of the input boxes, one Step kept with the network before it,
// the scores of the inside view (the figures line, per count, each hidden
// unit's mean activation per count) and the learning curve, and a tried
// pattern's step on a copy. The binding
// (page_binding.cpp) hands its numbers to the page's script; every one is
// formed here by the counting task's and the network's own code.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "brelvik/brelvik.h"
#include "brelvik/lesson/lesson_numbers.h"
#include "counting_task.h"
#include "page_curve.h"
#include "page_options.h"
#include "scoring.h"
#include "training_run.h"

namespace brelvik::web {

// What the window's output boxes show.
enum class Boxes { Nothing, Answer, Target };

class Demonstration {
public:
    explicit Demonstration(const PageOptions& options);

    // Takes `count` steps of the run (scoring the steps the curve keeps); the
    // last one's pattern is kept and the diagram shows the network.
    void Train(int count);
    // Exactly one step of the run, shown as a Step: the diagram shows its
    // forward pass, error terms and the weights after it.
    void TakeStep();
    // The network's answer to the inputs `bits` (bit i for input i) on a copy
    // of the run's network, for the output boxes and the diagram.
    void Recall(int bits);
    // What one step on the inputs `bits` would do, shown as a Step: the run's
    // own training step on a copy of its network, so that the run's network,
    // its step count and its random draws stay as they are, and its next
    // step is the one it would have taken.
    void TryPattern(int bits);
    // Scores the run's network now, for the figures and the curve's last point.
    void Refresh();

    std::int64_t StepsDone() const noexcept { return run_.StepsDone(); }
    const counting::RunSettings& settings() const noexcept { return settings_; }
    // The last step's pattern and its count.
    const counting::Pattern& pattern() const noexcept { return pattern_; }
    // The output boxes' states of the last Recall: 0 clear, 1 grey, 2 ticked.
    int OutputState(int k) const;
    Boxes boxes() const noexcept { return boxes_; }

    const counting::Score& score() const noexcept { return score_; }
    const PageCurve& curve() const noexcept { return curve_; }
    // "step N shown S/1024 largest L/1024 mse E", as brelvik-trainer prints
    // it, of the network now (scored again when it has stepped since Refresh).
    std::string FiguresLine();
    std::string FingerprintText() const;

    // The network the diagram shows: the Step's network after it (its
    // activations those of the step's forward pass), or the last recall's copy.
    const TBrelvikDouble& shown() const noexcept { return shown_; }
    // The Step shown, if one is: the lesson's numbers of the network before and after it.
    const std::optional<lesson::TStepNumbersOf<double>>& step() const noexcept { return step_; }
    const TBrelvikDouble& network() const noexcept { return run_.Network(); }
    // Whether the Step shown is a tried pattern's, not the run's, and that pattern.
    bool tried() const noexcept { return tried_; }
    const counting::Pattern& triedPattern() const noexcept { return triedPattern_; }

private:
    void AfterStep();

    counting::RunSettings settings_;
    counting::TrainingRun<double> run_;
    counting::Pattern pattern_;
    std::array<int, counting::kOutputs> states_{};
    Boxes boxes_ = Boxes::Nothing;
    counting::Score score_;
    std::int64_t scoredAt_ = 0;
    PageCurve curve_;
    TBrelvikDouble shown_;
    std::optional<lesson::TStepNumbersOf<double>> step_;
    bool tried_ = false;
    counting::Pattern triedPattern_;
};

}  // namespace brelvik::web
