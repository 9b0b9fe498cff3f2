// Steps per second of the window's training step, driven on the real window
// on the offscreen platform, and what one window step costs in headless steps
// (TrainOn on DrawPattern) timed in the same run; the same with the inside
// view open, and the cost of one refresh of the inside view and of one Step
// shown in it.
#include <chrono>
#include <cstdint>
#include <ctime>

#include <benchmark/benchmark.h>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include "Unit1.h"
#include "boxes.h"
#include "counting_task.h"
#include "curve_view.h"
#include "inside_view.h"

namespace {

// The processor time of the calling thread. Unlike the wall clock it leaves
// out the time that the thread waits for a processor, so that the ratio of a
// window step to a headless step holds on a loaded machine too.
struct ThreadCpuClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadCpuClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
    }
};

// The window's network, drawn from `source`.
brelvik::TBrelvik CountingNetwork(brelvik::RandomSource& source)
{
    using namespace brelvik::counting;
    return brelvik::TBrelvik(kInputs, kHidden, kOutputs, kLearningRate, source);
}

// A shown window on a network drawn from a fresh source of its own.
struct ShownWindow {
    ShownWindow()
    {
        form.show();
        QCoreApplication::processEvents();
    }
    brelvik::RandomSource source;
    TForm1 form{source};
};

double HeadlessSeconds(std::int64_t steps)
{
    brelvik::RandomSource source;
    brelvik::TBrelvik net = CountingNetwork(source);
    const auto start = ThreadCpuClock::now();
    brelvik::counting::TrainSteps(net, source, steps);
    benchmark::DoNotOptimize(net.OutputThresholds().data());
    return std::chrono::duration<double>(ThreadCpuClock::now() - start).count();
}

// The headless steps that a window benchmark compares itself with, timed
// before its window is made: the same loop timed while a window exists ran
// up to 1.6 times slower on the machine of docs/speed.md's figures, which would
// flatter the ratio.
class Headless {
public:
    // `stepsPerIteration` window steps make one benchmark iteration.
    Headless(const benchmark::State& state, std::int64_t stepsPerIteration)
        : steps_(std::int64_t(state.max_iterations) * stepsPerIteration), seconds_(HeadlessSeconds(steps_))
    {
    }

    // Reports the window's cost per step as a multiple of the headless step's.
    void Report(benchmark::State& state, double windowSeconds, std::int64_t windowSteps) const
    {
        state.SetItemsProcessed(windowSteps);
        state.counters["headless_steps_per_step"] = (windowSeconds / double(windowSteps)) / (seconds_ / double(steps_));
    }

private:
    std::int64_t steps_;
    double seconds_;
};

// SetRandomPattern and TrainStep, as the run does between message passes.
void WindowStep(benchmark::State& state)
{
    const Headless headless(state, 1);
    ShownWindow window;
    const auto start = ThreadCpuClock::now();
    for (auto _ : state) {
        window.form.SetRandomPattern(window.form.components());
        window.form.TrainStep();
    }
    const double seconds = std::chrono::duration<double>(ThreadCpuClock::now() - start).count();
    headless.Report(state, seconds, state.iterations());
}
BENCHMARK(WindowStep)->Unit(benchmark::kMicrosecond);

// Whole training runs of 100 steps, started and stopped by button clicks,
// with the message pass (and the repaint it brings) that ends each.
void WholeRun(benchmark::State& state)
{
    const Headless headless(state, 100);
    ShownWindow window;
    auto* button = window.form.findChild<QPushButton*>("ButtonTraining");
    const auto start = ThreadCpuClock::now();
    for (auto _ : state) {
        QTimer::singleShot(0, button, &QPushButton::click);
        button->click();
    }
    const double seconds = std::chrono::duration<double>(ThreadCpuClock::now() - start).count();
    headless.Report(state, seconds, state.iterations() * 100);
}
BENCHMARK(WholeRun)->Unit(benchmark::kMillisecond);

// Passes of the message loop after which LongRun's clicks stop a run.
constexpr int kPassesPerRun = 100;

