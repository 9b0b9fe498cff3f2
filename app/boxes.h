#pragma once

#include <initializer_list>
#include <stdexcept>

#include <QtCore/QStringView>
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

// Points the name of each of `owner`'s components, recursively, that reads
// exactly "CheckBox1" .. "CheckBox99" or as one of `otherNames` at that same
// text held in read-only storage. Reading such a name, as a lookup does for
// each component that it passes, then copies no reference count, which is
// most of the cost of a lookup otherwise. `otherNames` must view string
// literals.
void HoldNamesStatically(QObject& owner, std::initializer_list<QStringView> otherNames);

// Sets `box` to `state` unless it shows that state already, so that an
// unchanged box raises no event and asks for no repaint.
void SetBoxState(QCheckBox& box, Qt::CheckState state);

}  // namespace brelvik::app
