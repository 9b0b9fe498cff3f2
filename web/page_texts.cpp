#include "page_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brelvik/number_text.h"

namespace brelvik::web {
namespace {

constexpr const char* kMinus = "\u2212";
constexpr const char* kArrow = " \u2192 ";

std::string WithMinus(std::string text)
{
    if (!text.empty() && text.front() == '-') {
        text.replace(0, 1, kMinus);
    }
    const std::size_t exponent = text.find("e-");
    if (exponent != std::string::npos) {
        text.replace(exponent + 1, 1, kMinus);
    }
    return text;
}

std::size_t At(const TBrelvikDouble& net, Layer from, int sender, int receiver)
{
    const int width = from == Layer::Input ? net.NumHidden() : net.NumOutputs();
    return std::size_t(sender) * std::size_t(width) + std::size_t(receiver);
}

double Weight(const TBrelvikDouble& net, Layer from, std::size_t at)
{
    return from == Layer::Input ? net.InputHiddenWeights()[at] : net.HiddenOutputWeights()[at];
}

double Activation(const TBrelvikDouble& net, Unit unit)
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

double Threshold(const TBrelvikDouble& net, Unit unit)
{
    const auto n = std::size_t(unit.index);
    return unit.layer == Layer::Hidden ? net.HiddenThresholds()[n] : net.OutputThresholds()[n];
}

double ErrorTerm(const TBrelvikDouble& net, Unit unit)
{
    const auto n = std::size_t(unit.index);
    return unit.layer == Layer::Hidden ? net.HiddenDeltas()[n] : net.OutputDeltas()[n];
}

}  // namespace

std::string Written(double value, bool exact)
{
    if (value == 0.0) {
        return "0";
    }
    if (exact) {
        return WithMinus(NumberText(value));
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return WithMinus(text);
}

std::string WrittenActivation(double value)
{
    const double rest = 1.0 - value;
    if (!(value > 0.5) || rest <= 0.0) {
        return Written(value, false);
    }
    // Three significant digits of 1 - value: as many decimals as its first digit's place plus two.
    const int precision = std::min(17, std::max(3, 2 - int(std::floor(std::log10(rest)))));
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", precision, value);
    return text;
}

std::string UnitMeansText(const Demonstration& demo, int j)
{
    const auto& units = demo.score().hiddenByCount;
    if (j < 0 || std::size_t(j) >= units.size()) {
        return {};
    }
    std::string text = "Hidden " + std::to_string(j + 1) + ", mean activation by count: ";
    for (std::size_t c = 0; c < units[std::size_t(j)].size(); ++c) {
        text += (c > 0 ? ", " : "") + std::to_string(c) + ": " + WrittenActivation(units[std::size_t(j)][c]);
    }
    return text;
}

std::string StageTitle(const Demonstration& demo, int stage)
{
    static constexpr const char* kStages[] = {"forward pass", "output error terms", "hidden error terms",
                                              "weight and threshold changes"};
    if (!demo.before()) {
        return "After a Step: its stages";
    }
    if (stage <= 0 || stage > 4) {
        return "The whole step";
    }
    return "Stage " + std::to_string(stage) + " of 4: " + kStages[stage - 1];
}

std::string UnitName(Unit unit)
{
    static constexpr const char* kNames[] = {"Input ", "Hidden ", "Output "};
    return kNames[int(unit.layer)] + std::to_string(unit.layer == Layer::Output ? unit.index : unit.index + 1);
}

std::string UnitText(const Demonstration& demo, Unit unit, bool exact)
{
    const TBrelvikDouble& net = demo.shown();
    std::string text = UnitName(unit) + ": ";
    if (unit.layer == Layer::Input) {
        return text + "input " + Written(Activation(net, unit), exact);
    }
    text += "activation " + Written(Activation(net, unit), exact);
    if (!demo.before()) {
        return text + ", threshold " + Written(Threshold(net, unit), exact);
    }
    if (unit.layer == Layer::Output) {
        text += ", target " + Written(net.Targets()[std::size_t(unit.index)], exact);
    }
    return text + ", error term " + Written(ErrorTerm(net, unit), exact) + ", threshold " +
           Written(Threshold(*demo.before(), unit), exact) + kArrow + Written(Threshold(net, unit), exact);
}

std::string ConnectionText(const Demonstration& demo, Layer from, int sender, int receiver)
{
    const TBrelvikDouble& net = demo.shown();
    const std::size_t at = At(net, from, sender, receiver);
    const Layer to = from == Layer::Input ? Layer::Hidden : Layer::Output;
    const std::string name = UnitName({from, sender}) + kArrow + UnitName({to, receiver});
    if (!demo.before()) {
        return name + ": weight " + Written(Weight(net, from, at), true);
    }
    const double before = Weight(*demo.before(), from, at);
    const double after = Weight(net, from, at);
    return name + ": weight " + Written(before, true) + kArrow + Written(after, true) + " (change " +
           Written(after - before, true) + ")";
}

std::string StepLabel(const Demonstration& demo, Unit unit, int stage)
{
    if (!demo.before() || unit.layer == Layer::Input) {
        return {};
    }
    if (stage == 1) {
        return "y " + WrittenActivation(Activation(demo.shown(), unit));
    }
    return "\u03b4 " + Written(ErrorTerm(demo.shown(), unit), false);
}

std::string DiagramCaption(const Demonstration& demo)
{
    const TBrelvikDouble& net = demo.shown();
    std::string ticked;
    int count = 0;
    for (std::size_t i = 0; i < net.Inputs().size(); ++i) {
        if (net.Inputs()[i] == 1.0) {
            ticked += (count > 0 ? ", " : "") + std::to_string(i + 1);
            ++count;
        }
    }
    const std::string step = std::to_string(demo.StepsDone());
    std::string text = demo.before() ? "Step " + step + " on the pattern of the input boxes (count " +
                                           std::to_string(demo.pattern().count) + ")."
                                     : "The network after step " + step + ", on the pattern " +
                                           (count == 0 ? "no input box ticked" : "input boxes " + ticked + " ticked") +
                                           " (count " + std::to_string(count) + ").";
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

std::vector<std::string> PanelLines(const Demonstration& demo, std::optional<Unit> selected)
{
    if (!demo.before()) {
        return {"Step (F10) takes one training step and shows its numbers here."};
    }
    std::vector<std::string> lines;
    lines.push_back(selected ? UnitText(demo, *selected, false)
                             : "Click or tap a unit for its numbers of this step; hover over a connection, or "
                               "tap it, for how its weight changed.");
    double error = 0.0;
    const TBrelvikDouble& net = demo.shown();
    for (std::size_t k = 0; k < net.Outputs().size(); ++k) {
        const double difference = net.Outputs()[k] - net.Targets()[k];
        error += difference * difference;
    }
    lines.push_back("The pattern's error before the step: sum of (y \u2212 t)\u00b2 = " + Written(error, false) + ".");
    return lines;
}

}  // namespace brelvik::web
