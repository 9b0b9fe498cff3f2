// The page's C++ side, bound to JavaScript with embind: the query's options
// (PageOptions) and the demonstration (the window's training run of the
// double variant, its recall and its figures). The page's script only draws
// the boxes and passes clicks and the query on; every number it shows is
// formed here by the counting task's code, as brelvik-trainer forms it.
//
// The page trains TBrelvikDouble: WebAssembly's long double is a 128-bit one
// computed in software, so TBrelvik's bits would differ from an x86's, while
// TBrelvikDouble's are the same on every IEEE-754 platform. The interface
// passes numbers and texts only, so that the script holds no C++ object but
// the two it makes.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include <emscripten/bind.h>

#include "brelvik/fingerprint.h"
#include "counting_task.h"
#include "page_options.h"
#include "scoring.h"
#include "training_run.h"

namespace brelvik::web {
namespace {

// Output box states, as the script draws them.
constexpr int kClear = 0;
constexpr int kGrey = 1;
constexpr int kTicked = 2;

int BoxState(double output)
{
    if (counting::ShowsClear(output)) {
        return kClear;
    }
    return counting::ShowsTicked(output) ? kTicked : kGrey;
}

class Demonstration {
public:
    explicit Demonstration(const PageOptions& options) : run_(options.Settings()) {}

    // Takes `count` steps of the run; the last one's pattern is kept.
    void Train(int count)
    {
        for (int step = 0; step < count; ++step) {
            pattern_ = run_.Step();
        }
    }

    // The step count, exact in a JavaScript number.
    double StepsDone() const { return double(run_.StepsDone()); }

    // The last step's pattern: bit i set when input i was ticked, and its count.
    int PatternInputs() const
    {
        int bits = 0;
        for (std::size_t i = 0; i < pattern_.ticked.size(); ++i) {
            bits |= pattern_.ticked[i] ? 1 << i : 0;
        }
        return bits;
    }
    int PatternCount() const { return pattern_.count; }

    // The network's answer to the inputs `bits` (bit i for input i), worked
    // out on a copy so that the run's network stays the trainer's; then
    // OutputState(k) gives each output box's state (0 clear, 1 grey, 2 ticked).
    void Recall(int bits)
    {
        TBrelvikDouble probe(run_.Network());
        for (std::int16_t i = 0; i < counting::kInputs; ++i) {
            probe.SetInput(i, (bits >> i) & 1 ? 1.0 : 0.0);
        }
        probe.Propagate();
        for (std::int16_t k = 0; k < counting::kOutputs; ++k) {
            states_[std::size_t(k)] = BoxState(probe.GetOutput(k));
        }
    }
    int OutputState(int k) const { return k >= 0 && k < counting::kOutputs ? states_[std::size_t(k)] : kClear; }

    // "step N shown S/1024 largest L/1024 mse E", as brelvik-trainer prints it.
    std::string FiguresLine() const
    {
        return counting::ReportLine(run_.StepsDone(), counting::ScoreNetwork(run_.Network()));
    }

    // The network's Fingerprint in 16 hexadecimal digits, as brelvik-trainer --fingerprint prints it.
    std::string FingerprintText() const
    {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", (unsigned long long)Fingerprint(run_.Network()));
        return text;
    }

private:
    counting::TrainingRun<double> run_;
    counting::Pattern pattern_;
    std::array<int, counting::kOutputs> states_{};
};

std::string ReadOption(PageOptions& options, const std::string& name, const std::string& value)
{
    return options.Read(name, value);
}

int StepsPerSecond(const PageOptions& options)
{
    return options.StepsPerSecond();
}

double OpeningStep(const PageOptions& options)
{
    return double(options.OpeningStep());
}

}  // namespace
}  // namespace brelvik::web

EMSCRIPTEN_BINDINGS(brelvik_page)
{
    using brelvik::web::Demonstration;
    using brelvik::web::PageOptions;
    emscripten::class_<PageOptions>("PageOptions")
        .constructor<>()
        .function("read", &brelvik::web::ReadOption)
        .function("stepsPerSecond", &brelvik::web::StepsPerSecond)
        .function("openingStep", &brelvik::web::OpeningStep);
    emscripten::class_<Demonstration>("Demonstration")
        .constructor<const PageOptions&>()
        .function("train", &Demonstration::Train)
        .function("stepsDone", &Demonstration::StepsDone)
        .function("patternInputs", &Demonstration::PatternInputs)
        .function("patternCount", &Demonstration::PatternCount)
        .function("recall", &Demonstration::Recall)
        .function("outputState", &Demonstration::OutputState)
        .function("figuresLine", &Demonstration::FiguresLine)
        .function("fingerprint", &Demonstration::FingerprintText);
}
