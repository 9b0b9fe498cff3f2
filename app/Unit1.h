#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QtCore/QElapsedTimer>
#include <QtGui/QAction>
#include <QtWidgets/QWidget>

#include "any_network.h"
#include "brelvik/brelvik.h"
#include "components.h"
#include "native_window_watch.h"
#include "training_run.h"
#include "ui_Unit1.h"
#include "watched_window.h"

namespace brelvik::app {
class TInsideView;
}

// The demonstration window. Ten input boxes (CheckBox1 .. CheckBox10) are the
// network's inputs; eleven output boxes (CheckBox11 .. CheckBox21, captioned
// "0" .. "10") show either the network's answer or, during a training run,
// the target. Every box is found by its name at every access; the boxes'
// states are the only store of the current pattern and target.
//
// The window tells others of its course by its signals and knows nothing of
// who listens: a run with nobody listening pays one signal per hundred steps.
// The inside view sees it only as a TWatchedWindow. Final, so that its own
// calls of the functions it implements for the view are direct calls.
class TForm1 final : public QWidget, public brelvik::app::TWatchedWindow {
    Q_OBJECT

public:
    // Builds the window from its layout, then runs FormCreate. The network's
    // weights and the training run's patterns are drawn from `random`.
    explicit TForm1(brelvik::RandomSource& random = brelvik::RandomSource::Global(), QWidget* parent = nullptr);
    // Runs FormDestroy.
    ~TForm1() override;

    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // The state an output box shows for the output `v`: clear below 0.1,
    // ticked above 0.9, grey from 0.1 to 0.9, both thresholds held at
    // extended precision (so the double nearest 0.9 counts as above 0.9).
    static Qt::CheckState RecallState(double v);

    // 1.0 when input box Index + 1 (Index 0 .. 9) is ticked, else 0.0.
    double GetInput(std::int16_t Index) const override;
    // 1.0 when output box Index + 11 (Index 0 .. 10) is ticked, else 0.0.
    double GetTarget(std::int16_t Index) const;
    // The state output box Index + 11 (Index 0 .. 10) shows.
    Qt::CheckState OutputState(std::int16_t Index) const override;

    // Runs the network on the input boxes and shows its outputs on the output
    // boxes in three states.
    void ShowRecall();
    // Ticks each input box among `owner`'s components with probability one
    // half (ten draws, in box order), then ticks the output box of their
    // count and clears the others.
    void SetRandomPattern(const brelvik::app::Components& owner);
    // One training step on the pattern and target that the boxes show.
    void TrainStep();
    // While no run is going on: exactly one step of a run (a random pattern
    // on the boxes, then the training step), after which stepTaken is told.
    // Returns false, changing nothing, while a run is going on (F10).
    bool TakeOneStep() override;
    // While no run is going on: `steps` steps of a run (steps >= 0), with the
    // patterns drawn and trained on as a run draws them but not shown on the
    // boxes and told to nobody, so that the window reaches a far step of its
    // run quickly; the boxes keep what they showed. Returns false, changing
    // nothing, while a run is going on.
    bool SkipSteps(std::int64_t steps) override;
    // The run going on, or the last one: its steps and time (nothing before the first).
    std::optional<RunTime> lastRun() const override;

    // The window's network: a TBrelvik, or after SetDoubleIntermediates(true) a TBrelvikDouble.
    const brelvik::app::TAnyBrelvik& network() const override { return *Net; }
    // While no run is going on: a new network in the variant chosen (TBrelvikDouble,
    // double intermediates, when `on`; TBrelvik, long double, as at start-up, when not),
    // made as StartOver(settings()) makes it, which every later StartOver keeps.
    // Returns false, changing nothing, while a run is going on.
    bool SetDoubleIntermediates(bool on);
    bool doubleIntermediates() const { return std::holds_alternative<brelvik::TBrelvikDouble>(*Net); }
    // The window's components, among which every box is looked up.
    const brelvik::app::Components& components() const { return components_; }
    // False while a training run is going on and no stop has been asked for.
    bool stopped() const override { return Stopped; }
    // Training steps the network has taken since it was made.
    std::int64_t stepsDone() const override { return StepsDone; }

