#include "boxes.h"

#include <charconv>
#include <string>

#include <QtCore/QLatin1StringView>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtWidgets/QCheckBox>

namespace brelvik::app {

namespace {

// "CheckBox" and up to eleven characters of a decimal int.
constexpr char kPrefix[] = "CheckBox";
constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
using NameBuffer = char[kPrefixLength + 11];

QLatin1StringView BoxName(NameBuffer& buffer, int number)
{
    std::char_traits<char>::copy(buffer, kPrefix, kPrefixLength);
    const auto [end, error] = std::to_chars(buffer + kPrefixLength, std::end(buffer), number);
    static_cast<void>(error);  // the buffer holds every int
    return QLatin1StringView(buffer, end);
}

// Whether `name` equals `wanted` with letter case ignored. The lengths and
// the last characters are compared first: box names differ in their digits.
bool SameName(const QString& name, QLatin1StringView wanted)
{
    if (name.size() != wanted.size() || name.isEmpty()) {
        return name.size() == wanted.size();
    }
    if (name.back().toCaseFolded() != QChar(wanted.back()).toCaseFolded()) {
        return false;
    }
    return name.compare(wanted, Qt::CaseInsensitive) == 0;
}

// Depth first, in the order in which the children were created.
QObject* FindDescendant(const QObject& owner, QLatin1StringView name)
{
    for (QObject* child : owner.children()) {
        if (SameName(child->objectName(), name)) {
            return child;
        }
        if (QObject* found = FindDescendant(*child, name)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

BoxNotFound::BoxNotFound(int number)
    : std::runtime_error("No check box named " + std::string(kPrefix) + std::to_string(number))
{
}

QCheckBox& FindBox(QObject& owner, int number)
{
    NameBuffer buffer;
    auto* box = qobject_cast<QCheckBox*>(FindDescendant(owner, BoxName(buffer, number)));
    if (box == nullptr) {
        throw BoxNotFound(number);
    }
    return *box;
}

const QCheckBox& FindBox(const QObject& owner, int number)
{
    NameBuffer buffer;
    const auto* box = qobject_cast<const QCheckBox*>(FindDescendant(owner, BoxName(buffer, number)));
    if (box == nullptr) {
        throw BoxNotFound(number);
    }
    return *box;
}

void SetBoxState(QCheckBox& box, Qt::CheckState state)
{
    if (box.checkState() != state) {
        box.setCheckState(state);
    }
}

}  // namespace brelvik::app
