#pragma once

#include <stdexcept>

#include <QtCore/Qt>

class QCheckBox;
class QObject;

namespace brelvik::app {

// No check box of the asked-for name exists among a window's components.
class BoxNotFound : public std::runtime_error {
public:
    explicit BoxNotFound(int number);
};

// The check box named "CheckBox" followed by `number` in decimal, found among
// all descendants of `owner` with letter case ignored. Allocates nothing.
// Throws BoxNotFound when no check box has that name.
QCheckBox& FindBox(QObject& owner, int number);
const QCheckBox& FindBox(const QObject& owner, int number);

// Sets `box` to `state` unless it shows that state already, so that an
// unchanged box raises no event and asks for no repaint.
void SetBoxState(QCheckBox& box, Qt::CheckState state);

}  // namespace brelvik::app