    // While no run is going on: the window exactly as at start-up, with a new
    // network of `settings` drawn from a new source of the window's own,
    // which then also draws the patterns, and all 21 boxes clear. With
    // StartSettings the network is the one of a freshly started program.
    // Returns false, changing nothing, while a run is going on; throws as the
    // network's constructor does for settings it refuses, changing nothing.
    bool StartOver(const brelvik::counting::RunSettings& settings) override;
    // The settings of the network made at start-up (from a fresh source).
    static brelvik::counting::RunSettings StartSettings();
    // The settings the window's network and patterns were last started from.
    const brelvik::counting::RunSettings& settings() const override { return settings_; }
    // The pace of training runs: 0 for full speed (steps back to back, the
    // window's messages handled every 100 steps), else about this many steps
    // a second (at most 1000), the messages handled after every step. Takes
    // effect at once, also in a run that is going on.
    void SetStepsPerSecond(int stepsPerSecond) override;
    int stepsPerSecond() const override { return stepsPerSecond_; }
    // Opens the inside view beside the window, or raises it when it is open
    // (Ctrl+I, or "Inside view…" in the window's context menu).
    void ShowInsideView();
    // The inside view, once it has been opened.
    brelvik::app::TInsideView* insideView() const { return insideView_.get(); }

    // The window itself, and its signals connected to `events` while `listener` lives.
    QWidget& widget() override { return *this; }
    void Listen(QObject& listener, const brelvik::app::WindowEvents& events) override;

signals:
    // A run has started: the button reads "Stop training".
    void runStarted();
    // A run is about to handle its pending messages, after every 100 steps.
    void messagePass();
    // A run has been asked to stop by the training button; it takes no
    // further step.
    void runStopped();
    // The output boxes show the network's answer to a change that the user
    // made on the input boxes (the recalls of a run's or a Step's own
    // patterns are not told).
    void recallShown();
    // StartOver has replaced the network.
    void networkReplaced();
    // TakeOneStep has taken its step, or a run paced at 10 steps a second or
    // fewer one of its steps; `before` is the network as it was before it.
    void stepTaken(const brelvik::app::TAnyBrelvik& before);

protected:
    // Every request to close the window asks a running training run to stop.
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();

    // Shared by the ten input boxes.
    void CheckBox1Click();
    // Starts a training run when none is going on, otherwise stops it.
    void ButtonTrainingClick();
    void ButtonCloseClick();
    // One step of a run: SetRandomPattern, then TrainStep.
    void RunStep();
    // The functions above on the network in its variant, so that a run visits
    // the variant once and each of its steps calls the network directly.
    template <typename Network>
    void RunUntilStopped(Network& net);
    template <typename Network>
    void RunStepOn(Network& net);
    template <typename Network>
    void SetRandomPatternOn(const brelvik::app::Components& owner, Network& net);
    template <typename Network>
    void TrainStepOn(Network& net);
    template <typename Network>
    void ShowRecallOn(Network& net);
    // In a paced run: handles the window's messages until the next step is due
    // or the run is asked to stop.
    void AwaitNextStep();

    Ui::TForm1 ui;
    brelvik::app::Components components_{*this};
    // The given source, or after StartOver the window's own.
    brelvik::RandomSource* random_;
    std::optional<brelvik::RandomSource> ownRandom_;
    std::optional<brelvik::app::TAnyBrelvik> Net;
    // StartOver makes a TBrelvikDouble rather than a TBrelvik.
    bool doubleIntermediates_ = false;
    brelvik::counting::RunSettings settings_;
    bool Stopped = true;
    std::int64_t StepsDone = 0;
    int stepsPerSecond_ = 0;
    // The run going on or the last one: the step it started from, its clock
    // (from its start), and its steps and length once it has stopped.
    std::int64_t runFirstStep_ = 0;
    QElapsedTimer runClock_;
    std::optional<RunTime> runEnded_;
    void EndRunClock();
    QAction insideViewAction_;
    QAction stepAction_;
    std::unique_ptr<brelvik::app::TInsideView> insideView_;
    // A native window destroyed from outside closes the window as every other
    // request to close does, so that a run stops and the program ends.
    brelvik::app::NativeWindowWatch nativeWindowWatch_{*this, [this] { close(); }};
};
