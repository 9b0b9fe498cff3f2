// The inside view's course beside the window: placed beside it when it
// first opens, its fonts grown and its pages arranged with its size, and its
// figures, curve and diagram refreshed as the window's signals tell it of
// runs, recalls, steps and Start over. The widgets are made in
// inside_view_layout.cpp, the guided step's panel is worded in
// inside_view_step.cpp.

#include "inside_view.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <QtGui/QScreen>
#include <QtGui/QShowEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QTabWidget>

#include "boxes.h"
#include "command_line.h"
#include "count_view.h"
#include "curve_view.h"
#include "experiment_ranges.h"
#include "network_view.h"
#include "placement.h"
#include "scoring.h"
#include "unit_view.h"

namespace brelvik::app {
namespace {

// "1 step/s", "2 steps/s".
QString StepsPerSecond(double rate)
{
    const long long rounded = std::llround(rate);
    return rounded == 1 ? QStringLiteral("1 step/s") : QStringLiteral("%1 steps/s").arg(rounded);
}

}  // namespace

void TInsideView::Open()
{
    if (!placed_) {
        // Beside the window, covering none of it: in the room there, with the
        // window moved left where the screen has too little (the view's own
        // frame taken to be as thick as the window's).
        const QRect frame = window_.widget().frameGeometry();
        const QRect client = window_.widget().geometry();
        const QSize decoration(frame.width() - client.width(), frame.height() - client.height());
        const QRect area = window_.widget().screen()->availableGeometry();
        const ViewPlacement placement = PlaceViewBeside(frame, minimumSize() + decoration, size() + decoration, area);
        if (placement.window != frame.topLeft()) {
            window_.widget().move(placement.window);
        }
        resize(placement.view.size() - decoration);
        move(placement.view.topLeft());
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
}

void TInsideView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool narrow = width() < kWideFrom;
    if (narrow != narrow_) {
        Arrange(narrow);
    }
    // Fonts grow with the view, from the size it opens at, in half points.
    const double grown =
        std::clamp(std::min(double(width()) / kWanted.width(), double(height()) / kWanted.height()), 1.0, 1.75);
    const double points = std::round(QApplication::font(this).pointSizeF() * grown * 2.0) / 2.0;
    if (points > 0.0 && points != font().pointSizeF()) {
        QFont grownFont = font();
        grownFont.setPointSizeF(points);
        setFont(grownFont);
        FitToFont();
    } else {
        FitPanel();
    }
}

void TInsideView::Arrange(bool narrow)
{
    narrow_ = narrow;
    if (narrow) {
        tabs_->addTab(inside_, QStringLiteral("Network"));
        tabs_->addTab(learning_, QStringLiteral("Learning curve"));
        panes_->setCurrentWidget(tabs_);
    } else {
        tabs_->clear();
        wideLayout_->addWidget(learning_, 3);
        wideLayout_->addWidget(inside_, 2);
        learning_->show();
        inside_->show();
        panes_->setCurrentWidget(wide_);
        if (units_->isVisible()) {
            units_->SetNetwork(window_.network());
        }
    }
}

void TInsideView::FitToFont()
{
    // Captions keep their height whatever their text, so that the diagram never jumps.
    const int line = fontMetrics().lineSpacing();
    diagramBox_->setFixedHeight(line * 3 + 2);
    FitPanel();
}

void TInsideView::FitPanel()
{
    // A height of its own, whatever its text, so that the diagram never
    // jumps: seven lines, and three fifths of the height the view has over
    // the one it opens at, so that a taller view gives the panel's reader
    // room as well as the diagram.
    const int extra = std::max(0, height() - kWanted.height()) * 3 / 5;
    panelArea_->setFixedHeight(fontMetrics().lineSpacing() * 7 + 2 + extra);
}

void TInsideView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The steps taken while the view was closed join the curve once replayed.
    curve_->CatchUp(window_.stepsDone(), window_.network(), window_.settings());
    Refresh();
}

void TInsideView::Refresh()
{
    const counting::Score score = counting::ScoreNetwork(window_.network());
    const std::int64_t step = window_.stepsDone();
    curve_->AddPoint({step, score.shown, score.largest, score.mse});
    counts_->SetScores(score.perCount);
    // Formed only where seen: not behind the Network tab.
    if (units_->isVisible()) {
        units_->SetScore(score);
    }
    if (!network_->step()) {
        ShowNetwork();
    }
    step_->setText(QStringLiteral("Step %1").arg(step));
    figures_->setText(QString::fromStdString(counting::ReportLine(step, score)));
    // A label with a name of its own gives screen readers that name only: the figures go in its description.
    figures_->setAccessibleDescription(figures_->text());
    ShowRunState();
    sinceRefresh_.start();
}

void TInsideView::RunStarted()
{
    runFirstStep_ = window_.stepsDone();
    runClock_.start();
    ShowRunState();
    // The last Step's numbers no longer describe the network.
    ShowNetwork();
}

void TInsideView::MessagePass()
{
    if (!isVisible() || (sinceRefresh_.isValid() && sinceRefresh_.elapsed() < kRefreshMilliseconds)) {
        return;
    }
    Refresh();
}

void TInsideView::RunStopped()
{
    lastRunRate_ = RunRate();
    // A slow run's last step stays, no longer followed.
    if (network_->step()) {
        ShowPanel(false);
    }
    if (isVisible()) {
        Refresh();
    }
}

