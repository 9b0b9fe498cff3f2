#include "boxes.h"

#include "application.h"

#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include <QtCore/QLatin1StringView>
#include <QtCore/QObject>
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

// The names "CheckBox1" .. "CheckBox99" as UTF-16 in read-only storage.
constexpr int kLastHeldNumber = 99;

struct HeldBoxName {
    std::array<char16_t, kPrefixLength + 2> text{};
    qsizetype size = 0;
};

constexpr std::array<HeldBoxName, kLastHeldNumber + 1> kHeldBoxNames = [] {
    std::array<HeldBoxName, kLastHeldNumber + 1> names{};
    for (int number = 1; number <= kLastHeldNumber; ++number) {
        HeldBoxName& name = names[static_cast<std::size_t>(number)];
        const auto append = [&name](char16_t c) { name.text[static_cast<std::size_t>(name.size++)] = c; };
        for (const char c : std::string_view(kPrefix)) {
            append(static_cast<char16_t>(c));
        }
        if (number >= 10) {
            append(static_cast<char16_t>(u'0' + number / 10));
        }
        append(static_cast<char16_t>(u'0' + number % 10));
    }
    return names;
}();

// The text in read-only storage that reads exactly as `name`, if any.
std::optional<QStringView> HeldText(const QString& name, std::initializer_list<QStringView> otherNames)
{
    for (const HeldBoxName& held : kHeldBoxNames) {
        if (held.size > 0 && name == QStringView(held.text.data(), held.size)) {
            return QStringView(held.text.data(), held.size);
        }
    }
    for (const QStringView other : otherNames) {
        if (name == other) {
            return other;
        }
    }
    return std::nullopt;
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

// Depth first, in the order in which the children were created. The name is
// compared first, as most names differ from the wanted one in their length or
// last character; only a matching object is asked whether it is a check box.
QCheckBox* FindBoxNamed(const QObject& owner, QLatin1StringView name)
{
    for (QObject* child : owner.children()) {
        if (SameName(child->objectName(), name)) {
            if (auto* box = qobject_cast<QCheckBox*>(child)) {
                return box;
            }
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

void HoldNamesStatically(QObject& owner, std::initializer_list<QStringView> otherNames)
{
    for (QObject* child : owner.children()) {
        if (const std::optional<QStringView> text = HeldText(child->objectName(), otherNames)) {
            // A name equal to the present one would keep the present copy.
            child->setObjectName(QString());
            child->setObjectName(QString::fromRawData(text->data(), text->size()));
        }
        HoldNamesStatically(*child, otherNames);
    }
}

void SetBoxState(QCheckBox& box, Qt::CheckState state)
{
    if (box.checkState() != state) {
        // The box's handler runs inside Qt's setCheckState; its error comes out here.
        ErrorBridge bridge;
        box.setCheckState(state);
        bridge.Reraise();
    }
}

}  // namespace brelvik::app
