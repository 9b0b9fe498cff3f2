#pragma once

// How an error message shows a piece of the user's text (a word of a saved
// network, a cell of a table): the one rule for every library of the
// project, so that a user meets the same form wherever a message comes from.

#include <cstddef>
#include <string>
#include <string_view>

namespace brelvik {

// The most characters of a text a message shows.
inline constexpr std::size_t kQuotedCharacters = 32;

// Whether a message that cuts a text says how long the whole text is.
enum class CutLength { Untold, Told };

// The text in single quotes, as a message shows it: cut at a NUL; line
// breaks, tabs and other control characters escaped ("\n", "\r", "\t",
// "\x01"); after kQuotedCharacters UTF-8 characters (never half of one; a
// byte that is not UTF-8 counts as a character) cut with "..." before the
// closing quote. With CutLength::Told a cut text's length in characters
// follows: 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' (70 characters).
std::string Quoted(std::string_view text, CutLength length = CutLength::Untold);

}  // namespace brelvik
