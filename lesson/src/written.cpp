// The lesson's numbers as text. Rounded text comes from std::to_chars with a
// precision (printf's %g in the C locale, whatever locale the program has
// set); Emscripten's C++ library has no floating-point std::to_chars, and
// there snprintf, whose only locale is C, gives the same text. Exact text is
// the network library's NumberText.

#include "brelvik/lesson/written.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "brelvik/number_text.h"

namespace brelvik::lesson {
namespace {

std::string WithMinus(const std::string& text)
{
    std::string signed_;
    for (const char c : text) {
        if (c == '-') {
            signed_ += kMinus;
        } else {
            signed_ += c;
        }
    }
    return signed_;
}

// The decimal place of a nonzero value's first significant digit: 0 for 3.2, −2 for 0.031.
int LeadingPlace(double value)
{
    return int(std::floor(std::log10(std::fabs(value))));
}

}  // namespace

std::string Significant(double value, int significant)
{
    if (value == 0.0) {
        return "0";
    }
    const int precision = std::clamp(significant, 1, 17);
    std::array<char, 64> text{};
#if defined(__EMSCRIPTEN__)
    const int length = std::snprintf(text.data(), text.size(), "%.*g", precision, value);
    return WithMinus(std::string(text.data(), std::size_t(std::max(length, 0))));
#else
    const auto end =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general, precision).ptr;
    return WithMinus(std::string(text.data(), end));
#endif
}

std::string Written(double value, Digits digits)
{
    if (value == 0.0) {
        return "0";
    }
    if (digits == Digits::Rounded) {
        return Significant(value, 3);
    }
    return WithMinus(brelvik::NumberText(value));
}

std::string WrittenActivation(double value, Digits digits)
{
    const double rest = 1.0 - value;
    if (digits == Digits::Exact || !(value > 0.5) || rest <= 0.0) {
        return Written(value, digits);
    }
    // Three significant digits of 1 - value: as many decimals as its first
    // digit's place plus two.
    return Significant(value, std::max(3, 2 - LeadingPlace(rest)));
}

std::string Factor(double value, Digits digits)
{
    const std::string text = Written(value, digits);
    return value < 0.0 ? "(" + text + ")" : text;
}

std::string Percent(double share)
{
    return Significant(share * 100.0, 3) + " %";
}

BeforeAfter WrittenMove(double before, double after, Digits digits)
{
    const double change = after - before;
    if (digits == Digits::Exact || change == 0.0 || !std::isfinite(change)) {
        return {Written(before, digits), Written(after, digits)};
    }
    // The change's third significant digit is the last one shown.
    const double larger = std::max(std::fabs(before), std::fabs(after));
    const int significant = std::clamp(LeadingPlace(larger) - LeadingPlace(change) + 3, 3, 17);
    return {before == 0.0 ? "0" : Significant(before, significant),
            after == 0.0 ? "0" : Significant(after, significant)};
}

}  // namespace brelvik::lesson
