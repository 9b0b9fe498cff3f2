/*
 * Drives the shown window through its random patterns, single training steps and click-started
 * training runs, and checks them against the windowless TrainingRun replayed for the same number
 * of steps. Each test gets a fresh WindowTest window on its own random source, so the values drawn
 * from that source fix both the patterns and StepsDone. Actions queued with AtNextMessagePass run
 * inside a running run, at a message pass that comes after a whole hundred steps, which is why
 * step counts are checked as multiples of 100. Further cases feed X destroy reports through the
 * native event filters and close the window three ways during a run.
 */
#include <algorithm>
#include <cstdint>
#include <vector>

#include <xcb/xcb.h>

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QSignalBlocker>
#include <QtGui/QCursor>

#include "network_state.h"
#include "training_run.h"
#include "window_fixture.h"

namespace {

using brelvik::test::ExpectSameNetwork;
using window_test::AtNextMessagePass;
using window_test::Click;
using window_test::LongDouble;
using window_test::TrainedFromStart;
using window_test::WindowTest;

using TrainingRunTest = WindowTest;

// Lists the numbers of the ticked input boxes, 1 to 10 in rising order, so they can be compared
// with a pattern's ticked inputs.
std::vector<int> TickedInputBoxes(TForm1& form)
{
    std::vector<int> ticked;
    for (int n = 1; n <= 10; ++n) {
        if (brelvik::app::FindBox(form.components(), n).checkState() == Qt::Checked) {
            ticked.push_back(n);
        }
    }
    return ticked;
}

// The first three patterns of a fresh window and its thresholds after one step match the
// windowless run's values, so the window draws from its source in the same order as TrainingRun.
TEST_F(TrainingRunTest, FirstPatternsAndStepAreTheWorkedOnes)
{
    form.SetRandomPattern(form.components());
    EXPECT_EQ((std::vector<int>{3, 4, 5, 7, 8, 9}), TickedInputBoxes(form));
    // Six ticked inputs put the answer on output box 11 + 6 = 17.
    EXPECT_EQ(Qt::Checked, Box(17).checkState());
    form.TrainStep();
    // A tolerance of 5e-11 accepts any value that rounds to these ten decimals.
    EXPECT_NEAR(-0.3884021613, LongDouble(form.network()).OutputThresholds()[0], 5e-11);
    EXPECT_NEAR(-0.4974572084, LongDouble(form.network()).HiddenThresholds()[0], 5e-11);

    form.SetRandomPattern(form.components());
    EXPECT_EQ((std::vector<int>{2, 3, 6, 7, 8, 9}), TickedInputBoxes(form));
    form.TrainStep();
    form.SetRandomPattern(form.components());
    EXPECT_EQ((std::vector<int>{1, 4, 6, 10}), TickedInputBoxes(form));
    // Four ticked inputs put the answer on output box 11 + 4 = 15.
    EXPECT_EQ(Qt::Checked, Box(15).checkState());
}

// The pattern's input boxes set beforehand with the network kept unaware;
// the network's inputs after the first pattern.
struct RecallCase {
    const char* name;
    std::vector<int> ticked;
    std::vector<double> inputs;
};

class PatternRecallTest : public WindowTest, public ::testing::WithParamInterface<RecallCase> {};

TEST_P(PatternRecallTest, ChangedInputBoxRunsTheRecallDisplayUnchangedDoesNot)
{
    // Blocking each box's signals ticks it without its change handler running.
    for (int n : GetParam().ticked) {
        const QSignalBlocker blocker(Box(n));
        Box(n).setCheckState(Qt::Checked);
    }
    form.SetRandomPattern(form.components());
    // The first pattern ticks boxes 3, 4, 5, 7, 8 and 9; if those are already ticked, no box
    // changes and the inputs stay all zero, otherwise they take the pattern's 0 and 1 values.
    EXPECT_TRUE(std::ranges::equal(GetParam().inputs, LongDouble(form.network()).Inputs()));
}

// The first case's inputs have a 1 at positions 2, 3, 4, 6, 7 and 8, which are boxes 3, 4, 5, 7, 8
// and 9 counted from 1.
INSTANTIATE_TEST_SUITE_P(FirstPattern, PatternRecallTest,
                         ::testing::Values(RecallCase{"BoxesChange", {}, {0, 0, 1, 1, 1, 0, 1, 1, 1, 0}},
                                           RecallCase{
                                               "BoxesShowItAlready", {3, 4, 5, 7, 8, 9}, std::vector<double>(10, 0.0)}),
                         [](const ::testing::TestParamInfo<RecallCase>& c) { return c.param.name; });

TEST_F(TrainingRunTest, EveryStepShowsItsCountOnExactlyOneOutputBox)
{
    for (int step = 0; step < 500; ++step) {
        form.SetRandomPattern(form.components());
        const auto count = static_cast<int>(TickedInputBoxes(form).size());
        // Count k has its output box at k + 11: box 11 means no ticked input and box 21 means all
        // ten, and every other output box must be clear.
        for (int k = 0; k <= 10; ++k) {
            ASSERT_EQ(k == count ? Qt::Checked : Qt::Unchecked, Box(k + 11).checkState())
                << "step " << step << ", output " << k;
        }
        form.TrainStep();
    }
}

TEST_F(TrainingRunTest, ClickStartsAndClickStopsAfterWholeHundredsOfSteps)
{
    QString captionDuringRun;
    Qt::CursorShape cursorDuringRun = Qt::ArrowCursor;
    // These start at the opposite of the expected values, so the checks fail if the queued action
    // never runs.
    bool stoppedDuringRun = true;
    // Queued before the first click, this runs inside the run that click starts; it reads the
    // running state and then clicks again to ask the run to stop.
    AtNextMessagePass([&] {
        captionDuringRun = TrainingButton().text();
        cursorDuringRun = QApplication::overrideCursor()->shape();
        stoppedDuringRun = form.stopped();
        Click(TrainingButton());
    });
    // Starts the run; the checks below read the stopped state straight after this call, so the
    // click returns only once the run has ended.
    Click(TrainingButton());

    EXPECT_EQ("Stop training", captionDuringRun);
    EXPECT_EQ(Qt::WaitCursor, cursorDuringRun);
    EXPECT_FALSE(stoppedDuringRun);
    EXPECT_EQ("Start training", TrainingButton().text());
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
    EXPECT_TRUE(form.stopped());
    const std::int64_t steps = StepsDone();
    // A stop request takes effect only at a whole hundred, so the run ends after a positive
    // multiple of 100 steps.
    EXPECT_GE(steps, 100);
    EXPECT_EQ(0, steps % 100);
    ExpectSameNetwork(TrainedFromStart(steps), LongDouble(form.network()));
}

TEST_F(TrainingRunTest, SecondRunGoesOnFromTheFirst)
{
    // Each pass starts a run and stops it at its first message pass; the network must equal a
    // replay of the total steps, so the second run carries on from the first run's network.
    for (int run = 0; run < 2; ++run) {
        AtNextMessagePass([&] { Click(TrainingButton()); });
        Click(TrainingButton());
    }
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
    ExpectSameNetwork(TrainedFromStart(StepsDone()), LongDouble(form.network()));
}

TEST_F(TrainingRunTest, InputClickDuringRunIsOverwrittenByTheNextPattern)
{
    AtNextMessagePass([&] {
        Click(Box(1));
        // Queued from inside the run, the stop click comes one pass after the click on box 1, and
        // the network still matches the plain replay.
        AtNextMessagePass([&] { Click(TrainingButton()); });
    });
    Click(TrainingButton());
    EXPECT_TRUE(form.stopped());
    EXPECT_EQ(0, StepsDone() % 100);
    ExpectSameNetwork(TrainedFromStart(StepsDone()), LongDouble(form.network()));
}

TEST_F(TrainingRunTest, TwoClicksInOnePassStartANestedRun)
{
    bool nestedRunActive = false;
    std::int64_t stepsWhenNestedRunEnded = 0;
    // Within one pass, the first click asks the outer run to stop and the second starts a run
    // nested in that pass; the inner action runs at the nested run's first pass and stops it.
    AtNextMessagePass([&] {
        AtNextMessagePass([&] {
            nestedRunActive = !form.stopped();
            Click(TrainingButton());
        });
        Click(TrainingButton());
        Click(TrainingButton());
        stepsWhenNestedRunEnded = StepsDone();
    });
    Click(TrainingButton());

    EXPECT_TRUE(nestedRunActive);
    // At least 100 steps from the outer run and 100 from the nested one.
    EXPECT_GE(stepsWhenNestedRunEnded, 200);
    EXPECT_EQ(0, stepsWhenNestedRunEnded % 100);
    // Once the nested run has ended, the outer run stops without taking any more steps.
    EXPECT_EQ(stepsWhenNestedRunEnded, StepsDone());
    EXPECT_TRUE(form.stopped());
    EXPECT_EQ("Start training", TrainingButton().text());
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
}

// Hands the native event filters the X server's report that native window
// `id` was destroyed, as Qt's xcb platform does for every event; `sent` marks
// the report as one that a client sent.
void ReportDestroyed(WId id, bool sent = false)
{
    // Value-initialised, so every field not set below is zero.
    xcb_destroy_notify_event_t event{};
    // In X events, the top bit of response_type marks an event that a client sent rather than the
    // server.
    event.response_type = std::uint8_t(XCB_DESTROY_NOTIFY | (sent ? 0x80 : 0));
    event.event = event.window = xcb_window_t(id);
    qintptr result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &event, &result);
}

