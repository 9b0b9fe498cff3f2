// The page's C++ side bound to JavaScript with embind: the query's options
// (PageOptions) and the demonstration (page_demonstration.h: the window's
// training run of the double variant, its recall, Step, scores and curve)
// with the texts of the inside view (page_texts.h). The page's script only
// draws and passes clicks and the query on; every number it shows is formed
// by the counting task's and the network's code, as brelvik-trainer forms it.
//
// The page trains TBrelvikDouble: WebAssembly's long double is a 128-bit one
// computed in software, so TBrelvik's bits would differ from an x86's, while
// TBrelvikDouble's are the same on every IEEE-754 platform. The interface
// passes numbers, texts and typed arrays (copies) only, so that the script
// holds no C++ object but the two it makes.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include "brelvik/number_text.h"
#include "learning_curve.h"
#include "page_demonstration.h"
#include "page_options.h"
#include "page_texts.h"

namespace brelvik::web {
namespace {

using emscripten::val;

// A copy of `values` as a Float64Array of the script's own.
val Doubles(std::span<const double> values)
{
    return val(emscripten::typed_memory_view(values.size(), values.data())).call<val>("slice");
}

std::string ReadOption(PageOptions& options, const std::string& name, const std::string& value)
{
    return options.Read(name, value);
}

int UnitLayer(const PageOptions& options)
{
    return options.unit() ? options.unit()->layer : -1;
}

int UnitIndex(const PageOptions& options)
{
    return options.unit() ? options.unit()->index : -1;
}

void Train(Demonstration& demo, int count)
{
    demo.Train(count);
}

double StepsDone(const Demonstration& demo)
{
    return double(demo.StepsDone());
}

// The last step's pattern: bit i set when input i was ticked.
int PatternInputs(const Demonstration& demo)
{
    int bits = 0;
    for (std::size_t i = 0; i < demo.pattern().ticked.size(); ++i) {
        bits |= demo.pattern().ticked[i] ? 1 << i : 0;
    }
    return bits;
}

int PatternCount(const Demonstration& demo)
{
    return demo.pattern().count;
}

// Per count 0 .. 10: its patterns, those shown correctly and those with the largest output correct.
val CountScores(const Demonstration& demo)
{
    std::vector<double> values;
    for (const counting::CountScore& count : demo.score().perCount) {
        values.insert(values.end(), {double(count.patterns), double(count.shown), double(count.largest)});
    }
    return Doubles(values);
}

// Each hidden unit's mean activation per count, unit after unit.
val HiddenMeans(const Demonstration& demo)
{
    std::vector<double> values;
    for (const std::vector<double>& unit : demo.score().hiddenByCount) {
        values.insert(values.end(), unit.begin(), unit.end());
    }
    return Doubles(values);
}

// The curve's points, four numbers each: step, shown, largest, mse.
val CurvePoints(const Demonstration& demo)
{
    std::vector<double> values;
    for (const counting::CurvePoint& point : demo.curve().Points()) {
        values.insert(values.end(), {double(point.step), double(point.shown), double(point.largest), point.mse});
    }
    return Doubles(values);
}

// The curve's axes for at most `intervals` step ticks, and its colours.
val CurveAxes(const Demonstration& demo, int intervals)
{
    val axes = val::object();
    const auto [low, high] = demo.curve().ErrorDecades();
    axes.set("span", demo.curve().StepSpan());
    axes.set("tick", demo.curve().StepTick(intervals));
    axes.set("lowDecade", low);
    axes.set("highDecade", high);
    axes.set("patterns", 1 << counting::kInputs);
    val labels = val::array();
    for (int decade = low; decade <= high; ++decade) {
        labels.call<void>("push", NumberText(std::pow(10.0, decade)));
    }
    axes.set("decadeLabels", labels);
    axes.set("shownColour", std::string(counting::kShownColour));
    axes.set("largestColour", std::string(counting::kLargestColour));
    axes.set("mseColour", std::string(counting::kMseColour));
    return axes;
}

// What hovering over the curve's point `n` tells, as the inside view's curve tells it.
std::string PointText(const Demonstration& demo, int n)
{
    const std::vector<counting::CurvePoint> points = demo.curve().Points();
    if (n < 0 || std::size_t(n) >= points.size()) {
        return {};
    }
    const counting::CurvePoint& point = points[std::size_t(n)];
    char mse[32];
    std::snprintf(mse, sizeof mse, "%.10f", point.mse);
    const std::string patterns = std::to_string(1 << counting::kInputs);
    return "At step " + std::to_string(point.step) + ": shown correctly " + std::to_string(point.shown) + " of " +
           patterns + ", largest output correct " + std::to_string(point.largest) + " of " + patterns +
           ", mean squared error " + mse + ".";
}

// The network the diagram shows: its activations and weights, and in a Step
// its error terms and each weight's change.
val Diagram(const Demonstration& demo)
{
    const TBrelvikDouble& net = demo.shown();
    val diagram = val::object();
    diagram.set("inputs", Doubles(net.Inputs()));
    diagram.set("hidden", Doubles(net.Hidden()));
    diagram.set("outputs", Doubles(net.Outputs()));
    diagram.set("inputHidden", Doubles(net.InputHiddenWeights()));
    diagram.set("hiddenOutput", Doubles(net.HiddenOutputWeights()));
    diagram.set("step", demo.step().has_value());
    if (demo.step()) {
        diagram.set("inputHiddenChanges", Doubles(Changes(demo, lesson::Layer::Input)));
        diagram.set("hiddenOutputChanges", Doubles(Changes(demo, lesson::Layer::Hidden)));
    }
    return diagram;
}

// Layers as the script numbers them: 0 input, 1 hidden, 2 output.
lesson::Unit UnitOf(int layer, int index)
{
    return {lesson::Layer(layer), index};
}

std::string UnitTextAt(const Demonstration& demo, int layer, int index, bool exact)
{
    return UnitText(demo, UnitOf(layer, index), exact);
}

std::string ConnectionTextAt(const Demonstration& demo, int from, int sender, int receiver)
{
    return ConnectionText(demo, lesson::Layer(from), sender, receiver);
}

std::string StepLabelAt(const Demonstration& demo, int layer, int index, int stage)
{
    return StepLabel(demo, UnitOf(layer, index), stage);
}

// The panel at `stage` with a unit selected (`layer` -1 for none), one line a line.
std::string Panel(const Demonstration& demo, int layer, int index, int stage)
{
    return PanelText(demo, stage, layer < 0 ? std::nullopt : std::optional<lesson::Unit>(UnitOf(layer, index)));
}

// The link's query for what the page shows: its settings, the speed, the
// step, the selected unit (`layer` -1 for none) and the stage (-1 for none;
// none for a tried pattern's step, which the link does not reopen).
std::string Query(const Demonstration& demo, int stepsPerSecond, int layer, int index, int stage)
{
    return QueryFor(demo.settings(), stepsPerSecond, demo.StepsDone(),
                    layer < 0 ? std::nullopt : std::optional<UnitChoice>({layer, index}),
                    demo.step() && !demo.tried() ? stage : -1);
}

std::string RateText(const Demonstration& demo)
{
    return NumberText(demo.settings().learningRate);
}

int Hidden(const Demonstration& demo)
{
    return demo.settings().hidden;
}

double RandomState(const Demonstration& demo)
{
    return double(demo.settings().randomState);
}

}  // namespace
}  // namespace brelvik::web

