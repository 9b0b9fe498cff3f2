// The inside view's course beside the window: placed beside it when it
// first opens, its fonts grown and its pages arranged with its size, and its
// figures, curve and diagram refreshed as the window's signals tell it of
// runs, recalls, steps and Start over. The widgets are made in
// inside_view_layout.cpp, the guided step's panel is worded in
// inside_view_step.cpp.

#include "inside_view.h"

#include <algorithm>
#include <cmath>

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
#include "count_view.h"
#include "curve_view.h"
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
        Place();
        placed_ = true;
        sinceOpened_.start();
        settle_->start();
    }
    show();
    raise();
    activateWindow();
}

namespace {

// A top-level widget's frame around its client area, as the window manager
// told it (nothing before it has, or where there is none).
QMargins FrameOf(const QWidget& widget)
{
    const QRect frame = widget.frameGeometry();
    const QRect client = widget.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

}  // namespace

void TInsideView::Place()
{
    // Beside the window, covering none of it: in the room there, with the
    // window moved left where the screen has too little.
    QWidget& window = window_.widget();
    const QMargins windowMargins = FrameOf(window);
    const QMargins ownFrame = isVisible() && !FrameOf(*this).isNull() ? FrameOf(*this) : windowMargins;
    const QSize decoration(ownFrame.left() + ownFrame.right(), ownFrame.top() + ownFrame.bottom());
    QRect area = window.screen()->availableGeometry();
    // At a fractional scale the frames' sizes are rounded to whole points: a point's room for it.
    const double scale = window.devicePixelRatioF();
    if (scale != std::floor(scale)) {
        area.adjust(0, 0, -1, -1);
    }
    // The window wholly on the screen, by its frame as the window manager told it.
    const QRect windowFrame = window.frameGeometry();
    const QRect onScreen(PlaceOnScreen(windowFrame.topLeft(), windowFrame.size(), area), windowFrame.size());
    const ViewPlacement placement =
        PlaceViewBeside(onScreen, kLeast + decoration, kMinimum + decoration, kWanted + decoration, area);
    if (placement.window != window.frameGeometry().topLeft()) {
        window.move(placement.window);
    }
    // move() places the frame's corner, resize() the client area.
    resize(placement.view.size() - decoration);
    move(placement.view.topLeft());
    placedFrames_[0] = windowMargins;
    placedFrames_[1] = ownFrame;
}

void TInsideView::Settle()
{
    if (!isVisible() || sinceOpened_.elapsed() > kSettleMilliseconds) {
        settle_->stop();
        return;
    }
    const QMargins windowFrame = FrameOf(window_.widget());
    const QMargins ownFrame = FrameOf(*this);
    if (ownFrame.isNull() || (windowFrame == placedFrames_[0] && ownFrame == placedFrames_[1])) {
        // Not yet framed, or framed as Place took it to be.
        return;
    }
    settle_->stop();
    Place();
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
        // Five ninths and four, whatever their texts, so that neither column's width moves from step to step.
        wideLayout_->addWidget(learning_, 5);
        wideLayout_->addWidget(inside_, 4);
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
    const counting::Score score =
        std::visit([](const auto& net) { return counting::ScoreNetwork(net); }, window_.network());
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
    // A slow run's last step stays, no longer followed.
    if (network_->step()) {
        ShowPanel(false);
    }
    if (isVisible()) {
        Refresh();
    }
}

std::optional<double> TInsideView::RunRate() const
{
    const std::optional<TWatchedWindow::RunTime> run = window_.lastRun();
    if (!run) {
        return std::nullopt;
    }
    const double seconds = double(run->nanoseconds) * 1e-9;
    return seconds > 0.0 ? double(run->steps) / seconds : 0.0;
}

void TInsideView::ShowRunState()
{
    const bool running = !window_.stopped();
    running_->setText(running ? QStringLiteral("Training run going on") : QStringLiteral("No training run"));
    const std::optional<double> rate = RunRate();
    if (rate) {
        rate_->setText(StepsPerSecond(*rate) +
                       (running ? QStringLiteral(" in this run") : QStringLiteral(" in the last run")));
    } else {
        // Steps taken by Step alone are not a run's.
        rate_->setText(window_.stepsDone() > 0 ? QStringLiteral("No run timed yet") : QStringLiteral("No run yet"));
    }
    startOver_->setEnabled(!running);
    stepButton_->setEnabled(!running);
    goToStepButton_->setEnabled(!running);
    tryPattern_->setEnabled(!running);
}

void TInsideView::ShowRecall()
{
    // During a run the next refresh shows the run's pattern.
    if (window_.stopped()) {
        ShowNetwork();
    }
}

void TInsideView::StepTaken(const TAnyBrelvik& before)
{
    network_->SetStep(before, window_.network());
    tried_ = false;
    const int count = std::visit(
        [](const auto& after) {
            int target = 0;
            for (std::int16_t k = 0; k < after.NumOutputs(); ++k) {
                target = after.Targets()[std::size_t(k)] == 1.0 ? k : target;
            }
            return target;
        },
        window_.network());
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
    TAnyBrelvik network = window_.network();
    int count = 0;
    bool answer = true;
    bool target = true;
    double counted = 0.0;
    std::visit(
        [&](auto& copy) {
            for (std::int16_t i = 0; i < copy.NumInputs(); ++i) {
                copy.SetInput(i, window_.GetInput(i));
                count += window_.GetInput(i) == 1.0 ? 1 : 0;
            }
            copy.Propagate();
            for (std::int16_t k = 0; k < copy.NumOutputs(); ++k) {
                const Qt::CheckState state = window_.OutputState(k);
                answer = answer && state == RecallState(copy.Outputs()[std::size_t(k)]);
                target = target && state == (k == count ? Qt::Checked : Qt::Unchecked);
            }
            counted = copy.Outputs()[std::size_t(count)];
        },
        network);
    if (answer) {
        return QStringLiteral("The output boxes show the network's answer.");
    }
    if (target) {
        return QStringLiteral(
                   "The output boxes show the target of the last step, not the network's answer "
                   "(output %1 now reads %2).")
            .arg(count)
            .arg(WrittenActivation(counted, Digits::Rounded));
    }
    return QStringLiteral("The output boxes show nothing yet.");
}

void TInsideView::ShowNetwork()
{
    // The window's own network is left as it is: its activations may never
    // have been computed (none are before the first recall or step).
    TAnyBrelvik network = window_.network();
    QStringList ticked;
    std::visit(
        [&](auto& copy) {
            for (std::int16_t i = 0; i < copy.NumInputs(); ++i) {
                const double input = window_.GetInput(i);
                copy.SetInput(i, input);
                if (input == 1.0) {
                    ticked << QString::number(i + 1);
                }
            }
            copy.Propagate();
        },
        network);
    network_->SetNetwork(network);
    tried_ = false;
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

void TInsideView::NetworkReplaced()
{
    curve_->Clear();
    tried_ = false;
    ShowNetwork();
    ShowPending();
    if (isVisible()) {
        Refresh();
    }
}

}  // namespace brelvik::app
