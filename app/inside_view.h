#pragma once

#include <cstdint>
#include <optional>

#include <QtCore/QElapsedTimer>
#include <QtCore/QMargins>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include "any_network.h"
#include "brelvik/brelvik.h"
#include "command_line.h"
#include "native_window_watch.h"
#include "training_run.h"
#include "watched_window.h"

class QComboBox;
class QHBoxLayout;
class QScrollArea;
class QStackedLayout;
class QTabWidget;
class QVBoxLayout;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class QLabel;
class QPushButton;
class QGridLayout;

namespace brelvik::app {

class TCountView;
class TFocusRing;
class TCurveView;
class TNetworkView;
class TUnitView;

// "Inside TBrelvik": a window beside the demonstration window that shows its
// network learning. The learning curve (shown correctly, largest correct
// and mean squared error against the step, scored on all 1,024 patterns as
// brelvik-trainer scores them), the step count, the speed and state of the
// run, the patterns shown correctly per count, and the network itself for
// the pattern on the input boxes, computed on a copy of it and labelled with
// the pattern and the step. "Step" (F10) takes one step of a run; after it,
// until the next recall, run or Start over, the diagram and a panel beside
// it show that step's numbers. A speed control paces runs. It listens to the
// window's signals; while open it follows every recall of the user's and,
// during a run, the run's message passes at most ten times a second, and
// once more when a run stops. "Start over" gives the window a new network
// exactly as at start-up, or with the learning rate, hidden units and random
// state set in the view. It never keeps the program alive on its own. It
// knows the window only as a TWatchedWindow.
//
// Its functions are defined by concept: its widgets and their layout in
// inside_view_layout.cpp, the guided step's panel in inside_view_step.cpp,
// Go to step, Try this pattern and the command in inside_view_experiment.cpp,
// the rest (placing, growing, following the window) in inside_view.cpp.
class TInsideView : public QWidget {
public:
    explicit TInsideView(TWatchedWindow& window);
    ~TInsideView() override;

    TInsideView(const TInsideView&) = delete;
    TInsideView& operator=(const TInsideView&) = delete;

    // Shows the view, beside the window and on its screen the first time,
    // and raises it.
    void Open();
    // Scores the window's network and shows the figures, adding a point to
    // the curve, and the network.
    void Refresh();

    const TCurveView& curve() const { return *curve_; }
    const TCountView& counts() const { return *counts_; }
    TNetworkView& network() const { return *network_; }
    const TUnitView& units() const { return *units_; }
    QPushButton& startOverButton() const { return *startOver_; }
    QPushButton& stepButton() const { return *stepButton_; }
    QComboBox& speed() const { return *speed_; }
    QDoubleSpinBox& learningRate() const { return *learningRate_; }
    QSpinBox& hiddenUnits() const { return *hidden_; }
    QLineEdit& randomState() const { return *randomState_; }
    QPushButton& copyCommandButton() const { return *copyCommand_; }
    QSpinBox& goToStep() const { return *goToStep_; }
    QPushButton& goToStepButton() const { return *goToStepButton_; }
    QPushButton& tryPatternButton() const { return *tryPattern_; }
    const TFocusRing& focusRing() const { return *focusRing_; }
    // Says which settings are typed but not applied (hidden when none are).
    QLabel& pending() const { return *pending_; }
    // The command that opens the program at what the view shows: the
    // settings applied (not those typed and not applied), this speed, the
    // step, the selected unit and the stage, and the view open.
    QString Command() const;
    // Selects `unit` of the diagram (none: no unit) and shows `stage` (0 ..
    // 4) of the step shown, as the command line asks (-1 leaves the stage).
    void ShowChoice(std::optional<UnitChoice> unit, int stage);
    // Start over with `settings` (shown in the controls) and go to step `step` of their run.
    void GoTo(const counting::RunSettings& settings, std::int64_t step);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The size the view opens at, where the screen has room, and the least at
    // which all of it shows (the curve and the network then on tabs of their
    // own); below that, on a screen too small for both windows, its contents
    // scroll, down to the least it may be.
    static constexpr QSize kWanted{720, 660};
    static constexpr QSize kMinimum{460, 520};
    static constexpr QSize kLeast{280, 240};
    // How long after opening the view waits for the window manager's frames
    // to place it again by them.
    static constexpr qint64 kSettleMilliseconds = 3000;
    // From this width the curve and the network stand side by side.
    static constexpr int kWideFrom = 660;
    // Shortest time between two refreshes during a run: scoring all patterns
    // costs about a millisecond, so a fast run is not slowed by it.
    static constexpr qint64 kRefreshMilliseconds = 100;

