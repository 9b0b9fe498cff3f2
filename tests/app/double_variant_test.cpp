// The window with --double, on the real window offscreen, by clicks: its
// network is a TBrelvikDouble, so that after N Steps, and after Go to step N,
// the inside view's figures and the network's fingerprint are those of
// `brelvik-trainer --double --steps N` run as a program (the default
// variant's are checked by the other suites); the view names the variant, its
// command carries --double, Start over keeps the variant and the curve's
// replay trains it. The diagram's labels give the textbook's error terms.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>

#include "brelvik/fingerprint.h"
#include "command_line.h"
#include "curve_view.h"
#include "inside_view.h"
#include "network_state.h"
#include "network_view.h"
#include "step_numbers.h"
#include "window_fixture.h"
#include "window_options.h"

namespace {

using brelvik::app::TInsideView;
using brelvik::app::TNetworkView;
using brelvik::test::ExpectSameNetwork;
using window_test::Click;
using window_test::WindowTest;

// The lines `brelvik-trainer` prints with `arguments`, run as a program
// (nothing where the build has no trainer).
std::vector<std::string> TrainersLines([[maybe_unused]] const std::string& arguments)
{
    std::vector<std::string> lines;
#ifdef BRELVIK_TRAINER
    FILE* trainer = popen((std::string("'") + BRELVIK_TRAINER + "' " + arguments).c_str(), "r");
    EXPECT_NE(nullptr, trainer);
    std::array<char, 256> line{};
    while (trainer != nullptr && std::fgets(line.data(), int(line.size()), trainer) != nullptr) {
        lines.push_back(QString::fromLatin1(line.data()).trimmed().toStdString());
    }
    if (trainer != nullptr) {
        EXPECT_EQ(0, pclose(trainer));
    }
#endif
    return lines;
}

class DoubleVariantTest : public WindowTest {
protected:
    ~DoubleVariantTest() override
    {
        if (form.insideView() != nullptr) {
            form.insideView()->close();
        }
    }

    // The window as `brelvik-demo --double --inside-view` with these settings opens it.
    TInsideView& OpenDouble(const brelvik::counting::RunSettings& settings)
    {
        brelvik::app::DemoOptions options;
        options.settings = settings;
        options.doubleIntermediates = true;
        options.insideView = true;
        brelvik::app::ApplyOptions(form, options);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.insideView()));
        return *form.insideView();
    }

    QString Label(const char* name) { return form.insideView()->findChild<QLabel*>(QLatin1StringView(name))->text(); }

    const brelvik::TBrelvikDouble& Network() { return std::get<brelvik::TBrelvikDouble>(form.network()); }

    // The view's figures and the network's fingerprint are the trainer's with `arguments` and --double.
    void ExpectTrainersDoubleRun(const std::string& arguments, std::int64_t steps)
    {
        const std::vector<std::string> lines =
            TrainersLines("--double " + arguments + " --steps " + std::to_string(steps) + " --every " +
                          std::to_string(steps) + " --fingerprint");
#ifdef BRELVIK_TRAINER
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ("variant TBrelvikDouble (double intermediates)", lines.front());
        EXPECT_EQ(lines[1], Label("Figures").toStdString());
        char fingerprint[32];
        std::snprintf(fingerprint, sizeof fingerprint, "fingerprint %016llx",
                      static_cast<unsigned long long>(brelvik::Fingerprint(Network())));
        EXPECT_EQ(lines.back(), fingerprint);
#endif
    }
};

TEST_F(DoubleVariantTest, StepsAreTheTrainersDoubleRunAndTheViewSaysSo)
{
    TInsideView& view = OpenDouble({});
    ASSERT_TRUE(brelvik::app::IsDouble(form.network()));
    EXPECT_EQ(QStringLiteral("Inside TBrelvikDouble"), view.windowTitle());
    constexpr int kSteps = 25;
    for (int step = 0; step < kSteps; ++step) {
        Click(view.stepButton());
    }
    ASSERT_EQ(kSteps, form.stepsDone());
    ExpectTrainersDoubleRun("", kSteps);
    // The same steps of the run of each variant: the double one is the window's, bit for bit, the other not.
    brelvik::counting::TrainingRun<double> run;
    brelvik::counting::TrainingRun<long double> other;
    while (run.StepsDone() < kSteps - 1) {
        run.Step();
        other.Step();
    }
    const std::optional<brelvik::app::TAnyStepNumbers>& shown = view.network().step();
    ASSERT_TRUE(shown.has_value());
    ASSERT_TRUE(std::holds_alternative<brelvik::app::TStepNumbersOf<double>>(*shown));
    ExpectSameNetwork(run.Network(), std::get<brelvik::app::TStepNumbersOf<double>>(*shown).before());
    run.Step();
    other.Step();
    ExpectSameNetwork(run.Network(), Network());
    EXPECT_NE(brelvik::Fingerprint(other.Network()), brelvik::Fingerprint(Network()));
    EXPECT_EQ(QStringLiteral("brelvik-demo --rate 0.2 --hidden 10 --random-state 0 --double --speed full --step 25 "
                             "--inside-view"),
              view.Command());
}

