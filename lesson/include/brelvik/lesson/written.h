#pragma once

// How the lesson writes a number: rounded to three significant digits for
// reading, or exactly (the shortest decimal that reads back as the same
// double), in UTF-8. The rules every text of the lesson keeps: a negative
// value carries the minus sign U+2212, as the formulas do; a zero is written
// "0" whatever its sign; an activation close to 1 keeps the digits that
// 1 − y needs; a value a step moved is written, before and after, with the
// digits that show its change. No locale is read: the text is the same in
// every program and on every platform.

#include <string>

namespace brelvik::lesson {

enum class Digits { Rounded, Exact };

// The minus sign U+2212 in UTF-8.
inline constexpr const char* kMinus = "\u2212";

std::string Written(double value, Digits digits);
// `value` with `significant` significant digits (1 to 17), in the manner of
// printf's %g: trailing zeros dropped, an exponent where it is shorter.
std::string Significant(double value, int significant);
// An activation: as Written, except that rounded, one close to 1 keeps the
// digits that 1 − activation needs to show three of its own (0.99999737,
// not 1), so that "y × (1 − y)" beside its error term reads true.
std::string WrittenActivation(double value, Digits digits);
// A factor of a product written out: negative ones in parentheses, "(−0.25)".
std::string Factor(double value, Digits digits);
// A share as a percentage with three significant digits: 0.0748 → "7.48 %".
std::string Percent(double share);

// A value before and after a step moved it. Rounded, both keep as many
// digits as show the change to three significant digits (21.0837 →
// 21.0841, not 21.1 → 21.1).
struct BeforeAfter {
    std::string before;
    std::string after;
};
BeforeAfter WrittenMove(double before, double after, Digits digits);

}  // namespace brelvik::lesson
