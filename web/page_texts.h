#pragma once

// The words of the page's inside view around its numbers, the lesson's
// (lesson/: the same texts the desktop's inside view shows) wherever a Step
// is shown: a unit's and a connection's values for hovering or tapping
// (exact: the shortest decimal that reads back as the same double), the
// labels beside the units, the stage's title, the panel; and the diagram's
// caption and the charts' hover texts in the desktop view's words. UTF-8,
// negative values with the minus sign U+2212, as the lesson writes them.

#include <optional>
#include <string>

#include "brelvik/lesson/step_text.h"
#include "page_demonstration.h"

namespace brelvik::web {

// The name and values of a unit of the diagram's network: its activation and
// threshold, or in a Step what the step did there.
std::string UnitText(const Demonstration& demo, lesson::Unit unit, bool exact);
// "Input 1 → Hidden 2: weight …", or in a Step how the step changed it.
std::string ConnectionText(const Demonstration& demo, lesson::Layer from, int sender, int receiver);
// The label beside a unit of a Step at `stage`: its activation in the
// forward pass (stage 1), else the textbook's error term δ (the panel's
// first; the class's is its negative at an output), rounded ("" for an input).
std::string StepLabel(const Demonstration& demo, lesson::Unit unit, int stage);
// Each connection's change in the Step shown, as the class formed it, in
// the order of the network's array of that layer's weights.
std::vector<double> Changes(const Demonstration& demo, lesson::Layer from);
// What the diagram shows: the step and the pattern, and what the output boxes show.
std::string DiagramCaption(const Demonstration& demo);
// What hovering over hidden unit j's picture tells: its mean activation per count.
std::string UnitMeansText(const Demonstration& demo, int j);
// "The whole step", "Stage 1 of 4: forward pass", …; before a Step, where to find them.
std::string StageTitle(const Demonstration& demo, int stage);
// The panel beside the diagram, one line a line: how to see a step, or the
// lesson's panel of the Step at `stage` with `selected`.
std::string PanelText(const Demonstration& demo, int stage, std::optional<lesson::Unit> selected);

}  // namespace brelvik::web
