#include <algorithm>
#include <vector>

#include <QtGui/QCursor>

#include "network_state.h"
#include "training_run.h"
#include "window_fixture.h"

namespace {

using brelvik::test::ExpectSameNetwork;
using window_test::AtNextMessagePass;
using window_test::Click;
using window_test::TrainedFromStart;
using window_test::WindowTest;

using TrainingRunTest = WindowTest;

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

TEST_F(TrainingRunTest, FirstPatternsAndStepAreTheWorkedOnes)
{
    form.SetRandomPattern(form.components());
    EXPECT_EQ((std::vector<int>{3, 4, 5, 7, 8, 9}), TickedInputBoxes(form));
    EXPECT_EQ(Qt::Checked, Box(17).checkState());
    form.TrainStep();
    EXPECT_NEAR(-0.3884021613, form.network().OutputThresholds()[0], 5e-11);
    EXPECT_NEAR(-0.4974572084, form.network().HiddenThresholds()[0], 5e-11);

    form.SetRandomPattern(form.components());
    EXPECT_EQ((std::vector<int>{2, 3, 6, 7, 8, 9}), TickedInputBoxes(form));
    form.TrainStep();
    form.SetRandomPattern(form.components());
    EXPECT_EQ((std::vector<int>{1, 4, 6, 10}), TickedInputBoxes(form));
    EXPECT_EQ(Qt::Checked, Box(15).checkState());
}

TEST_F(TrainingRunTest, EveryStepShowsItsCountOnExactlyOneOutputBox)
{
    for (int step = 0; step < 500; ++step) {
        form.SetRandomPattern(form.components());
        const auto count = static_cast<int>(TickedInputBoxes(form).size());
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
    bool stoppedDuringRun = true;
    AtNextMessagePass([&] {
        captionDuringRun = TrainingButton().text();
        cursorDuringRun = QApplication::overrideCursor()->shape();
        stoppedDuringRun = form.stopped();
        Click(TrainingButton());
    });
    Click(TrainingButton());

    EXPECT_EQ("Stop training", captionDuringRun);
    EXPECT_EQ(Qt::WaitCursor, cursorDuringRun);
    EXPECT_FALSE(stoppedDuringRun);
    EXPECT_EQ("Start training", TrainingButton().text());
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
    EXPECT_TRUE(form.stopped());
    const std::int64_t steps = StepsDone();
    EXPECT_GE(steps, 100);
    EXPECT_EQ(0, steps % 100);
    ExpectSameNetwork(TrainedFromStart(steps), form.network());
}

TEST_F(TrainingRunTest, SecondRunGoesOnFromTheFirst)
{
    for (int run = 0; run < 2; ++run) {
        AtNextMessagePass([&] { Click(TrainingButton()); });
        Click(TrainingButton());
    }
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
    ExpectSameNetwork(TrainedFromStart(StepsDone()), form.network());
}

TEST_F(TrainingRunTest, InputClickDuringRunIsOverwrittenByTheNextPattern)
{
    AtNextMessagePass([&] {
        Click(Box(1));
        AtNextMessagePass([&] { Click(TrainingButton()); });
    });
    Click(TrainingButton());
    EXPECT_TRUE(form.stopped());
    EXPECT_EQ(0, StepsDone() % 100);
    ExpectSameNetwork(TrainedFromStart(StepsDone()), form.network());
}

TEST_F(TrainingRunTest, TwoClicksInOnePassStartANestedRun)
{
    bool nestedRunActive = false;
    std::int64_t stepsWhenNestedRunEnded = 0;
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
    EXPECT_GE(stepsWhenNestedRunEnded, 200);
    EXPECT_EQ(0, stepsWhenNestedRunEnded % 100);
    EXPECT_EQ(stepsWhenNestedRunEnded, StepsDone());
    EXPECT_TRUE(form.stopped());
    EXPECT_EQ("Start training", TrainingButton().text());
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
}

struct CloseRequest {
    const char* name;
    void (*request)(TForm1& form);
};

class CloseDuringRunTest : public WindowTest, public ::testing::WithParamInterface<CloseRequest> {};

TEST_P(CloseDuringRunTest, RunEndsAndWindowCloses)
{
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
    ::testing::Values(
        CloseRequest{"CloseButton",
                     [](TForm1& form) { Click(*form.findChild<QPushButton*>("ButtonClose")); }},
        CloseRequest{"AltC", [](TForm1& form) { QTest::keyClick(&form, Qt::Key_C, Qt::AltModifier); }},
        CloseRequest{"WindowClose", [](TForm1& form) { form.close(); }}),
    [](const ::testing::TestParamInfo<CloseRequest>& request) { return request.param.name; });

}  // namespace
