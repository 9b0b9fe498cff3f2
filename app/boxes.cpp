#include "boxes.h"

#include "components.h"

#include <charconv>
#include <string>
#include <string_view>

#include <QtCore/QLatin1StringView>
#include <QtCore/QObject>
#include <QtCore/QSignalBlocker>
#include <QtCore/QString>
#include <QtCore/QStringView>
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

bool IsAsciiLetter(char16_t c)
{
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

// Whether the character `c` of a name equals the ASCII character `wanted`
// with letter case ignored, by Unicode's simple case folding (as
// QString::compare with Qt::CaseInsensitive). Two different ASCII
// characters, the common case, are told apart without folding.
bool SameLetter(char16_t c, char16_t wanted)
{
    if (c == wanted) {
        return true;
    }
    if (c < 0x80) {
        return IsAsciiLetter(wanted) && (c | 0x20) == (wanted | 0x20);
    }
    return QChar::toCaseFolded(char32_t{c}) == QChar::toCaseFolded(char32_t{wanted});
}

// Whether `name` equals `wanted` (ASCII) with letter case ignored. Compared
// from the end: box names differ in their last digits, so most names are
// told apart by their length or last character.
bool SameName(const QString& name, QLatin1StringView wanted)
{
    if (name.size() != wanted.size()) {
        return false;
    }
    for (qsizetype i = name.size(); i-- > 0;) {
        if (!SameLetter(name[i].unicode(), wanted[i].unicode())) {
            return false;
        }
    }
    return true;
}

// The first component in walk order with that name that is a check box.
// The name is compared first, as most names differ from the wanted one in
// their length or last character; only a matching object is asked whether it
// is a check box.
QCheckBox* FindBoxNamed(const Components& components, QLatin1StringView name)
{
    for (const Components::Component& component : components.list()) {
        if (SameName(component.name, name)) {
            if (auto* box = qobject_cast<QCheckBox*>(component.object)) {
                return box;
            }
        }
    }
    return nullptr;
}

}  // namespace

BoxNotFound::BoxNotFound(int number)
    : std::runtime_error("No check box named " + std::string(kPrefix) + std::to_string(number))
{
}

QCheckBox& FindBox(const Components& components, int number)
{
    NameBuffer buffer;
    QCheckBox* box = FindBoxNamed(components, BoxName(buffer, number));
    if (box == nullptr) {
        throw BoxNotFound(number);
    }
    return *box;
}

bool SetBoxState(QCheckBox& box, Qt::CheckState state)
{
    if (box.checkState() == state) {
        return false;
    }
    const QSignalBlocker blocker(box);
    box.setCheckState(state);
    return true;
}

}  // namespace brelvik::app