    // The constructor's phases, in the order they make the widgets (which
    // is the order of the keyboard's focus).
    void MakeRunState();
    void MakeButtons();
    void MakeExperimentControls();
    void MakeDiagram();
    void MakeStageControls();
    void LayOut();
    // Places the view beside the window by both windows' frames (the view's
    // taken to be as thick as the window's until the window manager has told
    // its own), moving the window left where the screen has too little room.
    void Place();
    // While opening: places the view again once the window manager has
    // framed both windows otherwise than Place took them to be.
    void Settle();
    QHBoxLayout* ControlRow();
    QGridLayout* ExperimentRow();
    // The two pages, the learning (curve and counts) and the network (diagram and step).
    void MakePages();
    void ConnectControls();
    void AddKeys();
    void ListenToWindow();

    void RunStarted();
    void MessagePass();
    void RunStopped();
    void NetworkReplaced();
    void StepTaken(const TAnyBrelvik& before);
    // The stage's formula and the selected unit's numbers of the step shown,
    // then its detail and connections, or how to see them; read from the
    // top unless `fromTop` is false (a run's next step keeps the place).
    void ShowPanel(bool fromTop = true);
    // Moves the guided step by `by` stages, within the four and the whole.
    void MoveStage(int by);
    // The window's network on a copy, run on the pattern of the input boxes.
    void ShowNetwork();
    void ShowRunState();
    // What the window's output boxes show, in a sentence.
    QString OutputBoxesShow() const;
    // Start over with the settings of the experiment controls.
    void StartOver();
    // Start over with them and go to the step of the Go to step field.
    void GoToStepAsked();
    // One step on the input boxes' pattern on a copy of the window's network, shown as a step.
    void TryPattern();
    // Marks the experiment controls whose settings differ from the applied ones.
    void ShowPending();
    // The settings of the experiment controls; throws RangeError for a random state beyond 32 bits.
    counting::RunSettings Settings() const;
    void ShowRecall();
    // Steps a second of the window's run going on or its last one (which the window times).
    std::optional<double> RunRate() const;
    // The curve and the network side by side, or (narrow) on two tabs.
    void Arrange(bool narrow);
    // Heights that follow the font.
    void FitToFont();
    // The step's panel: seven lines, and more of a view taller than it opens at.
    void FitPanel();

    TWatchedWindow& window_;
    QLabel* step_;
    QLabel* rate_;
    QLabel* running_;
    QLabel* figures_;
    QPushButton* startOver_;
    QPushButton* stepButton_;
    QPushButton* copyCommand_;
    QComboBox* speed_;
    QDoubleSpinBox* learningRate_;
    QSpinBox* hidden_;
    QLineEdit* randomState_;
    QSpinBox* goToStep_;
    QPushButton* goToStepButton_;
    QPushButton* tryPattern_;
    QLabel* pending_;
    // The step shown is a "Try this pattern" on a copy, not the window's.
    bool tried_ = false;
    TCurveView* curve_;
    TCountView* counts_;
    TNetworkView* network_;
    TUnitView* units_;
    QLabel* diagram_;
    // Holds diagram_ at a fixed height.
    QWidget* diagramBox_;
    QLabel* panel_;
    QLabel* stage_;
    QPushButton* stageBack_;
    QPushButton* stageNext_;
    QScrollArea* panelArea_;
    QLabel* legend_;
    QWidget* learning_;
    QWidget* inside_;
    QVBoxLayout* insideLayout_;
    QWidget* wide_;
    QHBoxLayout* wideLayout_;
    QTabWidget* tabs_;
    QStackedLayout* panes_;
    bool narrow_ = false;

    bool placed_ = false;
    // All but the view's own frame, which scrolls where the view is smaller than its contents.
    QScrollArea* scroll_;
    // The frames Place took the window and the view to have.
    QMargins placedFrames_[2];
    QElapsedTimer sinceOpened_;
    QTimer* settle_;
    TFocusRing* focusRing_;
    QElapsedTimer sinceRefresh_;
    // A native window destroyed from outside closes the view and lets its
    // native window go, so that Open makes a new one.
    NativeWindowWatch nativeWindowWatch_;
};

}  // namespace brelvik::app
