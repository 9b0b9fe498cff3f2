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

bool IsAsciiLetter(char16_t c)
{
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

// Whether two characters are equal with letter case ignored, by Unicode's
// simple case folding (as QString::compare with Qt::CaseInsensitive), with
// a quick path for ASCII.
bool SameLetter(QChar c, char wanted)
{
    const char16_t code = c.unicode();
    const auto ascii = static_cast<char16_t>(static_cast<unsigned char>(wanted));
    if (code == ascii) {
        return true;
    }
    if (code < 0x80 && ascii < 0x80) {
        return IsAsciiLetter(code) && (code | 0x20) == (ascii | 0x20);
    }
    return c.toCaseFolded() == QChar(ascii).toCaseFolded();
}

// Whether `name` equals `wanted` with letter case ignored. Compared from the
// end: box names differ in their last digits, so most names are told apart
// by their length or last character.
bool SameName(const QString& name, QLatin1StringView wanted)
{
    if (name.size() != wanted.size()) {
        return false;
    }
    for (qsizetype i = name.size(); i-- > 0;) {
        if (!SameLetter(name[i], wanted[i].toLatin1())) {
            return false;
        }
    }
    return true;
}

// Depth first, in the order in which the children were created. Only check
// boxes have their names read: reading a name costs a reference count.
QCheckBox* FindBoxNamed(const QObject& owner, QLatin1StringView name)
{
    for (QObject* child : owner.children()) {
        if (auto* box = qobject_cast<QCheckBox*>(child); box != nullptr && SameName(box->objectName(), name)) {
            return box;
        }
        if (!child->children().isEmpty()) {
            if (QCheckBox* found = FindBoxNamed(*child, name)) {
                return found;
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

QCheckBox& FindBox(QObject& owner, int number)
{
    NameBuffer buffer;
    QCheckBox* box = FindBoxNamed(owner, BoxName(buffer, number));
    if (box == nullptr) {
        throw BoxNotFound(number);
    }
    return *box;
}

const QCheckBox& FindBox(const QObject& owner, int number)
{
    NameBuffer buffer;
    const QCheckBox* box = FindBoxNamed(owner, BoxName(buffer, number));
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
