// The inside view beside the real window, offscreen: how it opens, the
// figures it shows against the counting task's own scoring and the trainer's
// report, the values on hover, Start over, and the program's end.
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <QtCore/QElapsedTimer>
#include <QtGui/QClipboard>
#include <QtGui/QHelpEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolTip>

#include "brelvik/plotting/svg_plot.h"
#include "command_line.h"
#include "count_view.h"
#include "curve_replay.h"
#include "curve_view.h"
#include "inside_view.h"
#include "network_state.h"
#include "network_view.h"
#include "scoring.h"
#include "unit_view.h"
#include "step_numbers.h"
#include "training_run.h"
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

class InsideViewTest : public WindowTest {
protected:
    ~InsideViewTest() override
    {
        if (form.insideView() != nullptr) {
            form.insideView()->close();
        }
    }

    TInsideView& OpenByShortcut()
    {
        QTest::keyClick(&form, Qt::Key_I, Qt::ControlModifier);
        EXPECT_NE(nullptr, form.insideView());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.insideView()));
        return *form.insideView();
    }

    QString Label(const char* name) { return View().findChild<QLabel*>(QLatin1StringView(name))->text(); }
    TInsideView& View() { return *form.insideView(); }

    // Starts a run and stops it at the first message pass after `milliseconds`.
    void RunFor(qint64 milliseconds)
    {
        QElapsedTimer clock;
        clock.start();
        std::function<void()> pass = [&] {
            if (clock.elapsed() >= milliseconds) {
                Click(TrainingButton());
            } else {
                AtNextMessagePass(pass);
            }
        };
        AtNextMessagePass(pass);
        Click(TrainingButton());
        ASSERT_TRUE(form.stopped());
    }

    // A run of 100 steps, during which `button` is disabled and `action` refuses (returns false);
    // afterwards the button is enabled again.
    void ExpectRefusedDuringARun(QPushButton& button, const std::function<bool()>& action)
    {
        bool enabledDuringRun = true;
        bool acceptedDuringRun = true;
        AtNextMessagePass([&] {
            enabledDuringRun = button.isEnabled();
            acceptedDuringRun = action();
            Click(TrainingButton());
        });
        Click(TrainingButton());
        EXPECT_FALSE(enabledDuringRun);
        EXPECT_FALSE(acceptedDuringRun);
        EXPECT_TRUE(button.isEnabled());
    }

    // The figures line is the report line of the trainer, run as a program to `steps`.
    void ExpectTrainersReportLine([[maybe_unused]] std::int64_t steps)
    {
#ifdef BRELVIK_TRAINER
        // Its report line comes after the variant's.
        const std::string command = std::string("'") + BRELVIK_TRAINER + "' --steps " + std::to_string(steps) +
                                    " --every " + std::to_string(steps);
        FILE* trainer = popen(command.c_str(), "r");
        ASSERT_NE(nullptr, trainer);
        std::array<char, 256> line{};
        ASSERT_NE(nullptr, std::fgets(line.data(), int(line.size()), trainer));
        ASSERT_NE(nullptr, std::fgets(line.data(), int(line.size()), trainer));
        while (std::fgetc(trainer) != EOF) {
        }
        EXPECT_EQ(0, pclose(trainer));
        EXPECT_EQ(QString::fromLatin1(line.data()).trimmed(), Label("Figures"));
#endif
    }

    // What Qt shows when the pointer rests at `position` over `widget`.
    static QString HoverText(QWidget& widget, QPointF position)
    {
        const QPoint at = position.toPoint();
        QHelpEvent hover(QEvent::ToolTip, at, widget.mapToGlobal(at));
        QApplication::sendEvent(&widget, &hover);
        // Where there is nothing to show, the event passes on to the parent.
        const QString text = hover.isAccepted() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return text;
    }
};

TEST_F(InsideViewTest, OpensByTheShortcutAndByTheContextMenuBesideTheWindowOnScreen)
{
    TInsideView& view = OpenByShortcut();
    EXPECT_EQ("Inside TBrelvik", view.windowTitle());
    EXPECT_FALSE(view.isModal());
    EXPECT_FALSE(view.testAttribute(Qt::WA_QuitOnClose));
    EXPECT_TRUE(form.screen()->availableGeometry().contains(view.frameGeometry()));
    EXPECT_TRUE(form.screen()->availableGeometry().contains(form.frameGeometry()));
    // The offscreen screen (800 x 600) has too little room beside the window at 200, 108: the
    // window moves left and the view, narrow, covers none of it, with the network on its first tab.
    EXPECT_FALSE(view.frameGeometry().intersects(form.frameGeometry()));
    const auto* pages = view.findChild<QTabWidget*>(QStringLiteral("Pages"));
    ASSERT_NE(nullptr, pages);
    EXPECT_TRUE(pages->isVisible());
    EXPECT_EQ(QStringLiteral("Network"), pages->tabText(pages->currentIndex()));
    // Wide, the curve and the network stand side by side.
    view.resize(720, 560);
    EXPECT_FALSE(pages->isVisible());
    EXPECT_TRUE(view.curve().isVisible());
    EXPECT_TRUE(view.network().isVisible());
    EXPECT_GE(view.width(), view.minimumWidth());
    EXPECT_LT(view.minimumWidth(), view.maximumWidth());
    EXPECT_EQ(QSize(316, 336), form.size());
    view.close();

    // A right click on the window opens its menu; its one entry opens the view again.
    QString entry;
    QTimer menuWatch;
    QObject::connect(&menuWatch, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        menuWatch.stop();
        QAction* action = menu->actions().value(0);
        entry = action->text();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    });
    menuWatch.start(10);
    // Through the window system's route, on which Qt turns a right click into a context menu event.
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, {}, QPoint(150, 200));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.isVisible(); }, 2000));
    menuWatch.stop();
    EXPECT_EQ(QString::fromUtf8("Inside view\u2026"), entry);
    EXPECT_EQ(&view, form.insideView());
    EXPECT_TRUE(view.isVisible());
}

TEST_F(InsideViewTest, CurveAndFiguresAfterARunAreTheTrainersAtItsStep)
{
    TInsideView& view = OpenByShortcut();
    QElapsedTimer clock;
    clock.start();
    RunFor(600);
    const double seconds = double(clock.elapsed()) / 1000.0;
    const std::int64_t steps = form.stepsDone();
    ASSERT_GE(steps, 100);
    ASSERT_EQ(steps, (DrawsFrom(source) - window_test::kCreationDraws) / 10);

    const brelvik::counting::Score score = brelvik::counting::ScoreNetwork(TrainedFromStart(steps));
    const auto& points = view.curve().points();
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(steps, points.back().step);
    EXPECT_EQ(score.shown, points.back().shown);
    EXPECT_EQ(score.largest, points.back().largest);
    EXPECT_EQ(score.mse, points.back().mse);
    // One point on opening, at most one per tenth of a second of the run, one at its stop.
    EXPECT_LE(points.size(), std::size_t(seconds * 10.0) + 2);
    EXPECT_GE(points.size(), 2u);
    for (std::size_t n = 1; n < points.size(); ++n) {
        EXPECT_LT(points[n - 1].step, points[n].step);
    }

    // The figures as text, the report line word for word.
    EXPECT_EQ(QString::fromStdString(brelvik::counting::ReportLine(steps, score)), Label("Figures"));
    EXPECT_EQ(QStringLiteral("Step %1").arg(steps), Label("Step"));
    EXPECT_EQ("No training run", Label("Running"));
    EXPECT_TRUE(Label("Rate").endsWith(" steps/s in the last run")) << Label("Rate").toStdString();
    EXPECT_TRUE(view.curve().accessibleDescription().contains(QStringLiteral("At step %1:").arg(steps)));
    ExpectTrainersReportLine(steps);
}

