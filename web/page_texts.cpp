/*
 * Forms the texts of the inside view from a Demonstration. When it holds a Step, the lesson's step
 * and stage text classes give the unit and connection details, the changes and the panel.
 * Otherwise the values come straight from the arrays of the shown network. The functions only read
 * the demonstration. What they say therefore follows whichever of Train, TakeStep, TryPattern or
 * Recall last set its shown network, Step, tried flag and boxes.
 */
#include "page_texts.h"

#include <vector>

#include "brelvik/lesson/stage_text.h"
#include "brelvik/lesson/written.h"

namespace brelvik::web {
namespace {

using lesson::Digits;
using lesson::Layer;

// The output case is read after the switch, so every layer value returns; the index is not checked
// here.
double Activation(const TBrelvikDouble& net, lesson::Unit unit)
{
    const auto n = std::size_t(unit.index);
    switch (unit.layer) {
    case Layer::Input:
        return net.Inputs()[n];
    case Layer::Hidden:
        return net.Hidden()[n];
    case Layer::Output:
        break;
    }
    return net.Outputs()[n];
}

lesson::Stage StageOf(int stage)
{
    // A stage outside 0 .. kStages - 1 falls back to stage 0.
    return lesson::Stage(stage >= 0 && stage < lesson::kStages ? stage : 0);
}

}  // namespace

std::string UnitText(const Demonstration& demo, lesson::Unit unit, bool exact)
{
    const Digits digits = exact ? Digits::Exact : Digits::Rounded;
    const std::string name = lesson::UnitName(unit) + ": ";
    // With a Step, the lesson describes what the step did at the unit, from the networks before
    // and after it.
    if (demo.step()) {
        return name + lesson::TStepTextOf<double>(*demo.step()).UnitDetail(unit, digits);
    }
    const TBrelvikDouble& net = demo.shown();
    const auto n = std::size_t(unit.index);
    if (unit.layer == Layer::Input) {
        return name + "input " + lesson::Written(net.Inputs()[n], digits);
    }
    // Only hidden and output units have thresholds; inputs returned above.
    const double threshold = unit.layer == Layer::Hidden ? net.HiddenThresholds()[n] : net.OutputThresholds()[n];
    return name + "activation " + lesson::WrittenActivation(Activation(net, unit), digits) + ", threshold " +
           lesson::Written(threshold, digits);
}

std::string ConnectionText(const Demonstration& demo, Layer from, int sender, int receiver)
{
    const std::string name = lesson::ConnectionName(from, sender, receiver) + ": ";
    if (demo.step()) {
        return name + lesson::TStepTextOf<double>(*demo.step()).ConnectionDetail(from, sender, receiver, Digits::Exact);
    }
    const TBrelvikDouble& net = demo.shown();
    // Weights are stored by sender, then receiver: input 2 to hidden 3 with 20 hidden units is at
    // 2 × 20 + 3 = 43.
    const std::size_t at =
        std::size_t(sender) * std::size_t(from == Layer::Input ? net.NumHidden() : net.NumOutputs()) +
        std::size_t(receiver);
    const double weight = from == Layer::Input ? net.InputHiddenWeights()[at] : net.HiddenOutputWeights()[at];
    return name + "weight " + lesson::Written(weight, Digits::Exact);
}

std::string StepLabel(const Demonstration& demo, lesson::Unit unit, int stage)
{
    // Input units get no label, and neither does any unit when no Step is kept.
    if (!demo.step() || unit.layer == Layer::Input) {
        return {};
    }
    const TBrelvikDouble& after = demo.step()->after();
    // At the forward stage the label is the activation in the network after the step, the one its
    // forward pass left.
    if (stage == int(lesson::Stage::Forward)) {
        return "y " + lesson::WrittenActivation(Activation(after, unit), Digits::Rounded);
    }
    // The textbook's error term, as the panel gives it first: (t − o) × o × (1 − o) at an output, the
    // negative of the class's, and at a hidden unit from the weights before the step.
    const double delta = unit.layer == Layer::Hidden ? demo.step()->TextbookHiddenDelta(unit.index)
                                                     : demo.step()->TextbookOutputDelta(unit.index);
    return "\u03b4 " + lesson::Written(delta, Digits::Rounded);
}

std::vector<double> Changes(const Demonstration& demo, Layer from)
{
    std::vector<double> changes;
    if (!demo.step()) {
        return changes;
    }
    const lesson::TStepTextOf<double> text(*demo.step());
    // Sender by sender, receiver by receiver, the same order as the weight arrays in
    // ConnectionText.
    const int senders = from == Layer::Input ? demo.step()->inputs() : demo.step()->hidden();
    const int receivers = from == Layer::Input ? demo.step()->hidden() : demo.step()->outputs();
    for (int sender = 0; sender < senders; ++sender) {
        for (int receiver = 0; receiver < receivers; ++receiver) {
            changes.push_back(text.ClassChange(from, sender, receiver));
        }
    }
    return changes;
}

std::string DiagramCaption(const Demonstration& demo)
{
    const TBrelvikDouble& net = demo.shown();
    std::string ticked;
    int count = 0;
    // An input counts as ticked only when it is exactly 1.0; boxes are numbered from 1, so inputs
    // 0 and 2 give "1, 3", count 2.
    for (std::size_t i = 0; i < net.Inputs().size(); ++i) {
        if (net.Inputs()[i] == 1.0) {
            ticked += (count > 0 ? ", " : "") + std::to_string(i + 1);
            ++count;
        }
    }
    const std::string step = std::to_string(demo.StepsDone());
    // A tried pattern is checked first, so its caption never claims to be the run's step.
    if (demo.tried()) {
        return "What if: one step on the input boxes' pattern (count " + std::to_string(demo.triedPattern().count) +
               "), on a copy. The network and its run are unchanged, still after step " + step +
               "; the next Step is the run's own.";
    }
    std::string text = demo.step() ? "Step " + step + " on the pattern of the input boxes (count " +
                                         std::to_string(demo.pattern().count) + ")."
                                   : "The network after step " + step + ", on the pattern " +
                                         (count == 0 ? "no input box ticked" : "input boxes " + ticked + " ticked") +
                                         " (count " + std::to_string(count) + ").";
    // The boxes' sentence follows whichever of Train, TakeStep or Recall set boxes() last.
    switch (demo.boxes()) {
    case Boxes::Answer:
        return text + " The output boxes show the network's answer.";
    case Boxes::Target:
        return text + " The output boxes show the target of the last step, not the network's answer.";
    case Boxes::Nothing:
        break;
    }
    return text + " The output boxes show nothing yet.";
}

std::string UnitMeansText(const Demonstration& demo, int j)
{
    const auto& units = demo.score().hiddenByCount;
    // A j outside the hidden units gives an empty text.
    if (j < 0 || std::size_t(j) >= units.size()) {
        return {};
    }
    std::string text = "Hidden " + std::to_string(j + 1) + ", mean activation by count: ";
    // Position c is the count, from 0, so the text reads "0: …, 1: …".
    for (std::size_t c = 0; c < units[std::size_t(j)].size(); ++c) {
        text += (c > 0 ? ", " : "") + std::to_string(c) + ": " +
                lesson::WrittenActivation(units[std::size_t(j)][c], Digits::Rounded);
    }
    return text;
}

std::string StageTitle(const Demonstration& demo, int stage)
{
    // Without a Step there are no stages, so a fixed pointer to Step is given.
    return demo.step() ? lesson::StageTitle(StageOf(stage)) : "After a Step: its stages";
}

std::string PanelText(const Demonstration& demo, int stage, std::optional<lesson::Unit> selected)
{
    if (!demo.step()) {
        return "Step (F10) takes one training step and shows its numbers here.";
    }
    std::string text;
    // The lesson's lines are joined with newlines, with none at the end.
    for (const std::string& line :
         lesson::TStageTextOf<double>(*demo.step()).Panel(StageOf(stage), selected, Digits::Rounded)) {
        text += (text.empty() ? "" : "\n") + line;
    }
    return text;
}

}  // namespace brelvik::web