TEST_F(DoubleVariantTest, GoToStepStartsOverInTheVariantAndTheCurveReplaysIt)
{
    TInsideView& view = OpenDouble({0.5, 20, 7});
    QSpinBox& field = view.goToStep();
    field.setFocus();
    field.selectAll();
    QTest::keyClicks(&field, QStringLiteral("3000"));
    Click(view.goToStepButton());
    ASSERT_EQ(3000, form.stepsDone());
    ASSERT_TRUE(brelvik::app::IsDouble(form.network()));
    ExpectTrainersDoubleRun("--rate 0.5 --hidden 20 --random-state 7", 3000);
    EXPECT_EQ(QStringLiteral("brelvik-demo --rate 0.5 --hidden 20 --random-state 7 --double --speed full --step 3000 "
                             "--inside-view"),
              view.Command());
    // The skipped steps' curve joins once its replay, in the window's variant, has found the window's network.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.curve().replay().busy(); }, 60'000));
    QTest::qWait(50);
    EXPECT_EQ("", view.curve().note().toStdString());
    ASSERT_GT(view.curve().points().size(), 2u);
    EXPECT_TRUE(view.curve().Joins(0, 3000));
    // Start over keeps the variant.
    Click(view.startOverButton());
    EXPECT_TRUE(brelvik::app::IsDouble(form.network()));
    EXPECT_EQ(0, form.stepsDone());
}

// The labels beside the units give the textbook's delta, (t - o) * o * (1 - o), the panel's first
// figure, in both variants: the class's error term is its negative at the outputs.
TEST_F(DoubleVariantTest, TheDiagramsLabelsAreTheTextbooksErrorTerms)
{
    for (const bool doubleIntermediates : {false, true}) {
        form.SetDoubleIntermediates(doubleIntermediates);
        form.ShowInsideView();
        TInsideView& view = *form.insideView();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        Click(view.stepButton());
        TNetworkView& network = view.network();
        network.SetStage(TNetworkView::Stage::OutputErrors);
        std::visit(
            [&](const auto& lesson) {
                int whole = 0;
                const std::vector<TNetworkView::ShownLabel> labels = network.StepLabels();
                ASSERT_EQ(std::size_t(brelvik::counting::kOutputs), labels.size());
                for (const TNetworkView::ShownLabel& label : labels) {
                    ASSERT_EQ(TNetworkView::Layer::Output, label.unit.layer);
                    const int k = label.unit.index;
                    const double textbook = lesson.TextbookOutputDelta(k);
                    EXPECT_EQ(textbook, -lesson.after().OutputDeltas()[std::size_t(k)]) << k;
                    const QString number = brelvik::app::Written(textbook, brelvik::app::Digits::Rounded);
                    if (!label.text.contains(QChar(0x2026))) {
                        EXPECT_TRUE(label.text == QStringLiteral("\u03b4 ") + number || label.text == number)
                            << label.text.toStdString() << " for " << number.toStdString();
                        ++whole;
                    }
                }
                EXPECT_GT(whole, 0);
            },
            *network.step());
        network.SetStage(TNetworkView::Stage::HiddenErrors);
        std::visit(
            [&](const auto& lesson) {
                for (const TNetworkView::ShownLabel& label : network.StepLabels()) {
                    const QString number = brelvik::app::Written(lesson.TextbookHiddenDelta(label.unit.index),
                                                                 brelvik::app::Digits::Rounded);
                    if (!label.text.contains(QChar(0x2026))) {
                        EXPECT_TRUE(label.text.endsWith(number)) << label.text.toStdString();
                    }
                }
            },
            *network.step());
        view.close();
    }
}

}  // namespace