struct DestroyReport {
    const char* name;
    // otherWindow reports the id one above the window's own; closes is whether the case expects
    // the window to close.
    bool otherWindow;
    bool sent;
    bool closes;
};

class DestroyReportDuringRunTest : public WindowTest, public ::testing::WithParamInterface<DestroyReport> {};

// Only the server's report that the window's own native window is gone
// closes it (and so ends the run); otherwise the run goes on until a click.
TEST_P(DestroyReportDuringRunTest, OnlyTheWindowsOwnDestructionClosesIt)
{
    // A native id of zero would leave the own-window case with nothing to name.
    ASSERT_NE(0U, form.internalWinId());
    AtNextMessagePass([&] {
        ReportDestroyed(form.internalWinId() + (GetParam().otherWindow ? 1 : 0), GetParam().sent);
        // A report that closed the window has already stopped the run, so the stop click is sent
        // only when the run is still going.
        if (!form.stopped()) {
            Click(TrainingButton());
        }
    });
    Click(TrainingButton());
    EXPECT_TRUE(form.stopped());
    EXPECT_EQ(!GetParam().closes, form.isVisible());
    // A close leaves the run's caption; only the stopping click restores it.
    EXPECT_EQ(GetParam().closes ? "Stop training" : "Start training", TrainingButton().text());
    // The report and any stop click come at the first message pass, so each case ends after
    // exactly 100 steps.
    EXPECT_EQ(100, StepsDone());
}