// Runs one long run per iteration, started by a click and stopped by a click
// at its hundredth message pass; returns the thread's processor seconds.
double TimeLongRuns(benchmark::State& state, TForm1& form)
{
    auto* button = form.findChild<QPushButton*>("ButtonTraining");
    int passes = 0;
    QTimer atEveryPass;
    QObject::connect(&atEveryPass, &QTimer::timeout, button, [&passes, button] {
        if (++passes == kPassesPerRun) {
            button->click();
        }
    });
    const auto start = ThreadCpuClock::now();
    for (auto _ : state) {
        passes = 0;
        atEveryPass.start(0);
        button->click();
        atEveryPass.stop();
    }
    return std::chrono::duration<double>(ThreadCpuClock::now() - start).count();
}

// The pace of a run as the user watches it, message passes and repaints
// included.
void LongRun(benchmark::State& state)
{
    const Headless headless(state, kPassesPerRun * 100);
    ShownWindow window;
    const double seconds = TimeLongRuns(state, window.form);
    headless.Report(state, seconds, window.form.stepsDone());
}
BENCHMARK(LongRun)->Unit(benchmark::kMillisecond);

// LongRun with the inside view open: it scores the network and redraws at
// most ten times a second and once when each run stops. `view_refreshes`
// counts the refreshes per run.
void LongRunWithInsideView(benchmark::State& state)
{
    const Headless headless(state, kPassesPerRun * 100);
    ShownWindow window;
    window.form.ShowInsideView();
    QCoreApplication::processEvents();
    const std::size_t pointsBefore = window.form.insideView()->curve().points().size();
    const double seconds = TimeLongRuns(state, window.form);
    headless.Report(state, seconds, window.form.stepsDone());
    state.counters["view_refreshes"] = benchmark::Counter(
        double(window.form.insideView()->curve().points().size() - pointsBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(LongRunWithInsideView)->Unit(benchmark::kMillisecond);

// One refresh of the inside view and the repaint it brings: scoring the
// network on all 1,024 patterns, the figures, and drawing the curve (of
// `points` points, five minutes of a run at ten a second when 3,000),
// the per-count bars and the network.
void InsideViewRefresh(benchmark::State& state)
{
    ShownWindow window;
    window.form.ShowInsideView();
    brelvik::app::TInsideView& view = *window.form.insideView();
    // Points a hundred steps apart, the curve of a run's first minutes.
    for (std::int64_t point = 1; point < state.range(0); ++point) {
        for (int step = 0; step < 100; ++step) {
            window.form.SetRandomPattern(window.form.components());
            window.form.TrainStep();
        }
        view.Refresh();
    }
    QCoreApplication::processEvents();
    for (auto _ : state) {
        view.Refresh();
        // The repaint that the refresh asked for, as a message pass handles it.
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(InsideViewRefresh)->Arg(1)->Arg(3000)->Unit(benchmark::kMillisecond);

// One Step (F10) with the inside view open: the step, the refresh it brings
// and the repaint of the diagram with the step's numbers.
// With 0 the view as it opens on the offscreen screen (800 x 600: narrow,
// the network on its tab, 460 pixels wide), with 1 resized to 720 x 520
// (wide, the curve and the network side by side).
void InsideViewStep(benchmark::State& state)
{
    ShownWindow window;
    window.form.ShowInsideView();
    if (state.range(0) == 1) {
        window.form.insideView()->resize(720, 520);
    }
    QCoreApplication::processEvents();
    for (auto _ : state) {
        window.form.TakeOneStep();
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(InsideViewStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void HeadlessStep(benchmark::State& state)
{
    brelvik::RandomSource source;
    brelvik::TBrelvik net = CountingNetwork(source);
    for (auto _ : state) {
        brelvik::counting::TrainOn(net, brelvik::counting::DrawPattern(source));
    }
    benchmark::DoNotOptimize(net.OutputThresholds().data());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(HeadlessStep)->Unit(benchmark::kMicrosecond);

void ShowRecall(benchmark::State& state)
{
    ShownWindow window;
    window.form.SetRandomPattern(window.form.components());
    for (auto _ : state) {
        window.form.ShowRecall();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ShowRecall)->Unit(benchmark::kMicrosecond);

// One lookup of each of the 21 boxes by name.
void BoxLookup(benchmark::State& state)
{
    ShownWindow window;
    for (auto _ : state) {
        for (int n = 1; n <= 21; ++n) {
            benchmark::DoNotOptimize(&brelvik::app::FindBox(window.form.components(), n));
        }
    }
    state.SetItemsProcessed(state.iterations() * 21);
}
BENCHMARK(BoxLookup);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