TEST_F(InsideViewTest, PerCountFiguresAreTheScoringsOfTheWindowsNetwork)
{
    TInsideView& view = OpenByShortcut();
    RunFor(0);
    const brelvik::counting::Score score = brelvik::counting::ScoreNetwork(LongDouble(form.network()));
    const auto& shown = view.counts().scores();
    ASSERT_EQ(11u, shown.size());
    const int binomial[] = {1, 10, 45, 120, 210, 252, 210, 120, 45, 10, 1};
    int anyShown = 0;
    for (std::size_t count = 0; count < shown.size(); ++count) {
        EXPECT_EQ(binomial[count], shown[count].patterns) << count;
        EXPECT_EQ(score.perCount[count].shown, shown[count].shown) << count;
        EXPECT_TRUE(view.counts().accessibleDescription().contains(
            QStringLiteral("count %1: %2 of %3").arg(count).arg(shown[count].shown).arg(binomial[count])))
            << count;
        anyShown += shown[count].shown;
    }
    EXPECT_EQ(score.shown, anyShown);
}

TEST_F(InsideViewTest, HoverShowsTheNetworksExactValues)
{
    TInsideView& view = OpenByShortcut();
    RunFor(0);
    Click(Box(3));
    TNetworkView& network = view.network();
    const brelvik::TBrelvik& net = LongDouble(form.network());
    const auto exact = [](double value) {
        std::ostringstream text;
        text.precision(17);
        text << value;
        return std::stod(text.str());
    };
    struct Hover {
        QPointF at;
        std::string prefix;
        std::vector<double> values;
    };
    const auto mid = [&](TNetworkView::Layer a, int i, TNetworkView::Layer b, int j) {
        return (network.UnitCentre(a, i) + network.UnitCentre(b, j)) / 2.0;
    };
    using Layer = TNetworkView::Layer;
    const Hover hovers[] = {
        {network.UnitCentre(Layer::Input, 2), "Input 3: activation ", {1.0}},
        {network.UnitCentre(Layer::Hidden, 4), "Hidden 5: activation ", {net.Hidden()[4], net.HiddenThresholds()[4]}},
        {network.UnitCentre(Layer::Output, 7), "Output 7: activation ", {net.Outputs()[7], net.OutputThresholds()[7]}},
        {mid(Layer::Input, 0, Layer::Hidden, 0), "Input 1 \u2192 Hidden 1: weight ", {net.InputHiddenWeights()[0]}},
        {mid(Layer::Hidden, 9, Layer::Output, 10),
         "Hidden 10 \u2192 Output 10: weight ",
         {net.HiddenOutputWeights()[9 * 11 + 10]}},
    };
    for (const Hover& hover : hovers) {
        const std::string text = HoverText(network, hover.at).toStdString();
        SCOPED_TRACE(text);
        ASSERT_EQ(0u, text.find(hover.prefix));
        // Every number in the text reads back as the network's value, bit for bit (its minus sign U+2212).
        std::vector<double> read;
        const std::string ascii = HoverText(network, hover.at).replace(u'\u2212', u'-').toStdString();
        const char* cursor = ascii.c_str() + hover.prefix.size();
        for (std::size_t n = 0; n < hover.values.size(); ++n) {
            char* end = nullptr;
            read.push_back(std::strtod(cursor, &end));
            cursor = end;
            if (n + 1 < hover.values.size()) {
                cursor = std::strstr(cursor, "threshold ") + 10;
            }
        }
        EXPECT_EQ(hover.values, read);
        EXPECT_EQ(hover.values[0], exact(hover.values[0]));
    }
    EXPECT_EQ("", HoverText(network, QPointF(2, 2)).toStdString());
}

TEST_F(InsideViewTest, StartOverThenAStretchOfStepsIsAFreshProgramsStretch)
{
    TInsideView& view = OpenByShortcut();
    RunFor(0);
    ExpectRefusedDuringARun(view.startOverButton(), [&] { return form.StartOver(TForm1::StartSettings()); });

    const std::int64_t drawsBefore = DrawsFrom(source);
    Click(view.startOverButton());
    EXPECT_EQ(0, form.stepsDone());
    // As at start-up: a fresh network, on which no recall has run, and all 21 boxes clear.
    ExpectSameNetwork(TrainedFromStart(0), LongDouble(form.network()));
    for (int n = 1; n <= 21; ++n) {
        EXPECT_EQ(Qt::Unchecked, Box(n).checkState()) << n;
    }
    ASSERT_EQ(1u, view.curve().points().size());
    EXPECT_EQ(0, view.curve().points().front().step);

    RunFor(0);
    RunFor(0);
    const std::int64_t steps = form.stepsDone();
    EXPECT_GE(steps, 200);
    ExpectSameNetwork(TrainedFromStart(steps), LongDouble(form.network()));
    // The window's own fresh source drew the new network and its patterns.
    EXPECT_EQ(drawsBefore, DrawsFrom(source));
    EXPECT_EQ(steps, view.curve().points().back().step);
}

TEST_F(InsideViewTest, StepsByF10AndByTheButtonAreARunsStepsBitForBitWithTheTrainersFigures)
{
    TInsideView& view = OpenByShortcut();
    // 100 steps: 60 by F10 on the window, 20 by F10 on the view, 20 by the view's button.
    // A shortcut works in the active window.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (int step = 0; step < 60; ++step) {
        QTest::keyClick(&form, Qt::Key_F10);
    }
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    for (int step = 0; step < 20; ++step) {
        QTest::keyClick(&view, Qt::Key_F10);
        Click(view.stepButton());
    }
    ASSERT_EQ(100, form.stepsDone());
    EXPECT_EQ(100, StepsDone());

    // A run of 100 steps in a window of its own: the same network and the same boxes.
    brelvik::RandomSource otherSource;
    TForm1 other(otherSource);
    other.show();
    AtNextMessagePass([&] { Click(*other.findChild<QPushButton*>("ButtonTraining")); });
    Click(*other.findChild<QPushButton*>("ButtonTraining"));
    ASSERT_EQ(100, other.stepsDone());
    ExpectSameNetwork(LongDouble(other.network()), LongDouble(form.network()));
    for (int n = 1; n <= 21; ++n) {
        EXPECT_EQ(brelvik::app::FindBox(other.components(), n).checkState(), Box(n).checkState()) << n;
    }
    ExpectSameNetwork(TrainedFromStart(100), LongDouble(form.network()));

    EXPECT_TRUE(Label("Step").startsWith(QStringLiteral("Step 100")));
    EXPECT_EQ(QString::fromStdString(
                  brelvik::counting::ReportLine(100, brelvik::counting::ScoreNetwork(TrainedFromStart(100)))),
              Label("Figures"));
    EXPECT_EQ(100, view.curve().points().back().step);
    ExpectTrainersReportLine(100);

    ExpectRefusedDuringARun(view.stepButton(), [&] { return form.TakeOneStep(); });
    EXPECT_EQ(200, form.stepsDone());
}

// The shortest decimal that reads back as `value`, with the minus sign U+2212.
QString ExactText(double value)
{
    std::array<char, 32> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    return QString::fromLatin1(text.data(), end - text.data()).replace(u'-', u'\u2212');
}

