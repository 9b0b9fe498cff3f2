// The inside view's experiment tools on the real window, offscreen, by
// clicks and keys: Go to step (and the command line's --step, --unit and
// --stage), its progress dialog's Cancel, Try this pattern on a copy, the
// command for what the view shows, and the speed of a run timed with the
// view closed.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <QtCore/QElapsedTimer>
#include <QtGui/QClipboard>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QSpinBox>

#include "command_line.h"
#include "counting_task.h"
#include "curve_view.h"
#include "inside_view.h"
#include "network_state.h"
#include "network_view.h"
#include "scoring.h"
#include "step_numbers.h"
#include "window_fixture.h"
#include "window_options.h"

namespace {

using brelvik::app::TInsideView;
using brelvik::app::TNetworkView;
using brelvik::test::ExpectSameNetwork;
using window_test::AtNextMessagePass;
using window_test::Click;
using window_test::DrawsFrom;
using window_test::LongDouble;
using window_test::LongDoubleStep;
using window_test::TrainedFromStart;
using window_test::WindowTest;

class ExperimentTest : public WindowTest {
protected:
    ~ExperimentTest() override
    {
        if (form.insideView() != nullptr) {
            form.insideView()->close();
        }
    }

    TInsideView& Open()
    {
        QTest::keyClick(&form, Qt::Key_I, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.insideView()));
        return *form.insideView();
    }

    QString Label(const char* name) { return form.insideView()->findChild<QLabel*>(QLatin1StringView(name))->text(); }

    // Types `step` into the Go to step field and clicks Go to step.
    void GoToStepByHand(TInsideView& view, int step)
    {
        QSpinBox& field = view.goToStep();
        field.setFocus();
        field.selectAll();
        QTest::keyClicks(&field, QString::number(step));
        Click(view.goToStepButton());
    }

    // Clicks unit `index` of `layer` on the diagram.
    static void ClickUnit(TNetworkView& network, TNetworkView::Layer layer, int index)
    {
        QTest::mouseClick(&network, Qt::LeftButton, {}, network.UnitCentre(layer, index).toPoint());
    }
};

TEST_F(ExperimentTest, GoToStepIsThatManyStepsOfTheRunBitForBitWithItsLastStepShown)
{
    TInsideView& view = Open();
    GoToStepByHand(view, 137);
    ASSERT_EQ(137, form.stepsDone());
    ExpectSameNetwork(TrainedFromStart(137), LongDouble(form.network()));

    // 137 Steps in a window of its own: the same network, the same boxes, the same step shown.
    brelvik::RandomSource otherSource;
    TForm1 other(otherSource);
    for (int step = 0; step < 137; ++step) {
        other.TakeOneStep();
    }
    ExpectSameNetwork(LongDouble(other.network()), LongDouble(form.network()));
    for (int n = 1; n <= 21; ++n) {
        EXPECT_EQ(brelvik::app::FindBox(other.components(), n).checkState(), Box(n).checkState()) << n;
    }
    ASSERT_TRUE(view.network().step().has_value());
    ExpectSameNetwork(TrainedFromStart(136), LongDoubleStep(view.network().step()).before(),
                      brelvik::test::Arrays::kLearned);
    EXPECT_EQ(QString::fromStdString(
                  brelvik::counting::ReportLine(137, brelvik::counting::ScoreNetwork(TrainedFromStart(137)))),
              Label("Figures"));
    // The curve replays the steps skipped, as for steps taken with the view closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.curve().replay().busy(); }, 60'000));
    EXPECT_EQ(0, view.curve().points().front().step);
    EXPECT_EQ(137, view.curve().points().back().step);
    EXPECT_GT(view.curve().points().size(), 50u);

    // Again, to step 0: the network a Start over makes, no step shown; then with Enter in the field.
    GoToStepByHand(view, 0);
    EXPECT_EQ(0, form.stepsDone());
    ExpectSameNetwork(TrainedFromStart(0), LongDouble(form.network()), brelvik::test::Arrays::kLearned);
    EXPECT_FALSE(view.network().step().has_value());
    view.goToStep().setFocus();
    view.goToStep().selectAll();
    QTest::keyClicks(&view.goToStep(), QStringLiteral("5"));
    QTest::keyClick(&view.goToStep(), Qt::Key_Return);
    EXPECT_EQ(5, form.stepsDone());
    ExpectSameNetwork(TrainedFromStart(5), LongDouble(form.network()));
}

