/*
 * Holds the page's training run together with what the diagram and the output boxes show. Train,
 * TakeStep, TryPattern and Recall each replace the shown network, and each sets or clears the kept
 * Step, the tried flag and what the boxes show. Training adds a curve point only for steps the
 * curve keeps. The score behind the figures line is taken again only when FiguresLine finds that
 * the run has stepped since the last Refresh. TryPattern and Recall work on copies of the run's
 * network and never call the run's Step, so its network and step count stay as they are.
 */
#include "page_demonstration.h"

#include <cstdio>

#include "brelvik/fingerprint.h"

namespace brelvik::web {
namespace {

constexpr int kClear = 0;
constexpr int kGrey = 1;
constexpr int kTicked = 2;

// Clear is tested first; an output that is neither clear nor ticked shows grey.
int BoxState(double output)
{
    if (counting::ShowsClear(output)) {
        return kClear;
    }
    return counting::ShowsTicked(output) ? kTicked : kGrey;
}

counting::CurvePoint PointOf(std::int64_t step, const counting::Score& score)
{
    // The fields go in CurvePoint's order: step, shown, largest, mse.
    return {step, score.shown, score.largest, score.mse};
}

// The network with its activations for all-clear inputs: a fresh network's
// arrays are zero, so that the diagram would show no forward pass at all.
TBrelvikDouble Propagated(TBrelvikDouble net)
{
    // The network arrives by value, so only this copy gets inputs and activations; the run's
    // network keeps its zero arrays.
    for (std::int16_t i = 0; i < net.NumInputs(); ++i) {
        net.SetInput(i, 0.0);
    }
    net.Propagate();
    return net;
}

}  // namespace

Demonstration::Demonstration(const PageOptions& options)
    : settings_(options.Settings()),
      run_(options.Settings()),
      score_(counting::ScoreNetwork(run_.Network())),
      shown_(Propagated(run_.Network()))
{
    // The curve starts with a point at step 0, from the score taken of the network before any
    // step.
    curve_.Add(PointOf(0, score_));
}

void Demonstration::AfterStep()
{
    const std::int64_t step = run_.StepsDone();
    // Only the steps the curve keeps are scored, so a long Train does not score every step.
    if (curve_.Keeps(step)) {
        curve_.Add(PointOf(step, counting::ScoreNetwork(run_.Network())));
    }
}

void Demonstration::Train(int count)
{
    for (int step = 0; step < count; ++step) {
        pattern_ = run_.Step();
        AfterStep();
    }
    // With count 0 or less nothing is taken, and the shown network, the Step and the boxes stay as
    // they were.
    if (count > 0) {
        // As the desktop's view shows a run: the network now, on the last pattern.
        step_.reset();
        tried_ = false;
        boxes_ = Boxes::Target;
        shown_ = run_.Network();
        // The inputs are set again from the last pattern so that the propagated activations are
        // the ones that step saw; the Step is cleared because several steps cannot be shown as
        // one.
        for (std::int16_t i = 0; i < counting::kInputs; ++i) {
            shown_.SetInput(i, pattern_.ticked[std::size_t(i)] ? 1.0 : 0.0);
        }
        shown_.Propagate();
    }
}

void Demonstration::TakeStep()
{
    // The network is copied before Step so that the kept Step pairs it with the network after.
    TBrelvikDouble before = run_.Network();
    pattern_ = run_.Step();
    AfterStep();
    step_.emplace(before, run_.Network());
    tried_ = false;
    shown_ = run_.Network();
    boxes_ = Boxes::Target;
}

void Demonstration::TryPattern(int bits)
{
    counting::Pattern pattern;
    for (std::size_t i = 0; i < pattern.ticked.size(); ++i) {
        // Bit i ticks input i, and count adds up the ticks: bits 5 (binary 101) ticks inputs 0 and
        // 2, count 2.
        pattern.ticked[i] = (bits >> i) & 1;
        pattern.count += pattern.ticked[i] ? 1 : 0;
    }
    TBrelvikDouble after(run_.Network());
    counting::TrainOn(after, pattern);
    // The Step pairs the run's unchanged network with the trained copy; tried_ tells the caption
    // that it is not the run's own step.
    step_.emplace(run_.Network(), after);
    shown_ = std::move(after);
    tried_ = true;
    triedPattern_ = pattern;
}

void Demonstration::Recall(int bits)
{
    TBrelvikDouble probe(run_.Network());
    for (std::int16_t i = 0; i < counting::kInputs; ++i) {
        probe.SetInput(i, (bits >> i) & 1 ? 1.0 : 0.0);
    }
    probe.Propagate();
    for (std::int16_t k = 0; k < counting::kOutputs; ++k) {
        // Only Recall sets states_, so OutputState reports the last recall even after later steps.
        states_[std::size_t(k)] = BoxState(probe.GetOutput(k));
    }
    shown_ = std::move(probe);
    step_.reset();
    tried_ = false;
    boxes_ = Boxes::Answer;
}

void Demonstration::Refresh()
{
    score_ = counting::ScoreNetwork(run_.Network());
    scoredAt_ = run_.StepsDone();
    // The curve's last point is set to the fresh score at the current step.
    curve_.SetLast(PointOf(run_.StepsDone(), score_));
}

int Demonstration::OutputState(int k) const
{
    // A k outside the outputs reads as clear.
    return k >= 0 && k < counting::kOutputs ? states_[std::size_t(k)] : kClear;
}

std::string Demonstration::FiguresLine()
{
    if (scoredAt_ != run_.StepsDone()) {
        Refresh();
    }
    return counting::ReportLine(run_.StepsDone(), score_);
}

std::string Demonstration::FingerprintText() const
{
    char text[17];
    // Sixteen hex digits and the terminating null fill the 17 chars.
    std::snprintf(text, sizeof text, "%016llx", (unsigned long long)Fingerprint(run_.Network()));
    return text;
}

}  // namespace brelvik::web