TEST_F(InsideViewTest, AStepsNumbersOnTheDiagramAndPanelAreTheNetworksOwnArrays)
{
    TInsideView& view = OpenByShortcut();
    TNetworkView& network = view.network();
    using Layer = TNetworkView::Layer;
    const brelvik::TBrelvik before = LongDouble(form.network());
    Click(view.stepButton());
    const brelvik::TBrelvik& after = LongDouble(form.network());
    ASSERT_TRUE(network.step().has_value());
    int count = 0;
    for (int n = 1; n <= 10; ++n) {
        count += Box(n).checkState() == Qt::Checked ? 1 : 0;
    }
    const auto c = std::size_t(count);
    EXPECT_EQ(1.0, after.Targets()[c]);

    // The output of the target: its numbers exactly on hover, rounded in the panel once clicked.
    const QString output = HoverText(network, network.UnitCentre(Layer::Output, count));
    for (const QString& part :
         {QStringLiteral("activation o ") + ExactText(after.Outputs()[c]), QStringLiteral("target 1;"),
          QStringLiteral(" = ") + ExactText(after.OutputDeltas()[c]) + QStringLiteral("; threshold "),
          QStringLiteral("threshold ") + ExactText(before.OutputThresholds()[c]) + QStringLiteral(" \u2192 ") +
              ExactText(after.OutputThresholds()[c])}) {
        EXPECT_TRUE(output.contains(part)) << output.toStdString() << " lacks " << part.toStdString();
    }
    QTest::mouseClick(&network, Qt::LeftButton, {}, network.UnitCentre(Layer::Output, count).toPoint());
    // After the whole step's formula, the unit's numbers.
    EXPECT_TRUE(Label("StepPanel").section(u'\n', 2, 2).startsWith(QStringLiteral("Output %1: ").arg(count)))
        << Label("StepPanel").toStdString();
    EXPECT_TRUE(Label("StepPanel")
                    .contains(QStringLiteral(" = ") +
                              QString::number(after.OutputDeltas()[c], 'g', 3).replace(u'-', u'\u2212') +
                              QStringLiteral("; threshold ")));
    // A hidden unit: its error term and threshold change.
    const QString hidden = HoverText(network, network.UnitCentre(Layer::Hidden, 3));
    EXPECT_TRUE(
        hidden.contains(QStringLiteral(" = ") + ExactText(after.HiddenDeltas()[3]) + QStringLiteral("; threshold ")))
        << hidden.toStdString();
    EXPECT_TRUE(hidden.contains(ExactText(before.HiddenThresholds()[3]) + QStringLiteral(" \u2192 ") +
                                ExactText(after.HiddenThresholds()[3])))
        << hidden.toStdString();

    // A connection: its weight before and after, and its change as rate x error term x activation.
    const QPointF middle = (network.UnitCentre(Layer::Hidden, 0) + network.UnitCentre(Layer::Output, count)) / 2.0;
    const QString connection = HoverText(network, middle);
    const std::size_t w = 0 * 11 + c;
    const auto change = static_cast<double>(-0.2L * after.OutputDeltas()[c] * after.Hidden()[0]);
    EXPECT_TRUE(connection.startsWith(QStringLiteral("Hidden 1 \u2192 Output %1: weight ").arg(count) +
                                      ExactText(before.HiddenOutputWeights()[w]) + QStringLiteral(" \u2192 ") +
                                      ExactText(after.HiddenOutputWeights()[w])))
        << connection.toStdString();
    EXPECT_TRUE(connection.endsWith(QStringLiteral(" = ") + ExactText(change))) << connection.toStdString();
    EXPECT_NEAR(after.HiddenOutputWeights()[w] - before.HiddenOutputWeights()[w], change, 1e-15);

    // A click elsewhere clears the selection; a recall of the user's ends the step's display.
    QTest::mouseClick(&network, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(Label("StepPanel").contains(QStringLiteral("\nClick a unit")));
    Click(Box(1));
    EXPECT_FALSE(network.step().has_value());
    EXPECT_TRUE(Label("StepPanel").startsWith(QStringLiteral("Step (F10)")));
}

TEST_F(InsideViewTest, AGuidedStepGoesThroughItsFourStagesByKeysAndButtonsAndListsAUnitsConnections)
{
    TInsideView& view = OpenByShortcut();
    TNetworkView& network = view.network();
    using Stage = TNetworkView::Stage;
    auto& next = *view.findChild<QPushButton*>(QStringLiteral("StageNext"));
    auto& back = *view.findChild<QPushButton*>(QStringLiteral("StageBack"));
    // No step yet: nothing to walk through.
    EXPECT_FALSE(next.isEnabled());
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(Stage::Whole, network.stage());

    const brelvik::TBrelvik before = LongDouble(form.network());
    Click(view.stepButton());
    const brelvik::TBrelvik& after = LongDouble(form.network());
    EXPECT_EQ("The whole step", Label("Stage"));
    EXPECT_FALSE(back.isEnabled());
    // Forward by key, button and a presenter's Page Down, to the last stage and no further; back again.
    const struct {
        std::function<void()> move;
        Stage stage;
        const char* label;
        const char* formula;
    } moves[] = {
        {[&] { QTest::keyClick(&view, Qt::Key_Right); }, Stage::Forward, "Stage 1 of 4: forward pass",
         "y = sigmoid(sum \u2212 threshold)"},
        {[&] { Click(next); }, Stage::OutputErrors, "Stage 2 of 4: output error terms",
         "\u03b4 = (t \u2212 o) \u00d7 o \u00d7 (1 \u2212 o)"},
        {[&] { QTest::keyClick(&view, Qt::Key_PageDown); }, Stage::HiddenErrors, "Stage 3 of 4: hidden error terms",
         "with the weights before the step"},
        {[&] { Click(next); }, Stage::Changes, "Stage 4 of 4: weight and threshold changes",
         "\u0394w = \u03b7 \u00d7 \u03b4 \u00d7 a"},
        {[&] { QTest::keyClick(&view, Qt::Key_Right); }, Stage::Changes, "Stage 4 of 4: weight and threshold changes",
         "Blue a rise"},
        {[&] { QTest::keyClick(&view, Qt::Key_PageUp); }, Stage::HiddenErrors, "Stage 3 of 4: hidden error terms",
         "\u03a3 over the outputs of \u03b4 \u00d7 weight"},
        {[&] { Click(back); }, Stage::OutputErrors, "Stage 2 of 4: output error terms", "the target"},
    };
    for (const auto& move : moves) {
        move.move();
        EXPECT_EQ(move.stage, network.stage()) << move.label;
        EXPECT_EQ(QString::fromUtf8(move.label), Label("Stage"));
        EXPECT_TRUE(Label("StepPanel").contains(QString::fromUtf8(move.formula))) << Label("StepPanel").toStdString();
        EXPECT_EQ(move.stage != Stage::Changes, next.isEnabled()) << move.label;
    }

    // A hidden unit: its numbers, the textbook's error term beside the class's, its 10 + 11
    // connections before -> after with their changes, and the pattern's error before the step.
    QTest::mouseClick(&network, Qt::LeftButton, {}, network.UnitCentre(TNetworkView::Layer::Hidden, 1).toPoint());
    const QString panel = Label("StepPanel");
    EXPECT_TRUE(panel.contains(QStringLiteral("\nHidden 2 in the whole step: weighted sum of inputs ")))
        << panel.toStdString();
    EXPECT_TRUE(panel.contains(
        QStringLiteral(" = ") +
        brelvik::app::Written(LongDoubleStep(network.step()).TextbookHiddenDelta(1), brelvik::app::Digits::Rounded) +
        QStringLiteral("; the class's error term ")));
    // Its 10 + 11 connections and its threshold.
    EXPECT_EQ(22, panel.count(QStringLiteral(" (change ")));
    // A weight before -> after, each to the digits its change needs.
    const QString prefix = QStringLiteral("\nInput 1 \u2192 Hidden 2: ");
    ASSERT_TRUE(panel.contains(prefix)) << panel.toStdString();
    const std::string line =
        panel.section(prefix, 1).section(u'\n', 0, 0).replace(u'\u2212', u'-').replace(u'\u2192', u'>').toStdString();
    char* end = nullptr;
    const double shownBefore = std::strtod(line.c_str(), &end);
    const double shownAfter = std::strtod(std::strchr(end, '>') + 1, nullptr);
    const double change = after.InputHiddenWeights()[1] - before.InputHiddenWeights()[1];
    EXPECT_NEAR(before.InputHiddenWeights()[1], shownBefore, std::fabs(shownBefore) * 5e-3) << line;
    EXPECT_NEAR(after.InputHiddenWeights()[1], shownAfter, std::fabs(shownAfter) * 5e-3) << line;
    EXPECT_NEAR(change, shownAfter - shownBefore, std::fabs(change) * 0.01) << line;
    brelvik::TBrelvik again = before;
    const double error = again.Train(after.Inputs(), after.Targets());
    EXPECT_TRUE(panel.contains(QStringLiteral("The pattern's error before the step: sum of (o \u2212 t)\u00b2 = ") +
                               brelvik::app::Written(error, brelvik::app::Digits::Rounded)))
        << panel.toStdString();
}

// The textbook's hidden error term of unit j for the step from `before` to `after`, worked from their arrays:
// δ = (t − o) × o × (1 − o) at each output, summed over the weights before the step, times h × (1 − h).
double TextbookHiddenDelta(const brelvik::TBrelvik& before, const brelvik::TBrelvik& after, std::size_t j)
{
    using T = long double;
    const std::size_t outputs = after.Outputs().size();
    double sum = 0.0;
    for (std::size_t k = 0; k < outputs; ++k) {
        const T o = T(after.Outputs()[k]);
        const double delta = double((T(after.Targets()[k]) - o) * o * (T(1.0) - o));
        sum = double(T(before.HiddenOutputWeights()[j * outputs + k]) * T(delta) + T(sum));
    }
    const T h = T(after.Hidden()[j]);
    return double(T(sum) * h * (T(1.0) - h));
}

// Three significant digits as printf writes them, with the minus sign U+2212.
QString ThreeDigits(double value)
{
    return QString::asprintf("%.3g", value).replace(u'-', u'\u2212');
}

TEST_F(InsideViewTest, AtAKnownStepEachStageOpensWithItsFormulaAndTheTextbooksNumbersFromTheTop)
{
    TInsideView& view = OpenByShortcut();
    TNetworkView& network = view.network();
    auto& scroll = *view.findChild<QScrollArea*>(QStringLiteral("StepPanelArea"))->verticalScrollBar();
    const brelvik::TBrelvik before = LongDouble(form.network());
    Click(view.stepButton());
    ASSERT_EQ(1, form.stepsDone());
    const brelvik::TBrelvik& after = LongDouble(form.network());
    QTest::mouseClick(&network, Qt::LeftButton, {}, network.UnitCentre(TNetworkView::Layer::Hidden, 2).toPoint());
    const auto lines = [&] { return Label("StepPanel").split(u'\n'); };
    QApplication::processEvents();
    const double textbook = TextbookHiddenDelta(before, after, 2);
    const double own = after.HiddenDeltas()[2];
    // At step 1 the class's error term of hidden unit 3 has the other sign and another size.
    ASSERT_LT(textbook * own, 0.0);
    ASSERT_NE(-textbook, own);
    const double share = (std::fabs(own) - std::fabs(textbook)) / std::fabs(textbook);
    const QString difference =
        QStringLiteral("here Hidden 3's error term is %1 % %2 than the textbook's in size (by %3)")
            .arg(ThreeDigits(std::fabs(share) * 100.0),
                 share > 0.0 ? QStringLiteral("larger") : QStringLiteral("smaller"),
                 ThreeDigits(std::fabs(std::fabs(own) - std::fabs(textbook))));
    for (int stage = 1; stage <= 4; ++stage) {
        // Read to its end, then the next stage: it starts at its top.
        scroll.setValue(scroll.maximum());
        ASSERT_GT(scroll.value(), 0) << stage;
        QTest::keyClick(&view, Qt::Key_Right);
        EXPECT_EQ(0, scroll.value()) << stage;
        QApplication::processEvents();
        const QStringList panel = lines();
        EXPECT_EQ(QString::fromStdString(brelvik::lesson::StageFormula(brelvik::lesson::Stage(stage))), panel[0]);
        // The stage's numbers of the unit next, its detail of the whole step after them.
        EXPECT_TRUE(panel[1].startsWith(QStringLiteral("Hidden 3"))) << panel[1].toStdString();
        EXPECT_GT(panel.indexOf(QRegularExpression(QStringLiteral("^Hidden 3 in the whole step: .*"))), 1);
        // Both differences named once, from the error terms' stage on.
        EXPECT_EQ(stage == 1 ? 0 : 1, panel.filter(QStringLiteral("The textbook and the class differ twice")).size());
        if (stage > 1) {
            EXPECT_TRUE(Label("StepPanel").contains(difference)) << Label("StepPanel").toStdString();
        }
    }
    // The changes' stage: the threshold before -> after to the digits of its change, and the change.
    const QString threshold = lines().filter(QStringLiteral("Hidden 3's threshold: the textbook's change")).value(0);
    const QString move = threshold.section(QStringLiteral("; threshold "), 1).replace(u'\u2212', u'-');
    const double shownBefore = move.section(QStringLiteral(" \u2192 "), 0, 0).toDouble();
    const double shownAfter = move.section(QStringLiteral(" \u2192 "), 1).section(u' ', 0, 0).toDouble();
    const double change = after.HiddenThresholds()[2] - before.HiddenThresholds()[2];
    EXPECT_NEAR(change, shownAfter - shownBefore, std::fabs(change) * 0.01) << threshold.toStdString();
    EXPECT_TRUE(move.endsWith(QStringLiteral("(change %1).").arg(QString::asprintf("%.3g", change))))
        << threshold.toStdString();
    // The textbook's threshold change, −η × δ, beside the class's.
    EXPECT_TRUE(threshold.contains(QStringLiteral(" = ") + ThreeDigits(-0.2 * textbook) + QStringLiteral(" (its bias")))
        << threshold.toStdString();

    // Stage 3 again: the textbook's δ, of its own sign, first, the class's after it.
    QTest::keyClick(&view, Qt::Key_Left);
    const QStringList stage3 = lines();
    EXPECT_TRUE(stage3[1].startsWith(QStringLiteral("Hidden 3: the textbook's \u03b4 = ")));
    EXPECT_TRUE(stage3[1].endsWith(QStringLiteral(" = ") + ThreeDigits(textbook) + u'.')) << stage3[1].toStdString();
    EXPECT_TRUE(stage3[3].startsWith(QStringLiteral("The class's error term: ")));
    EXPECT_TRUE(stage3[3].endsWith(QStringLiteral(" = ") + ThreeDigits(own) + u'.')) << stage3[3].toStdString();

    // A taller view gives the panel room too, not the diagram alone.
    const int panelHeight = scroll.parentWidget()->height();
    const int diagramHeight = network.height();
    view.resize(view.width(), view.height() + 300);
    QApplication::processEvents();
    EXPECT_GE(scroll.parentWidget()->height(), panelHeight + 150);
    EXPECT_GT(network.height(), diagramHeight);
}

// The panel follows a slow run's steps at the stage the reader chose, where the reader left it, and keeps the
// last step once the run stops.
TEST_F(InsideViewTest, ASlowRunsPanelFollowsEveryStepAtTheOpenStage)
{
    TInsideView& view = OpenByShortcut();
    TNetworkView& network = view.network();
    auto& scroll = *view.findChild<QScrollArea*>(QStringLiteral("StepPanelArea"))->verticalScrollBar();
    view.speed().setCurrentIndex(view.speed().findData(10));
    Click(view.stepButton());
    for (int n = 0; n < 3; ++n) {
        QTest::keyClick(&view, Qt::Key_Right);
    }
    QTest::mouseClick(&network, Qt::LeftButton, {}, network.UnitCentre(TNetworkView::Layer::Hidden, 2).toPoint());
    // The numbers of the step the panel shows, worked from the window's run.
    const auto expectCurrentStep = [&](bool running) {
        const std::int64_t steps = form.stepsDone();
        ASSERT_TRUE(network.step().has_value());
        ExpectSameNetwork(LongDouble(form.network()), LongDoubleStep(network.step()).after());
        const brelvik::TBrelvik before = TrainedFromStart(steps - 1);
        ExpectSameNetwork(before, LongDoubleStep(network.step()).before());
        EXPECT_EQ(TNetworkView::Stage::HiddenErrors, network.stage());
        const QStringList panel = Label("StepPanel").split(u'\n');
        EXPECT_EQ(QString::fromStdString(brelvik::lesson::StageFormula(brelvik::lesson::Stage::HiddenErrors)),
                  panel[0]);
        const QString following =
            QStringLiteral("During a run the panel follows every step, at this stage: this is step %1.").arg(steps);
        EXPECT_EQ(running, panel[1].startsWith(following)) << panel[1].toStdString();
        EXPECT_TRUE(Label("StepPanel").contains(QStringLiteral("Hidden 3: the textbook's \u03b4 = ")));
        EXPECT_TRUE(Label("StepPanel")
                        .contains(QStringLiteral(" = ") +
                                  ThreeDigits(TextbookHiddenDelta(before, LongDouble(form.network()), 2)) +
                                  QStringLiteral(".\n")));
    };
    // Looked at every 150 ms, a run's step apart at 10 steps a second, until two steps of the run were seen.
    std::vector<std::int64_t> seen;
    int place = -1;
    std::function<void()> look = [&] {
        expectCurrentStep(true);
        // Where the reader scrolled to stays from step to step.
        if (place >= 0) {
            EXPECT_EQ(place, scroll.value());
        }
        place = scroll.maximum() / 2;
        scroll.setValue(place);
        if (seen.empty() || seen.back() != form.stepsDone()) {
            seen.push_back(form.stepsDone());
        }
        if (seen.size() == 2 || HasFailure()) {
            Click(TrainingButton());
        } else {
            QTimer::singleShot(150, qApp, look);
        }
    };
    QTimer::singleShot(150, qApp, look);
    Click(TrainingButton());
    ASSERT_EQ(2u, seen.size());
    EXPECT_LT(1, seen.front());
    expectCurrentStep(false);
    EXPECT_EQ(seen.back(), form.stepsDone());
}

TEST_F(InsideViewTest, ASlowRunTakesAStepAtATimeAndStopsAtOnce)
{
    TInsideView& view = OpenByShortcut();
    view.speed().setCurrentIndex(view.speed().findData(10));
    ASSERT_EQ(10, form.stepsPerSecond());

    // A stop asked for at the first message pass, which follows the first step, ends the run there.
    AtNextMessagePass([&] { Click(TrainingButton()); });
    Click(TrainingButton());
    EXPECT_EQ(1, form.stepsDone());

    // Half a second at ten steps a second: about five steps (never more than six), each a run's step,
    // and the view kept up.
    QElapsedTimer clock;
    clock.start();
    std::function<void()> pass = [&] {
        if (clock.elapsed() >= 500) {
            Click(TrainingButton());
        } else {
            AtNextMessagePass(pass);
        }
    };
    AtNextMessagePass(pass);
    Click(TrainingButton());
    const std::int64_t steps = form.stepsDone();
    EXPECT_GE(steps, 1 + 2);
    EXPECT_LE(steps, 1 + 6);
    ExpectSameNetwork(TrainedFromStart(steps), LongDouble(form.network()));
    EXPECT_EQ(steps, view.curve().points().back().step);
    // Slow enough to read: the diagram shows the last step's numbers, as after a Step.
    ASSERT_TRUE(view.network().step().has_value());
    ExpectSameNetwork(LongDouble(form.network()), LongDoubleStep(view.network().step()).after());
    ExpectSameNetwork(TrainedFromStart(steps - 1), LongDoubleStep(view.network().step()).before());
    EXPECT_TRUE(Label("Diagram").startsWith(QStringLiteral("Step %1 on the input boxes' pattern").arg(steps)))
        << Label("Diagram").toStdString();

    // Full speed again: a stopped run has done whole hundreds of steps.
    view.speed().setCurrentIndex(0);
    EXPECT_EQ(0, form.stepsPerSecond());
    RunFor(0);
    EXPECT_EQ(steps + 100, form.stepsDone());
}

TEST_F(InsideViewTest, TheCommandLinesSettingsStartTheExperimentAndTheViewCopiesItsCommand)
{
    brelvik::app::DemoOptions options;
    options.settings = {0.3, 20, 7};
    options.stepsPerSecond = 10;
    options.insideView = true;
    brelvik::app::ApplyOptions(form, options);
    ASSERT_NE(nullptr, form.insideView());
    TInsideView& view = *form.insideView();
    EXPECT_TRUE(view.isVisible());
    brelvik::RandomSource state(7);
    ExpectSameNetwork(brelvik::TBrelvik(10, 20, 11, 0.3, state), LongDouble(form.network()));
    EXPECT_EQ(10, form.stepsPerSecond());
    // The view's controls show them, and its command starts them again.
    EXPECT_EQ(0.3, view.learningRate().value());
    EXPECT_EQ(20, view.hiddenUnits().value());
    EXPECT_EQ(QStringLiteral("7"), view.randomState().text());
    EXPECT_EQ(10, view.speed().currentData().toInt());
    const QString command =
        QStringLiteral("brelvik-demo --rate 0.3 --hidden 20 --random-state 7 --speed 10 --inside-view");
    EXPECT_EQ(command, view.Command());
    Click(view.copyCommandButton());
    EXPECT_EQ(command, QGuiApplication::clipboard()->text());
    // The settings applied, not those typed and not yet applied, which the view marks; the speed as set.
    EXPECT_EQ(QString(), view.pending().text());
    view.hiddenUnits().setValue(64);
    view.speed().setCurrentIndex(0);
    EXPECT_EQ(QStringLiteral("brelvik-demo --rate 0.3 --hidden 20 --random-state 7 --speed full --inside-view"),
              view.Command());
    EXPECT_TRUE(view.pending().isVisible());
    EXPECT_TRUE(view.pending().text().contains(QStringLiteral("Typed, not applied: hidden units 64")))
        << view.pending().text().toStdString();
    Click(view.startOverButton());
    EXPECT_EQ(QString(), view.pending().text());
    EXPECT_EQ(QStringLiteral("brelvik-demo --rate 0.3 --hidden 64 --random-state 7 --speed full --inside-view"),
              view.Command());

    // The start-up settings leave the network of a freshly started program.
    brelvik::RandomSource freshSource;
    TForm1 fresh(freshSource);
    brelvik::app::ApplyOptions(fresh, {});
    ExpectSameNetwork(TrainedFromStart(0), LongDouble(fresh.network()));
    EXPECT_EQ(nullptr, fresh.insideView());
    EXPECT_EQ(0, fresh.stepsPerSecond());
}

TEST_F(InsideViewTest, EachHiddenUnitsPictureIsItsMeanActivationByCountAndFollowsTheLearning)
{
    TInsideView& view = OpenByShortcut();
    // Narrow, the pictures stand on the "Learning curve" tab and are formed only once it is shown.
    EXPECT_FALSE(view.units().isVisible());
    EXPECT_TRUE(view.units().means().empty());
    auto& pages = *view.findChild<QTabWidget*>(QStringLiteral("Pages"));
    pages.setCurrentIndex(1);
    EXPECT_EQ(brelvik::app::TUnitView::MeanActivations(LongDouble(form.network())), view.units().means());
    // 30,000 steps of a run, then the view's refresh.
    for (int step = 0; step < 30000; ++step) {
        form.SetRandomPattern(form.components());
        form.TrainStep();
    }
    view.Refresh();
    // Gathered on the refresh's scoring pass: the same figures as a pass of their own.
    EXPECT_EQ(brelvik::app::TUnitView::MeanActivations(LongDouble(form.network())), view.units().means());
    const auto& means = view.units().means();
    ASSERT_EQ(10u, means.size());
    // Counts 0 and 10 have one pattern each: no box ticked, every box ticked.
    brelvik::TBrelvik copy = LongDouble(form.network());
    for (const double input : {0.0, 1.0}) {
        for (std::int16_t i = 0; i < 10; ++i) {
            copy.SetInput(i, input);
        }
        copy.Propagate();
        for (std::size_t j = 0; j < 10; ++j) {
            EXPECT_EQ(copy.Hidden()[j], means[j][input == 1.0 ? 10 : 0]) << j;
        }
    }
    // Count 1: the ten patterns of one box, averaged.
    for (std::size_t j = 0; j < 10; ++j) {
        double sum = 0.0;
        for (std::int16_t ticked = 0; ticked < 10; ++ticked) {
            for (std::int16_t i = 0; i < 10; ++i) {
                copy.SetInput(i, i == ticked ? 1.0 : 0.0);
            }
            copy.Propagate();
            sum += copy.Hidden()[j];
        }
        EXPECT_NEAR(sum / 10.0, means[j][1], 1e-15) << j;
    }
    // Trained, the units no longer answer every count alike.
    double spread = 0.0;
    for (const auto& unit : means) {
        spread = std::max(spread, std::fabs(unit[10] - unit[0]));
    }
    EXPECT_GT(spread, 0.5);
    // Start over: the pictures of the new network.
    Click(view.startOverButton());
    EXPECT_EQ(brelvik::app::TUnitView::MeanActivations(LongDouble(form.network())), view.units().means());
    EXPECT_EQ(brelvik::app::TUnitView::MeanActivations(TrainedFromStart(0)), view.units().means());
}

TEST_F(InsideViewTest, StartOverMakesTheNetworkOfTheExperimentsSettings)
{
    TInsideView& view = OpenByShortcut();
    view.learningRate().setValue(0.5);
    view.hiddenUnits().setValue(3);
    view.randomState().setText(QStringLiteral("4294967295"));
    Click(view.startOverButton());
    brelvik::RandomSource state(4294967295u);
    ExpectSameNetwork(brelvik::TBrelvik(10, 3, 11, 0.5, state), LongDouble(form.network()));

    // A step on it: the diagram and the figures follow its size.
    Click(view.stepButton());
    TNetworkView& network = view.network();
    using Layer = TNetworkView::Layer;
    EXPECT_TRUE(HoverText(network, network.UnitCentre(Layer::Hidden, 2)).startsWith(QStringLiteral("Hidden 3: ")));
    EXPECT_EQ(QString::fromStdString(
                  brelvik::counting::ReportLine(1, brelvik::counting::ScoreNetwork(LongDouble(form.network())))),
              Label("Figures"));

    // A state beyond 32 bits is refused with a message, and nothing changes.
    const brelvik::TBrelvik before = LongDouble(form.network());
    view.randomState().setText(QStringLiteral("4294967296"));
    window_test::ShownError seen;
    window_test::CloseErrorDisplayWhenShown(seen);
    Click(view.startOverButton());
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ("The random state is a whole number from 0 to 4294967295.", seen.text);
    ExpectSameNetwork(before, LongDouble(form.network()));
    // Typed, eleven digits stay eleven (not cut to ten, a state of its own) and are refused the same way.
    view.randomState().clear();
    QTest::keyClicks(&view.randomState(), QStringLiteral("99999999999"));
    EXPECT_EQ(QStringLiteral("99999999999"), view.randomState().text());
    window_test::ShownError typed;
    window_test::CloseErrorDisplayWhenShown(typed);
    Click(view.startOverButton());
    EXPECT_EQ("The random state is a whole number from 0 to 4294967295.", typed.text);
    ExpectSameNetwork(before, LongDouble(form.network()));

    // The defaults again: a freshly started program's network.
    view.learningRate().setValue(0.2);
    view.hiddenUnits().setValue(10);
    view.randomState().setText(QStringLiteral("0"));
    Click(view.startOverButton());
    ExpectSameNetwork(TrainedFromStart(0), LongDouble(form.network()));
    EXPECT_EQ(0, form.stepsDone());
}

TEST_F(InsideViewTest, DiagramShowsARecallOnACopyAndSaysOfWhichPatternAndStep)
{
    TInsideView& view = OpenByShortcut();
    TNetworkView& network = view.network();
    // At start-up the window's network has computed no activation; the diagram's are a recall on a copy.
    brelvik::TBrelvik copy = LongDouble(form.network());
    copy.Propagate();
    ExpectSameNetwork(TrainedFromStart(0), LongDouble(form.network()));
    const auto activation = [&](TNetworkView::Layer layer, int index) {
        const std::string text = HoverText(network, network.UnitCentre(layer, index)).toStdString();
        return std::strtod(text.c_str() + text.find("activation ") + 11, nullptr);
    };
    for (int j = 0; j < 10; ++j) {
        EXPECT_EQ(copy.Hidden()[std::size_t(j)], activation(TNetworkView::Layer::Hidden, j)) << j;
    }
    for (int k = 0; k < 11; ++k) {
        EXPECT_EQ(copy.Outputs()[std::size_t(k)], activation(TNetworkView::Layer::Output, k)) << k;
    }
    EXPECT_GT(copy.Hidden()[0], 0.6);
    // All boxes clear: neither an answer (the untrained outputs would be grey) nor a target.
    EXPECT_EQ(
        "The network after step 0, on the pattern no input box ticked (count 0). The output boxes show "
        "nothing yet.",
        Label("Diagram"));

    // After a run: the pattern on the boxes, which the last step trained on.
    RunFor(0);
    QStringList ticked;
    for (int n = 1; n <= 10; ++n) {
        if (Box(n).checkState() == Qt::Checked) {
            ticked << QString::number(n);
        }
    }
    EXPECT_TRUE(Label("Diagram").startsWith(
        QStringLiteral("The network after step %1, on the pattern input boxes %2 ticked (count %3). The output boxes "
                       "show the target of the last step, not the network's answer (output %3 now reads ")
            .arg(form.stepsDone())
            .arg(ticked.join(QStringLiteral(", ")))
            .arg(ticked.size())))
        << Label("Diagram").toStdString();

    // A question of the user's: the boxes show the answer.
    Click(Box(1));
    EXPECT_TRUE(Label("Diagram").endsWith(QStringLiteral("The output boxes show the network's answer.")))
        << Label("Diagram").toStdString();
}

TEST_F(InsideViewTest, TheWindowsTipNamesTheShortcutOverEveryBoxAndButton)
{
    for (QWidget* widget : {static_cast<QWidget*>(&form), static_cast<QWidget*>(&Box(1)),
                            static_cast<QWidget*>(&Box(15)), static_cast<QWidget*>(&TrainingButton())}) {
        EXPECT_TRUE(HoverText(*widget, QPointF(3, 3)).contains(QStringLiteral("Ctrl+I")))
            << widget->objectName().toStdString();
    }
    EXPECT_EQ(QSize(316, 336), form.size());
}

TEST_F(InsideViewTest, ClosingTheWindowWithTheViewOpenEndsTheProgram)
{
    ASSERT_TRUE(OpenByShortcut().isVisible());
    QApplication::setQuitOnLastWindowClosed(true);
    // Ends the loop with another status should it outlive the window.
    QTimer::singleShot(10'000, qApp, [] { QCoreApplication::exit(3); });
    AtNextMessagePass([&] { form.close(); });
    const int status = QApplication::exec();
    QApplication::setQuitOnLastWindowClosed(false);
    EXPECT_EQ(0, status);
    EXPECT_FALSE(form.isVisible());
}

// The trainer's report lines from step 0 to `steps`, a line every `every` steps, as the curve's points read them.
std::vector<brelvik::counting::CurvePoint> TrainersPoints([[maybe_unused]] std::int64_t steps,
                                                          [[maybe_unused]] std::int64_t every)
{
    std::vector<brelvik::counting::CurvePoint> points;
#ifdef BRELVIK_TRAINER
    const std::string command =
        std::string("'") + BRELVIK_TRAINER + "' --steps " + std::to_string(steps) + " --every " + std::to_string(every);
    FILE* trainer = popen(command.c_str(), "r");
    EXPECT_NE(nullptr, trainer);
    std::array<char, 256> line{};
    while (trainer != nullptr && std::fgets(line.data(), int(line.size()), trainer) != nullptr) {
        long long step = 0;
        int shown = 0;
        int largest = 0;
        double mse = 0.0;
        if (std::sscanf(line.data(), "step %lld shown %d/1024 largest %d/1024 mse %lf", &step, &shown, &largest,
                        &mse) == 4) {
            points.push_back({step, shown, largest, mse});
        }
    }
    if (trainer != nullptr) {
        EXPECT_EQ(0, pclose(trainer));
    }
#endif
    return points;
}

TEST_F(InsideViewTest, WhileReplayingTheCurveDrawsNoLineAcrossTheStepsItLacks)
{
    // Seen at step 0, then closed for a run of some hundred thousand steps.
    TInsideView& view = OpenByShortcut();
    view.close();
    RunFor(1500);
    const std::int64_t opened = form.stepsDone();
    form.ShowInsideView();
    ASSERT_EQ(0, view.curve().points().front().step);
    ASSERT_EQ(opened, view.curve().points().back().step);
    // Until its replay has come back, no line from step 0 to the opening's step, which would
    // look like learning at an even pace.
    if (view.curve().replay().busy() && view.curve().points().size() == 2) {
        EXPECT_FALSE(view.curve().Joins(0, opened));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.curve().replay().busy(); }, 60'000));
    QTest::qWait(50);
    const auto& points = view.curve().points();
    ASSERT_GT(points.size(), 2u);
    for (std::size_t n = 0; n + 1 < points.size(); ++n) {
        EXPECT_TRUE(view.curve().Joins(points[n].step, points[n + 1].step)) << points[n].step;
    }
}

TEST_F(InsideViewTest, OpenedLateTheCurveHasTheTrainersPointsOfTheStepsItMissed)
{
    // A run and three Steps with the view closed.
    RunFor(300);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (int step = 0; step < 3; ++step) {
        QTest::keyClick(&form, Qt::Key_F10);
    }
    const std::int64_t opened = form.stepsDone();
    ASSERT_GE(opened, 1000);
    TInsideView& view = OpenByShortcut();
    // The window timed the run, which the view did not see.
    ASSERT_TRUE(form.lastRun().has_value());
    EXPECT_EQ(opened - 3, form.lastRun()->steps);
    EXPECT_TRUE(Label("Rate").endsWith(QStringLiteral(" steps/s in the last run"))) << Label("Rate").toStdString();
    EXPECT_NE(QStringLiteral("0 steps/s in the last run"), Label("Rate"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.curve().replay().busy(); }, 60'000));
    const auto& points = view.curve().points();
    EXPECT_EQ("", view.curve().note().toStdString());

    // Step 0, every multiple of the spacing below the opening's step, and the opening's point.
    const std::int64_t every = brelvik::app::ReplaySpacing(opened);
    ASSERT_EQ(std::size_t((opened - 1) / every + 2), points.size());
    brelvik::counting::TrainingRun<long double> run;
    for (std::size_t n = 0; n < points.size(); ++n) {
        const std::int64_t step = n + 1 < points.size() ? std::int64_t(n) * every : opened;
        ASSERT_EQ(step, points[n].step) << n;
        while (run.StepsDone() < step) {
            run.Step();
        }
        const brelvik::counting::Score score = brelvik::counting::ScoreNetwork(run.Network());
        EXPECT_EQ(score.shown, points[n].shown) << step;
        EXPECT_EQ(score.largest, points[n].largest) << step;
        EXPECT_EQ(score.mse, points[n].mse) << step;
    }
    // The trainer as a program, with its line every `every` steps: the same figures.
    const std::vector<brelvik::counting::CurvePoint> trainers = TrainersPoints(opened, every);
#ifdef BRELVIK_TRAINER
    EXPECT_EQ(points.size() - 1, trainers.size());
#endif
    for (const brelvik::counting::CurvePoint& line : trainers) {
        const auto point = std::ranges::find(points, line.step, &brelvik::counting::CurvePoint::step);
        ASSERT_NE(points.end(), point) << line.step;
        EXPECT_EQ(line.shown, point->shown) << line.step;
        EXPECT_EQ(line.largest, point->largest) << line.step;
        EXPECT_EQ(QString::number(line.mse, 'f', 10), QString::number(point->mse, 'f', 10)) << line.step;
    }

    // Closed again for a few Steps: on opening, the points after the last one come back too.
    const std::size_t before = points.size();
    view.close();
    const std::int64_t every2 = brelvik::app::ReplaySpacing(opened + 30);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (int step = 0; step < 30; ++step) {
        QTest::keyClick(&form, Qt::Key_F10);
    }
    OpenByShortcut();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.curve().replay().busy(); }, 60'000));
    const std::int64_t between = (opened + 29) / every2 - opened / every2;
    EXPECT_EQ(before + std::size_t(between) + 1, points.size());
    EXPECT_EQ(opened + 30, points.back().step);
    for (std::size_t n = 1; n < points.size(); ++n) {
        EXPECT_LT(points[n - 1].step, points[n].step);
    }
}

TEST_F(InsideViewTest, AReplayIsDroppedByStartOverAndRefusedForAnotherRun)
{
    // Long enough for Start over to come while the replay is going on.
    RunFor(300);
    TInsideView& view = OpenByShortcut();
    Click(view.startOverButton());
    EXPECT_FALSE(view.curve().replay().busy());
    QTest::qWait(300);
    ASSERT_EQ(1u, view.curve().points().size());
    EXPECT_EQ(0, view.curve().points().front().step);
    EXPECT_EQ("", view.curve().note().toStdString());

    // A window whose patterns do not come from a fresh source: its run is not the one replayed.
    brelvik::RandomSource drawnFrom;
    drawnFrom.Next();
    TForm1 other(drawnFrom);
    other.show();
    AtNextMessagePass([&] { Click(*other.findChild<QPushButton*>("ButtonTraining")); });
    Click(*other.findChild<QPushButton*>("ButtonTraining"));
    other.ShowInsideView();
    const brelvik::app::TCurveView& curve = other.insideView()->curve();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !curve.replay().busy(); }, 60'000));
    ASSERT_EQ(1u, curve.points().size());
    EXPECT_EQ(100, curve.points().front().step);
    EXPECT_EQ("Steps 0 to 100 are not drawn: this network's run cannot be replayed.", curve.note().toStdString());
    EXPECT_TRUE(curve.accessibleDescription().endsWith(curve.note()));
    other.insideView()->close();
}

TEST_F(InsideViewTest, OpenedLateAfterStartOverWithOtherSettingsTheCurveReplaysThatRun)
{
    TInsideView& view = OpenByShortcut();
    view.learningRate().setValue(0.5);
    view.hiddenUnits().setValue(3);
    view.randomState().setText(QStringLiteral("7"));
    Click(view.startOverButton());
    view.close();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (int step = 0; step < 40; ++step) {
        QTest::keyClick(&form, Qt::Key_F10);
    }

    OpenByShortcut();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.curve().replay().busy(); }, 60'000));
    EXPECT_EQ("", view.curve().note().toStdString());
    const auto& points = view.curve().points();
    const std::int64_t every = brelvik::app::ReplaySpacing(40);
    ASSERT_EQ(std::size_t(39 / every + 2), points.size());
    brelvik::counting::TrainingRun<long double> run({0.5, 3, 7});
    for (std::size_t n = 0; n < points.size(); ++n) {
        const std::int64_t step = n + 1 < points.size() ? std::int64_t(n) * every : 40;
        ASSERT_EQ(step, points[n].step) << n;
        while (run.StepsDone() < step) {
            run.Step();
        }
        const brelvik::counting::Score score = brelvik::counting::ScoreNetwork(run.Network());
        EXPECT_EQ(score.shown, points[n].shown) << step;
        EXPECT_EQ(score.mse, points[n].mse) << step;
    }
    ExpectSameNetwork(run.Network(), LongDouble(form.network()));
}