INSTANTIATE_TEST_SUITE_P(NativeWindow, DestroyReportDuringRunTest,
                         ::testing::Values(DestroyReport{"Own", false, false, true},
                                           DestroyReport{"Other", true, false, false},
                                           DestroyReport{"SentByAClient", false, true, false}),
                         [](const ::testing::TestParamInfo<DestroyReport>& report) { return report.param.name; });

struct CloseRequest {
    const char* name;
    void (*request)(TForm1& form);
};

class CloseDuringRunTest : public WindowTest, public ::testing::WithParamInterface<CloseRequest> {};

TEST_P(CloseDuringRunTest, RunEndsAndWindowCloses)
{
    // Starts at true, so the check below fails if the queued action never runs.
    bool stoppedBeforeRequest = true;
    AtNextMessagePass([&] {
        stoppedBeforeRequest = form.stopped();
        GetParam().request(form);
    });
    Click(TrainingButton());

    EXPECT_FALSE(stoppedBeforeRequest);
    EXPECT_TRUE(form.stopped());
    EXPECT_FALSE(form.isVisible());
    // Alt+C animates the button's press, so its click may come some passes later.
    EXPECT_GE(StepsDone(), 100);
    EXPECT_EQ(0, StepsDone() % 100);
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayOfClosing, CloseDuringRunTest,
    ::testing::Values(CloseRequest{"CloseButton",
                                   [](TForm1& form) { Click(*form.findChild<QPushButton*>("ButtonClose")); }},
                      CloseRequest{"AltC", [](TForm1& form) { QTest::keyClick(&form, Qt::Key_C, Qt::AltModifier); }},
                      CloseRequest{"WindowClose", [](TForm1& form) { form.close(); }}),
    [](const ::testing::TestParamInfo<CloseRequest>& request) { return request.param.name; });

}  // namespace