double TInsideView::RunRate() const
{
    const double seconds = double(runClock_.nsecsElapsed()) * 1e-9;
    return seconds > 0.0 ? double(window_.stepsDone() - runFirstStep_) / seconds : 0.0;
}

void TInsideView::ShowRunState()
{
    const bool running = !window_.stopped();
    running_->setText(running ? QStringLiteral("Training run going on") : QStringLiteral("No training run"));
    if (running) {
        rate_->setText(StepsPerSecond(RunRate()) + QStringLiteral(" in this run"));
    } else if (lastRunRate_ >= 0.0) {
        rate_->setText(StepsPerSecond(lastRunRate_) + QStringLiteral(" in the last run"));
    } else {
        // Steps taken before the view was made, or by Step alone, were not timed.
        rate_->setText(window_.stepsDone() > 0 ? QStringLiteral("No run timed yet") : QStringLiteral("No run yet"));
    }
    startOver_->setEnabled(!running);
    stepButton_->setEnabled(!running);
}

void TInsideView::ShowRecall()
{
    // During a run the next refresh shows the run's pattern.
    if (window_.stopped()) {
        ShowNetwork();
    }
}

void TInsideView::StepTaken(const TBrelvik& before)
{
    const TBrelvik& after = window_.network();
    network_->SetStep(before, after);
    int count = 0;
    for (std::int16_t k = 0; k < after.NumOutputs(); ++k) {
        count = after.Targets()[std::size_t(k)] == 1.0 ? k : count;
    }
    if (narrow_) {
        tabs_->setCurrentWidget(inside_);
    }
    diagram_->setText(QStringLiteral("Step %1 on the input boxes' pattern (count %2). %3")
                          .arg(window_.stepsDone())
                          .arg(count)
                          .arg(OutputBoxesShow()));
    // A Step is read from the panel's top; during a run the reader keeps the place.
    ShowPanel(window_.stopped());
    if (isVisible()) {
        Refresh();
    }
}

QString TInsideView::OutputBoxesShow() const
{
    // Read from the boxes themselves: the network's answer where they show
    // the recall display of the input boxes, else a step's target (the
    // count's box alone ticked), else nothing yet (all clear after Start over).
    TBrelvik copy = window_.network();
    int count = 0;
    for (std::int16_t i = 0; i < copy.NumInputs(); ++i) {
        copy.SetInput(i, window_.GetInput(i));
        count += window_.GetInput(i) == 1.0 ? 1 : 0;
    }
    copy.Propagate();
    bool answer = true;
    bool target = true;
    for (std::int16_t k = 0; k < copy.NumOutputs(); ++k) {
        const Qt::CheckState state = window_.OutputState(k);
        answer = answer && state == RecallState(copy.Outputs()[std::size_t(k)]);
        target = target && state == (k == count ? Qt::Checked : Qt::Unchecked);
    }
    if (answer) {
        return QStringLiteral("The output boxes show the network's answer.");
    }
    if (target) {
        return QStringLiteral(
                   "The output boxes show the target of the last step, not the network's answer "
                   "(output %1 now reads %2).")
            .arg(count)
            .arg(WrittenActivation(copy.Outputs()[std::size_t(count)], Digits::Rounded));
    }
    return QStringLiteral("The output boxes show nothing yet.");
}

void TInsideView::ShowNetwork()
{
    // The window's own network is left as it is: its activations may never
    // have been computed (none are before the first recall or step).
    TBrelvik copy = window_.network();
    QStringList ticked;
    for (std::int16_t i = 0; i < copy.NumInputs(); ++i) {
        const double input = window_.GetInput(i);
        copy.SetInput(i, input);
        if (input == 1.0) {
            ticked << QString::number(i + 1);
        }
    }
    copy.Propagate();
    network_->SetNetwork(copy);
    const QString pattern = ticked.isEmpty() ? QStringLiteral("no input box ticked")
                                             : QStringLiteral("input boxes %1 ticked").arg(ticked.join(u", "));
    QString text = QStringLiteral("The network after step %1, on the pattern %2 (count %3)")
                       .arg(window_.stepsDone())
                       .arg(pattern)
                       .arg(ticked.size());
    text += window_.stopped() ? QStringLiteral(". ") : QStringLiteral("; during a run it may lag by up to a refresh. ");
    diagram_->setText(text + OutputBoxesShow());
    ShowPanel();
}

counting::RunSettings TInsideView::Settings() const
{
    // Refused beyond 32 bits, never cut to them.
    bool read = false;
    const qulonglong state = randomState_->text().toULongLong(&read);
    if (!read || state > counting::kMostRandomState) {
        throw std::range_error("The random state is a whole number from 0 to " +
                               std::to_string(counting::kMostRandomState));
    }
    return {learningRate_->value(), std::int16_t(hidden_->value()), std::uint32_t(state)};
}

QString TInsideView::Command() const
{
    return CommandFor({Settings(), speed_->currentData().toInt(), true});
}

void TInsideView::StartOver()
{
    window_.StartOver(Settings());
}

void TInsideView::NetworkReplaced()
{
    curve_->Clear();
    lastRunRate_ = -1.0;
    ShowNetwork();
    if (isVisible()) {
        Refresh();
    }
}

}  // namespace brelvik::app
