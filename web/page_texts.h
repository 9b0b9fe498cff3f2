#pragma once

// The words of the page's inside view around its numbers: the diagram's
// caption, a unit's and a connection's values for hovering or tapping
// (exact: the shortest decimal that reads back as the same double), the
// labels beside the units of a Step, and the panel of the Step shown. UTF-8,
// negative values with the minus sign U+2212 and a zero written "0", as the
// desktop's inside view writes them.

#include <optional>
#include <string>
#include <vector>

#include "page_demonstration.h"

namespace brelvik::web {

// A unit of the diagram, counted from 0 in its layer.
struct Unit {
    Layer layer = Layer::Input;
    int index = 0;
};

// Rounded to three significant digits, or exactly.
std::string Written(double value, bool exact);
// "Input 3" (inputs from 1, as their boxes), "Hidden 1" (from 1), "Output 0" (by their count).
std::string UnitName(Unit unit);
// The name and values of a unit of the diagram's network (its activation and
// threshold; in a Step also its error term and threshold after the step).
std::string UnitText(const Demonstration& demo, Unit unit, bool exact);
// "Input 1 → Hidden 2: weight …", or in a Step its weight before → after and the change.
std::string ConnectionText(const Demonstration& demo, Layer from, int sender, int receiver);
// The label beside a unit of a Step at `stage`: its activation in the
// forward pass (stage 1), else its error term, rounded ("" for an input).
std::string StepLabel(const Demonstration& demo, Unit unit, int stage);
// What the diagram shows: the step and the pattern, and what the output boxes show.
std::string DiagramCaption(const Demonstration& demo);
// An activation rounded, keeping the digits that 1 − y needs (0.99999737, not 1).
std::string WrittenActivation(double value);
// What hovering over hidden unit j's picture tells: its mean activation per count.
std::string UnitMeansText(const Demonstration& demo, int j);
// "The whole step", "Stage 1 of 4: forward pass", …; before a Step, where to find them.
std::string StageTitle(const Demonstration& demo, int stage);
// The panel beside the diagram: how to see a step, or the Step's numbers at `selected`.
std::vector<std::string> PanelLines(const Demonstration& demo, std::optional<Unit> selected);

}  // namespace brelvik::web
