// The inside view's guided step: moving through its four stages, and the
// panel beside the diagram. The panel's words and numbers are the lesson's
// (lesson/stage_text.h, through step_numbers.h): the stage's formula first,
// then the selected unit's numbers of that stage, then its detail. This file
// only chooses what to show and where the panel's reader starts.

#include <algorithm>

#include <QtCore/QStringList>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include "inside_view.h"
#include "network_view.h"

namespace brelvik::app {

void TInsideView::MoveStage(int by)
{
    if (!network_->step()) {
        return;
    }
    const int stage = std::clamp(int(network_->stage()) + by, 0, TNetworkView::kStages - 1);
    network_->SetStage(TNetworkView::Stage(stage));
    ShowPanel();
}

void TInsideView::ShowPanel(bool fromTop)
{
    const bool step = network_->step().has_value();
    stageBack_->setEnabled(step && network_->stage() != TNetworkView::Stage::Whole);
    stageNext_->setEnabled(step && network_->stage() != TNetworkView::Stage::Changes);
    if (!step) {
        stage_->setText(QStringLiteral("After a Step: its stages"));
        panel_->setText(QStringLiteral("Step (F10) takes one training step and shows its numbers here."));
    } else {
        // The diagram's stages are the lesson's, in the same order.
        const auto stage = lesson::Stage(int(network_->stage()));
        stage_->setText(QString::fromUtf8(lesson::StageTitle(stage)));
        QStringList lines =
            std::visit([&](const auto& lesson) { return lesson.Panel(stage, network_->selection(), Digits::Rounded); },
                       *network_->step());
        if (!window_.stopped()) {
            // A slow run tells every step: the panel follows it, at the stage the reader chose.
            lines.insert(1, QStringLiteral("During a run the panel follows every step, at this stage: this is step "
                                           "%1. Stop training to keep a step and check it by hand.")
                                .arg(window_.stepsDone()));
        }
        panel_->setText(lines.join(u'\n'));
    }
    // Each stage, unit and Step is read from its top; a run's next step keeps the reader's place.
    if (fromTop) {
        panelArea_->verticalScrollBar()->setValue(0);
    }
}

}  // namespace brelvik::app
