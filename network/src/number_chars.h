#pragma once

// The library's conversions between numbers and text, brelvik::ToChars and
// brelvik::FromChars: std::to_chars (shortest form) and std::from_chars
// wherever the C++ library has them for floating-point numbers, and stand-ins
// of the same results under Emscripten 3.1.6, whose C++ library has them for
// integers only. The stand-ins are made of the C library's correctly rounded
// snprintf and strtod and are compiled everywhere, so that the native tests
// hold them to std::to_chars and std::from_chars (in the C locale, the only
// one Emscripten's C library has).
//
// ShortestChars finds, for precision P = 1, 2, ..., the P-digit decimal
// nearest the value (snprintf's %.*e) and, where that does not read back as
// the value, the P-digit decimal on the value's other side (which may, where
// the value is a power of two and its lower gap half its upper one), and
// takes the first that reads back. It then writes those digits as
// std::to_chars does: in fixed or scientific notation, whichever is shorter,
// fixed on a tie, an integer in fixed notation with its exact digits.

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <type_traits>

namespace brelvik {
namespace number_chars {

// A text read back as T, rounded to nearest.
template <typename T>
T ReadBack(const char* text)
{
    if constexpr (std::is_same_v<T, float>) {
        return std::strtof(text, nullptr);
    } else if constexpr (std::is_same_v<T, double>) {
        return std::strtod(text, nullptr);
    } else {
        return std::strtold(text, nullptr);
    }
}

// `value` (positive) in scientific notation with `digits` significant digits.
template <typename T>
std::string Scientific(T value, int digits)
{
    char text[96];
    if constexpr (std::is_same_v<T, long double>) {
        std::snprintf(text, sizeof text, "%.*Le", digits - 1, value);
    } else {
        std::snprintf(text, sizeof text, "%.*e", digits - 1, double(value));
    }
    return text;
}

// A decimal's significant digits (no point) and its exponent: the value is
// d.ddd x 10^exponent.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

inline Decimal DecimalOf(const std::string& scientific)
{
    Decimal decimal;
    const std::size_t e = scientific.find('e');
    for (std::size_t n = 0; n < e; ++n) {
        if (scientific[n] != '.') {
            decimal.digits += scientific[n];
        }
    }
    decimal.exponent = std::atoi(scientific.c_str() + e + 1);
    return decimal;
}

inline std::string ScientificText(const Decimal& decimal)
{
    std::string text(1, decimal.digits[0]);
    if (decimal.digits.size() > 1) {
        text += '.';
        text.append(decimal.digits, 1);
    }
    const int magnitude = std::abs(decimal.exponent);
    text += decimal.exponent < 0 ? "e-" : "e+";
    if (magnitude < 10) {
        text += '0';
    }
    text += std::to_string(magnitude);
    return text;
}

// The decimal one unit in its last digit above (`up`) or below it, with as
// many digits.
inline Decimal Neighbour(Decimal decimal, bool up)
{
    std::string& digits = decimal.digits;
    std::size_t n = digits.size();
    while (n-- > 0) {
        char& digit = digits[n];
        if (up ? digit != '9' : digit != '0') {
            digit = char(digit + (up ? 1 : -1));
            break;
        }
        digit = up ? '0' : '9';
    }
    if (up && digits[0] == '0') {  // 99..9 became 00..0: 10..0, one power of ten up
        digits[0] = '1';
        ++decimal.exponent;
    } else if (!up && digits[0] == '0') {  // 10..0 became 09..9: 99..9, one power of ten down
        digits.assign(digits.size(), '9');
        --decimal.exponent;
    }
    return decimal;
}

// The shortest decimal that reads back as `value` (finite, positive), the
// nearest one where several are as short.
template <typename T>
Decimal ShortestDecimal(T value)
{
    for (int digits = 1;; ++digits) {
        const std::string nearest = Scientific(value, digits);
        const T read = ReadBack<T>(nearest.c_str());
        if (read == value || digits == std::numeric_limits<T>::max_digits10) {
            return DecimalOf(nearest);
        }
        const Decimal other = Neighbour(DecimalOf(nearest), read < value);
        if (ReadBack<T>(ScientificText(other).c_str()) == value) {
            return other;
        }
    }
}

// The length of the decimal in fixed notation.
inline std::size_t FixedLength(const Decimal& decimal)
{
    const int count = int(decimal.digits.size());
    if (decimal.exponent >= count - 1) {
        return std::size_t(decimal.exponent) + 1;
    }
    return std::size_t(decimal.exponent >= 0 ? count + 1 : count - decimal.exponent + 1);
}

// The decimal in fixed notation; an integer (a non-negative exponent at or
// past the last digit) with the exact digits of `value`. Called only where
// fixed notation is as short as scientific, so that it has few digits.
template <typename T>
std::string FixedText(const Decimal& decimal, T value)
{
    const int count = int(decimal.digits.size());
    if (decimal.exponent >= count - 1) {
        char text[96];
        if constexpr (std::is_same_v<T, long double>) {
            std::snprintf(text, sizeof text, "%.0Lf", value);
        } else {
            std::snprintf(text, sizeof text, "%.0f", double(value));
        }
        return text;
    }
    if (decimal.exponent >= 0) {
        return decimal.digits.substr(0, std::size_t(decimal.exponent) + 1) + '.' +
               decimal.digits.substr(std::size_t(decimal.exponent) + 1);
    }
    std::string text = "0.";
    text.append(std::size_t(-decimal.exponent - 1), '0');
    return text + decimal.digits;
}

// The text std::to_chars(first, last, value) writes for a floating-point
// value: the shortest that reads back as `value`.
template <typename T>
std::string ShortestText(T value)
{
    if (std::isnan(value)) {
        return std::signbit(value) ? "-nan" : "nan";
    }
    const std::string sign = std::signbit(value) ? "-" : "";
    if (std::isinf(value)) {
        return sign + "inf";
    }
    if (value == 0) {
        return sign + "0";
    }
    const T magnitude = std::fabs(value);
    const Decimal decimal = ShortestDecimal(magnitude);
    const std::string scientific = ScientificText(decimal);
    return sign + (FixedLength(decimal) <= scientific.size() ? FixedText(decimal, magnitude) : scientific);
}

template <typename T>
std::to_chars_result ShortestChars(char* first, char* last, T value)
{
    const std::string text = ShortestText(value);
    if (text.size() > std::size_t(last - first)) {
        return {last, std::errc::value_too_large};
    }
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc{}};
}

// The length of the longest start of [first, last) that std::from_chars reads
// as a floating-point number in its general format (an optional minus; digits
// with an optional point, at least one digit, and an optional exponent; or
// "inf", "infinity", "nan" or "nan(" letters, digits and _ ")", in any case);
// 0 when none.
inline std::size_t NumberLength(const char* first, const char* last)
{
    const auto at = [&](const char* p) { return p < last ? *p : '\0'; };
    const auto word = [&](const char* p, const char* lower) {
        const std::size_t length = std::strlen(lower);
        if (std::size_t(last - p) < length) {
            return false;
        }
        for (std::size_t n = 0; n < length; ++n) {
            if (std::tolower((unsigned char)p[n]) != lower[n]) {
                return false;
            }
        }
        return true;
    };
    const auto digit = [&](const char* p) { return at(p) >= '0' && at(p) <= '9'; };
    const char* p = first + (at(first) == '-' ? 1 : 0);
    if (word(p, "infinity")) {
        return std::size_t(p + 8 - first);
    }
    if (word(p, "inf")) {
        return std::size_t(p + 3 - first);
    }
    if (word(p, "nan")) {
        p += 3;
        const char* q = p + 1;
        if (at(p) == '(') {
            while (std::isalnum((unsigned char)at(q)) || at(q) == '_') {
                ++q;
            }
            if (at(q) == ')') {
                p = q + 1;
            }
        }
        return std::size_t(p - first);
    }
    const char* start = p;
    while (digit(p)) {
        ++p;
    }
    bool any = p > start;
    if (at(p) == '.') {
        const char* fraction = ++p;
        while (digit(p)) {
            ++p;
        }
        any = any || p > fraction;
    }
    if (!any) {
        return 0;
    }
    if (at(p) == 'e' || at(p) == 'E') {
        const char* q = p + 1 + (at(p + 1) == '+' || at(p + 1) == '-' ? 1 : 0);
        if (digit(q)) {
            while (digit(q)) {
                ++q;
            }
            p = q;
        }
    }
    return std::size_t(p - first);
}

// Whether a decimal number's text has a digit other than 0 before its exponent.
inline bool NonZeroDigits(const std::string& text)
{
    for (const char c : text) {
        if (c == 'e' || c == 'E') {
            break;
        }
        if (c >= '1' && c <= '9') {
            return true;
        }
    }
    return false;
}

// What std::from_chars(first, last, value) does for a double: the number at
// the start of the text rounded to nearest, or result_out_of_range where it
// rounds to infinity or to zero from a decimal that is not zero, leaving
// `value` as it was; invalid_argument where no number starts the text.
inline std::from_chars_result ReadChars(const char* first, const char* last, double& value)
{
    const std::size_t length = NumberLength(first, last);
    if (length == 0) {
        return {first, std::errc::invalid_argument};
    }
    const std::string text(first, length);
    const double read = std::strtod(text.c_str(), nullptr);
    const bool number = std::isdigit((unsigned char)text.back()) || text.back() == '.';
    if (number && (std::isinf(read) || (read == 0.0 && NonZeroDigits(text)))) {
        return {first + length, std::errc::result_out_of_range};
    }
    value = read;
    return {first + length, std::errc{}};
}

}  // namespace number_chars

// std::to_chars(first, last, value), the shortest form for a floating-point value.
template <typename T>
std::to_chars_result ToChars(char* first, char* last, T value)
{
#if defined(__EMSCRIPTEN__)
    if constexpr (std::is_floating_point_v<T>) {
        return number_chars::ShortestChars(first, last, value);
    } else {
        return std::to_chars(first, last, value);
    }
#else
    return std::to_chars(first, last, value);
#endif
}

// std::from_chars(first, last, value).
template <typename T>
std::from_chars_result FromChars(const char* first, const char* last, T& value)
{
#if defined(__EMSCRIPTEN__)
    if constexpr (std::is_same_v<T, double>) {
        return number_chars::ReadChars(first, last, value);
    } else {
        return std::from_chars(first, last, value);
    }
#else
    return std::from_chars(first, last, value);
#endif
}

}  // namespace brelvik
