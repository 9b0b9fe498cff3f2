// The inside view's experiment tools: its settings as typed and as applied,
// Start over, "Go to step" (any step of the run, on the window), "Try this
// pattern" (one step on a copy, the window untouched) and the command that
// opens the program at what the view shows.

#include <stdexcept>
#include <string>

#include <QtCore/QStringList>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>

#include "brelvik/number_text.h"
#include "counting_task.h"
#include "curve_view.h"
#include "experiment_ranges.h"
#include "go_to_step.h"
#include "inside_view.h"
#include "network_view.h"

namespace brelvik::app {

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

void TInsideView::StartOver()
{
    window_.StartOver(Settings());
}

void TInsideView::ShowPending()
{
    const counting::RunSettings& applied = window_.settings();
    QStringList typed;
    if (learningRate_->value() != applied.learningRate) {
        typed << QStringLiteral("learning rate %1").arg(QString::fromStdString(NumberText(learningRate_->value())));
    }
    if (hidden_->value() != applied.hidden) {
        typed << QStringLiteral("hidden units %1").arg(hidden_->value());
    }
    if (randomState_->text() != QString::number(applied.randomState)) {
        typed << QStringLiteral("random state %1").arg(randomState_->text());
    }
    pending_->setText(typed.isEmpty() ? QString()
                                      : QStringLiteral("\u26a0 Typed, not applied: %1 (Start over or Go to step "
                                                       "applies them; Copy command gives the applied ones)")
                                            .arg(typed.join(QStringLiteral(", "))));
    // Shown only while there is something to say, so that it takes no room from the diagram otherwise.
    pending_->setVisible(!typed.isEmpty());
    copyCommand_->setToolTip(
        QStringLiteral("Copies the command that opens brelvik-demo at what this view shows: the settings applied, "
                       "this speed, the step, the selected unit and the stage%1")
            .arg(typed.isEmpty() ? QStringLiteral(".") : QStringLiteral(" (not the settings typed and not applied).")));
}

void TInsideView::GoTo(const counting::RunSettings& settings, std::int64_t step)
{
    learningRate_->setValue(settings.learningRate);
    hidden_->setValue(settings.hidden);
    randomState_->setText(QString::number(settings.randomState));
    goToStep_->setValue(int(step));
    const GoToStepEnd end = GoToStep(window_, settings, step, *this);
    if (end == GoToStepEnd::Refused) {
        return;
    }
    // The steps skipped join the curve as steps taken with the view closed do: replayed.
    curve_->Clear();
    curve_->CatchUp(window_.stepsDone(), window_.network(), window_.settings());
    if (isVisible()) {
        Refresh();
    }
    if (end == GoToStepEnd::Cancelled) {
        diagram_->setText(QStringLiteral("Go to step %1 cancelled at step %2. ").arg(step).arg(window_.stepsDone()) +
                          diagram_->text());
    }
}

void TInsideView::GoToStepAsked()
{
    GoTo(Settings(), goToStep_->value());
}

void TInsideView::TryPattern()
{
    // The run's own training step, on a copy: the window's network, its
    // step count and its random source stay as they are.
    const TAnyBrelvik& before = window_.network();
    counting::Pattern pattern;
    for (std::int16_t i = 0; i < counting::kInputs; ++i) {
        pattern.ticked[std::size_t(i)] = window_.GetInput(i) == 1.0;
        pattern.count += pattern.ticked[std::size_t(i)] ? 1 : 0;
    }
    TAnyBrelvik after = before;
    std::visit([&](auto& net) { counting::TrainOn(net, pattern); }, after);
    network_->SetStep(before, after);
    tried_ = true;
    if (narrow_) {
        tabs_->setCurrentWidget(inside_);
    }
    diagram_->setText(QStringLiteral("What if: one step on the input boxes' pattern (count %1), on a copy. The "
                                     "window's network and its run are unchanged, still after step %2.")
                          .arg(pattern.count)
                          .arg(window_.stepsDone()));
    ShowPanel();
}

QString TInsideView::Command() const
{
    DemoOptions options;
    options.settings = window_.settings();
    options.stepsPerSecond = speed_->currentData().toInt();
    options.insideView = true;
    options.doubleIntermediates = IsDouble(window_.network());
    if (window_.stepsDone() > 0) {
        options.step = window_.stepsDone();
    }
    if (const std::optional<TNetworkView::Unit>& unit = network_->selected()) {
        options.unit = UnitChoice{int(unit->layer), unit->index};
    }
    if (network_->step() && !tried_ && network_->stage() != TNetworkView::Stage::Whole) {
        options.stage = int(network_->stage());
    }
    return CommandFor(options);
}

void TInsideView::ShowChoice(std::optional<UnitChoice> unit, int stage)
{
    static_assert(int(TNetworkView::Layer::Input) == 0 && int(TNetworkView::Layer::Output) == 2);
    network_->Select(unit ? std::optional<TNetworkView::Unit>({TNetworkView::Layer(unit->layer), unit->index})
                          : std::nullopt);
    if (stage >= 0 && network_->step()) {
        network_->SetStage(TNetworkView::Stage(stage));
    }
    ShowPanel();
}

}  // namespace brelvik::app