// The settings typed in the view, Go to step: its figures are the trainer's line at that step, run as a program
// with the command's settings.
TEST_F(ExperimentTest, AfterGoToStepTheFiguresAreTheTrainersLineOfTheSameExperiment)
{
    TInsideView& view = Open();
    view.learningRate().setFocus();
    view.learningRate().selectAll();
    QTest::keyClicks(&view.learningRate(), QStringLiteral("0.5"));
    view.hiddenUnits().setFocus();
    view.hiddenUnits().selectAll();
    QTest::keyClicks(&view.hiddenUnits(), QStringLiteral("20"));
    view.randomState().setFocus();
    view.randomState().selectAll();
    QTest::keyClicks(&view.randomState(), QStringLiteral("7"));
    EXPECT_FALSE(view.pending().text().isEmpty());
    GoToStepByHand(view, 3000);
    EXPECT_EQ(QString(), view.pending().text());
    ASSERT_EQ(3000, form.stepsDone());
    EXPECT_EQ(
        QStringLiteral("brelvik-demo --rate 0.5 --hidden 20 --random-state 7 --speed full --step 3000 --inside-view"),
        view.Command());
#ifdef BRELVIK_TRAINER
    const std::string command =
        std::string("'") + BRELVIK_TRAINER + "' --rate 0.5 --hidden 20 --random-state 7 --steps 3000 --every 3000";
    FILE* trainer = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, trainer);
    std::array<char, 256> line{};
    // Its report line comes after the variant's.
    ASSERT_NE(nullptr, std::fgets(line.data(), int(line.size()), trainer));
    ASSERT_NE(nullptr, std::fgets(line.data(), int(line.size()), trainer));
    while (std::fgetc(trainer) != EOF) {
    }
    EXPECT_EQ(0, pclose(trainer));
    EXPECT_EQ(QString::fromLatin1(line.data()).trimmed(), Label("Figures"));
#endif
}