TEST_F(InsideViewTest, TheCurvesAxesAtStepZeroAndLateInTraining)
{
    TInsideView& view = OpenByShortcut();
    // At step 0 the step axis runs over whole steps; the error's axis spans the powers of ten around it.
    ASSERT_EQ(1u, view.curve().points().size());
    EXPECT_EQ(10.0, view.curve().StepSpan());
    const double first = view.curve().points().front().mse;
    EXPECT_EQ(std::pair(int(std::floor(std::log10(first))), int(std::ceil(std::log10(first)))),
              view.curve().ErrorDecades());

    // Late: the error, under a fiftieth of the first, stays a tenth of the axis above its foot, where an axis
    // from 0 would leave it within a hundredth.
    brelvik::counting::TrainingRun<long double> run;
    while (run.StepsDone() < 150'000) {
        run.Step();
    }
    const brelvik::counting::Score late = brelvik::counting::ScoreNetwork(run.Network());
    ASSERT_LT(late.mse, first / 50.0);
    auto& curve = const_cast<brelvik::app::TCurveView&>(view.curve());
    curve.AddPoint({150'000, late.shown, late.largest, late.mse});
    EXPECT_EQ(150'000.0, curve.StepSpan());
    const auto [low, high] = curve.ErrorDecades();
    EXPECT_EQ(int(std::floor(std::log10(late.mse))), low);
    EXPECT_EQ(int(std::ceil(std::log10(first))), high);
    EXPECT_GE((std::log10(late.mse) - low) / (high - low), 0.1);
    EXPECT_LT(late.mse / brelvik::plotting::NiceCeiling(first), 0.01);
}

TEST_F(InsideViewTest, CaptionsSayWhatIsSeenAndHoverGivesTheFigures)
{
    TInsideView& view = OpenByShortcut();
    // Wide: the curve and the counts beside the network.
    view.resize(720, 560);
    RunFor(0);
    for (const char* words : {"shown correctly", "largest correct", "above 0.9", "below 0.1"}) {
        EXPECT_TRUE(Label("CurveCaption").contains(QLatin1StringView(words))) << words;
    }
    // The unlearnt counts' patterns, as the bars count them.
    const auto& scores = view.counts().scores();
    const int unlearnt = scores[0].patterns + scores[1].patterns + scores[9].patterns + scores[10].patterns;
    EXPECT_TRUE(
        Label("CountCaption")
            .startsWith(
                QStringLiteral("Counts 0, 1, 9 and 10 stay unlearnt: only %1 of the 1,024 patterns").arg(unlearnt)))
        << Label("CountCaption").toStdString();

    // Over the curve's last point, its figures; away from the plot, nothing.
    auto& curve = const_cast<brelvik::app::TCurveView&>(view.curve());
    const brelvik::counting::CurvePoint& last = curve.points().back();
    const QRect plot = curve.rect().adjusted(48, 24, -56, -34);
    EXPECT_EQ(QStringLiteral("At step %1: shown correctly %2 of 1024, largest output correct %3 of 1024, mean "
                             "squared error %4.")
                  .arg(last.step)
                  .arg(last.shown)
                  .arg(last.largest)
                  .arg(QString::number(last.mse, 'f', 10)),
              HoverText(curve, QPointF(plot.right(), plot.center().y())));
    EXPECT_TRUE(HoverText(curve, QPointF(plot.right(), 2)).isEmpty());

    // Over a count's column, its figures.
    auto& counts = const_cast<brelvik::app::TCountView&>(view.counts());
    for (int count : {0, 3, 10}) {
        const brelvik::counting::CountScore& score = scores[std::size_t(count)];
        const QPointF column((count + 0.5) * counts.width() / 11.0, counts.height() / 2.0);
        EXPECT_EQ(QStringLiteral("Count %1: %2 %5, %3 shown correctly, %4 with the largest output correct")
                      .arg(count)
                      .arg(score.patterns)
                      .arg(score.shown)
                      .arg(score.largest)
                      .arg(score.patterns == 1 ? "pattern" : "patterns"),
                  HoverText(counts, column));
    }
}

}  // namespace
