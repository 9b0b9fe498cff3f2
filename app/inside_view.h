#pragma once

#include <cstdint>

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QWidget>

#include "brelvik/brelvik.h"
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
    // The command that starts the program with the controls' settings, this speed and the view open.
    QString Command() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The size the view opens at, where the screen has room, and the least it
    // may be: at that, nothing is cut off (the curve and the network then on
    // tabs of their own).
    static constexpr QSize kWanted{720, 660};
    static constexpr QSize kMinimum{460, 520};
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
    void StepTaken(const TBrelvik& before);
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
    // The settings of the experiment controls; throws RangeError for a random state beyond 32 bits.
    counting::RunSettings Settings() const;
    void ShowRecall();
    double RunRate() const;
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
    QElapsedTimer sinceRefresh_;
    // The run that is going on, or the last one.
    QElapsedTimer runClock_;
    std::int64_t runFirstStep_ = 0;
    double lastRunRate_ = -1.0;
    // A native window destroyed from outside closes the view and lets its
    // native window go, so that Open makes a new one.
    NativeWindowWatch nativeWindowWatch_;
};

}  // namespace brelvik::app