TEST_F(ExperimentTest, GoToAFarStepShowsItsProgressAndCancelLeavesAnEarlierStepOfTheRun)
{
    TInsideView& view = Open();
    bool seen = false;
    QString label;
    // The dialog, once shown, is cancelled by a click on its button.
    std::function<void()> look = [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<QProgressDialog*>(widget);
            if (progress != nullptr && progress->objectName() == QStringLiteral("GoToStepProgress") &&
                progress->isVisible()) {
                seen = true;
                label = progress->labelText();
                auto* cancel = progress->findChild<QPushButton*>();
                ASSERT_NE(nullptr, cancel);
                Click(*cancel);
                return;
            }
        }
        QTimer::singleShot(20, qApp, look);
    };
    QTimer::singleShot(20, qApp, look);
    GoToStepByHand(view, 2'000'000'000);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(label.startsWith(QStringLiteral("Going to step 2000000000 of the run: step "))) << label.toStdString();
    const std::int64_t reached = form.stepsDone();
    EXPECT_GT(reached, 0);
    EXPECT_LT(reached, 2'000'000'000);
    EXPECT_LT(reached, 1'000'000) << "cancelled late";
    ExpectSameNetwork(TrainedFromStart(reached), LongDouble(form.network()), brelvik::test::Arrays::kLearned);
    EXPECT_TRUE(
        Label("Diagram").startsWith(QStringLiteral("Go to step 2000000000 cancelled at step %1. ").arg(reached)))
        << Label("Diagram").toStdString();
    // The window answers again: a Step is the run's next step.
    Click(view.stepButton());
    ExpectSameNetwork(TrainedFromStart(reached + 1), LongDouble(form.network()));
}

TEST_F(ExperimentTest, TheCommandLineOpensAtAStepUnitAndStageAndTheViewCopiesThatCommand)
{
    const QString command = QStringLiteral(
        "brelvik-demo --rate 0.35 --hidden 12 --random-state 9 --speed 10 --step 250 --unit hidden-3 --stage 3 "
        "--inside-view");
    // As the command line reads it (the program's own parse needs no window and is tested on the program).
    brelvik::app::DemoOptions options;
    options.settings = {0.35, 12, 9};
    options.stepsPerSecond = 10;
    options.step = 250;
    options.unit = brelvik::app::UnitChoice{1, 2};
    options.stage = 3;
    options.insideView = true;
    ASSERT_EQ(command, brelvik::app::CommandFor(options));
    brelvik::app::ApplyOptions(form, options);
    TInsideView& view = *form.insideView();
    ASSERT_TRUE(view.isVisible());
    EXPECT_EQ(250, form.stepsDone());
    brelvik::counting::TrainingRun<long double> run({0.35, 12, 9});
    while (run.StepsDone() < 250) {
        run.Step();
    }
    ExpectSameNetwork(run.Network(), LongDouble(form.network()));
    ASSERT_TRUE(view.network().step().has_value());
    EXPECT_EQ(TNetworkView::Stage::HiddenErrors, view.network().stage());
    ASSERT_TRUE(view.network().selected().has_value());
    EXPECT_EQ((TNetworkView::Unit{TNetworkView::Layer::Hidden, 2}), *view.network().selected());
    EXPECT_TRUE(view.findChild<QLabel*>("StepPanel")->text().contains(QStringLiteral("Hidden 3")));
    EXPECT_EQ(command, view.Command());

    // What is on the screen: another unit by a click, a stage by a key, Copy command.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.network().height() > 200; }));
    ClickUnit(view.network(), TNetworkView::Layer::Output, 4);
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTest::keyClick(&view, Qt::Key_PageDown);
    Click(view.copyCommandButton());
    EXPECT_EQ(QStringLiteral("brelvik-demo --rate 0.35 --hidden 12 --random-state 9 --speed 10 --step 250 --unit "
                             "output-4 --stage 4 --inside-view"),
              QGuiApplication::clipboard()->text());
}

TEST_F(ExperimentTest, TryThisPatternShowsOneStepOnACopyAndLeavesTheWindowsRunAlone)
{
    TInsideView& view = Open();
    for (int step = 0; step < 40; ++step) {
        Click(view.stepButton());
    }
    // Boxes 2, 5 and 6 ticked, by clicks.
    for (int box = 1; box <= 10; ++box) {
        if ((Box(box).isChecked()) != (box == 2 || box == 5 || box == 6)) {
            Click(Box(box));
        }
    }
    const brelvik::TBrelvik before = LongDouble(form.network());
    const std::int64_t draws = DrawsFrom(source);
    Click(view.tryPatternButton());
    ExpectSameNetwork(before, LongDouble(form.network()));
    EXPECT_EQ(draws, DrawsFrom(source));
    EXPECT_EQ(40, form.stepsDone());

    // The step shown is the run's training step on the boxes' pattern, count 3.
    ASSERT_TRUE(view.network().step().has_value());
    brelvik::counting::Pattern pattern;
    pattern.ticked[1] = pattern.ticked[4] = pattern.ticked[5] = true;
    pattern.count = 3;
    brelvik::TBrelvik expected = before;
    brelvik::counting::TrainOn(expected, pattern);
    ExpectSameNetwork(expected, LongDoubleStep(view.network().step()).after());
    EXPECT_TRUE(Label("Diagram").startsWith(QStringLiteral("What if: one step on the input boxes' pattern (count 3)")))
        << Label("Diagram").toStdString();
    // Its stages as a Step's; the command names the window's step, not the copy's stage.
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_EQ(TNetworkView::Stage::Forward, view.network().stage());
    EXPECT_TRUE(view.Command().contains(QStringLiteral("--step 40 --inside-view"))) << view.Command().toStdString();
    // The run's next step is still the one it would have taken.
    Click(view.stepButton());
    ExpectSameNetwork(TrainedFromStart(41), LongDouble(form.network()));
}

TEST_F(ExperimentTest, ARunWithTheViewClosedIsTimed)
{
    QElapsedTimer clock;
    clock.start();
    std::function<void()> pass = [&] {
        if (clock.elapsed() >= 200) {
            Click(TrainingButton());
        } else {
            AtNextMessagePass(pass);
        }
    };
    AtNextMessagePass(pass);
    Click(TrainingButton());
    ASSERT_TRUE(form.stopped());
    ASSERT_TRUE(form.lastRun().has_value());
    EXPECT_EQ(form.stepsDone(), form.lastRun()->steps);
    EXPECT_GE(form.lastRun()->nanoseconds, 200'000'000);
    // Steps by Step are no run's: the last run's figure stays.
    form.TakeOneStep();
    EXPECT_EQ(form.stepsDone() - 1, form.lastRun()->steps);
    Open();
    const double rate = double(form.lastRun()->steps) / (double(form.lastRun()->nanoseconds) * 1e-9);
    EXPECT_EQ(QStringLiteral("%1 steps/s in the last run").arg(std::llround(rate)), Label("Rate"));
    // Start over forgets it: the run was of another network.
    Click(form.insideView()->startOverButton());
    EXPECT_FALSE(form.lastRun().has_value());
    EXPECT_EQ(QStringLiteral("No run yet"), Label("Rate"));
}

}  // namespace
