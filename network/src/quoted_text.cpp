// The one way a message shows the user's text (see quoted_text.h). The cut
// counts UTF-8 characters, not bytes, so that a message is valid UTF-8
// whenever the text is.
#include "brelvik/quoted_text.h"

namespace brelvik {
namespace {

// Whether a byte starts a character of UTF-8 text (is not a continuation
// byte); a byte that is not UTF-8 counts as a character of its own.
bool StartsCharacter(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

// Appends the byte, escaped when it is a control character.
void AppendShown(std::string& shown, char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
        shown += "\\n";
    } else if (c == '\r') {
        shown += "\\r";
    } else if (c == '\t') {
        shown += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
        static constexpr char kHex[] = "0123456789abcdef";
        shown += "\\x";
        shown += kHex[byte >> 4];
        shown += kHex[byte & 15];
    } else {
        shown += c;
    }
}

}  // namespace

std::string Quoted(std::string_view text, CutLength length)
{
    text = text.substr(0, text.find('\0'));
    std::string shown = "'";
    std::size_t characters = 0;
    for (const char c : text) {
        // Bytes after the cut are only counted.
        characters += StartsCharacter(c);
        if (characters <= kQuotedCharacters) {
            AppendShown(shown, c);
        }
    }
    if (characters <= kQuotedCharacters) {
        return shown + "'";
    }
    shown += "...'";
    if (length == CutLength::Told) {
        shown += " (" + std::to_string(characters) + " characters)";
    }
    return shown;
}

}  // namespace brelvik
