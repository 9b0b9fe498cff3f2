#pragma once

#include <stdexcept>

#include <QtCore/Qt>

#include "counting_task.h"

class QCheckBox;

namespace brelvik::app {

class Components;

// No check box of the asked-for name exists among a window's components.
class BoxNotFound : public std::runtime_error {
public:
    explicit BoxNotFound(int number);
};

// The check box named "CheckBox" followed by `number` in decimal, the first
// such among `components` (depth first, in creation order) with letter case
// ignored. Allocates nothing unless the components have changed since the
// last lookup. Throws BoxNotFound when no check box has that name.
QCheckBox& FindBox(const Components& components, int number);

// Sets `box` to `state` unless it shows that state already, so that an
// unchanged box asks for no repaint. The box's signals are blocked meanwhile:
// no handler runs, and the caller runs the one that the change calls for.
// Returns whether the state changed.
bool SetBoxState(QCheckBox& box, Qt::CheckState state);

// The state an output box shows for the output `v`: clear below 0.1,
// ticked above 0.9, grey from 0.1 to 0.9, both thresholds held at
// extended precision (so the double nearest 0.9 counts as above 0.9).
inline Qt::CheckState RecallState(double v)
{
    if (counting::ShowsClear(v)) {
        return Qt::Unchecked;
    }
    if (counting::ShowsTicked(v)) {
        return Qt::Checked;
    }
    return Qt::PartiallyChecked;
}

}  // namespace brelvik::app