EMSCRIPTEN_BINDINGS(brelvik_page)
{
    namespace web = brelvik::web;
    emscripten::class_<web::PageOptions>("PageOptions")
        .constructor<>()
        .function("read", &web::ReadOption)
        .function("finish", &web::PageOptions::Finish)
        .function(
            "stepsPerSecond", +[](const web::PageOptions& options) { return options.StepsPerSecond(); })
        .function(
            "openingStep", +[](const web::PageOptions& options) { return double(options.OpeningStep()); })
        .function("unitLayer", &web::UnitLayer)
        .function("unitIndex", &web::UnitIndex)
        .function(
            "stage", +[](const web::PageOptions& options) { return options.stage(); });
    emscripten::class_<web::Demonstration>("Demonstration")
        .constructor<const web::PageOptions&>()
        .function("train", &web::Train)
        .function("takeStep", &web::Demonstration::TakeStep)
        .function("recall", &web::Demonstration::Recall)
        .function("tryPattern", &web::Demonstration::TryPattern)
        .function(
            "tried", +[](const web::Demonstration& demo) { return demo.tried(); })
        .function("refresh", &web::Demonstration::Refresh)
        .function("stepsDone", &web::StepsDone)
        .function("patternInputs", &web::PatternInputs)
        .function("patternCount", &web::PatternCount)
        .function("outputState", &web::Demonstration::OutputState)
        .function("figuresLine", &web::Demonstration::FiguresLine)
        .function("fingerprint", &web::Demonstration::FingerprintText)
        .function("countScores", &web::CountScores)
        .function("hiddenMeans", &web::HiddenMeans)
        .function("curvePoints", &web::CurvePoints)
        .function("curveAxes", &web::CurveAxes)
        .function("pointText", &web::PointText)
        .function("diagram", &web::Diagram)
        .function("unitText", &web::UnitTextAt)
        .function("connectionText", &web::ConnectionTextAt)
        .function("stepLabel", &web::StepLabelAt)
        .function(
            "diagramCaption", +[](const web::Demonstration& demo) { return web::DiagramCaption(demo); })
        .function("panel", &web::Panel)
        .function(
            "unitMeansText", +[](const web::Demonstration& demo, int j) { return web::UnitMeansText(demo, j); })
        .function(
            "stageTitle", +[](const web::Demonstration& demo, int stage) { return web::StageTitle(demo, stage); })
        .function("query", &web::Query)
        .function("rateText", &web::RateText)
        .function("hidden", &web::Hidden)
        .function("randomState", &web::RandomState);
}
