// The inside view's guided step: the names and formulas of its four stages,
// moving through them, and the panel beside the diagram with the selected
// unit's numbers of the step shown. The numbers themselves come from the
// network view (TStepNumbers); this file only words and arranges them.

#include <algorithm>

#include <QtCore/QStringList>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include "inside_view.h"
#include "network_view.h"

namespace brelvik::app {
namespace {

QString StageName(TNetworkView::Stage stage)
{
    switch (stage) {
    case TNetworkView::Stage::Whole:
        break;
    case TNetworkView::Stage::Forward:
        return QStringLiteral("forward pass");
    case TNetworkView::Stage::OutputErrors:
        return QStringLiteral("output error terms");
    case TNetworkView::Stage::HiddenErrors:
        return QStringLiteral("hidden error terms");
    case TNetworkView::Stage::Changes:
        return QStringLiteral("weight and threshold changes");
    }
    return QStringLiteral("the whole step");
}

// What a stage computes, as a formula in words.
QString StageFormula(TNetworkView::Stage stage)
{
    switch (stage) {
    case TNetworkView::Stage::Whole:
        break;
    case TNetworkView::Stage::Forward:
        return QStringLiteral(
            "Forward pass: each hidden, then each output unit forms the weighted sum of the layer "
            "before it, and its activation y = sigmoid(sum \u2212 threshold) (labelled y).");
    case TNetworkView::Stage::OutputErrors:
        return QStringLiteral(
            "Output error terms: \u03b4 = (y \u2212 t) \u00d7 y \u00d7 (1 \u2212 y), t the "
            "target (1 for the count's output, else 0).");
    case TNetworkView::Stage::HiddenErrors:
        return QStringLiteral(
            "Hidden error terms: \u03b4 = (sum of output \u03b4 \u00d7 weight) \u00d7 h "
            "\u00d7 (1 \u2212 h). The class first moves the hidden-to-output weights and sums "
            "over the new ones; the textbook uses the old ones (both in a hidden unit's numbers).");
    case TNetworkView::Stage::Changes:
        return QStringLiteral(
            "Changes: each weight moves by \u2212rate \u00d7 \u03b4 \u00d7 activation of its "
            "sending unit, each threshold by + rate \u00d7 \u03b4; blue a rise, red a fall, wider "
            "a larger change.");
    }
    return QStringLiteral(
        "The whole step: activations of its forward pass, error terms (\u03b4) and the weights "
        "after it. Next (\u2192) walks through it stage by stage.");
}

}  // namespace

void TInsideView::MoveStage(int by)
{
    if (!network_->step()) {
        return;
    }
    const int stage = std::clamp(int(network_->stage()) + by, 0, TNetworkView::kStages - 1);
    network_->SetStage(TNetworkView::Stage(stage));
    ShowPanel();
}

void TInsideView::ShowPanel()
{
    const bool step = network_->step().has_value();
    stageBack_->setEnabled(step && network_->stage() != TNetworkView::Stage::Whole);
    stageNext_->setEnabled(step && network_->stage() != TNetworkView::Stage::Changes);
    if (!step) {
        stage_->setText(QStringLiteral("After a Step: its stages"));
        panel_->setText(QStringLiteral("Step (F10) takes one training step and shows its numbers here."));
        return;
    }
    const int stage = int(network_->stage());
    stage_->setText(stage == 0 ? QStringLiteral("The whole step")
                               : QStringLiteral("Stage %1 of 4: %2").arg(stage).arg(StageName(network_->stage())));
    const QString selected = network_->Selected(Digits::Rounded);
    QStringList lines;
    if (selected.isEmpty()) {
        lines << QStringLiteral(
            "Click a unit for its numbers of this step and its connections; hover over a "
            "connection for how its weight changed.");
    } else {
        lines << selected;
    }
    lines << StageFormula(network_->stage());
    const double error = network_->step()->PatternError();
    lines << QStringLiteral("The pattern's error before the step: sum of (y \u2212 t)\u00b2 = %1.")
                 .arg(Written(error, Digits::Rounded));
    const QStringList connections = network_->SelectedConnections(Digits::Rounded);
    if (!connections.isEmpty()) {
        lines << QStringLiteral("Its connections, weight before \u2192 after (change):");
        lines += connections;
    }
    panel_->setText(lines.join(u'\n'));
}

}  // namespace brelvik::app
