#pragma once

// Validators for the trainer's numeric options: decimal digits only, so that
// "010" is ten (CLI11 alone reads it as octal, "0x10" as hexadecimal), and
// a short message naming the range where a value is refused. Included only by
// trainer_command_line.cpp, the one file that includes CLI11.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <CLI/CLI.hpp>

namespace brelvik::tools {

// A whole number low .. high written in decimal digits, rewritten without
// leading zeros.
inline CLI::Validator WholeNumber(std::uint64_t low, std::uint64_t high)
{
    const std::string range = std::to_string(low) + " to " + std::to_string(high);
    return CLI::Validator(
        [low, high, range](std::string& text) -> std::string {
            std::uint64_t value = 0;
            const bool digits =
                !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
            const char* const end = text.data() + text.size();
            if (!digits || std::from_chars(text.data(), end, value).ptr != end || value < low || value > high) {
                return "must be a whole number from " + range + ", not '" + text + "'";
            }
            text = std::to_string(value);
            return {};
        },
        range);
}

// A decimal number (digits, a point, an exponent; no NaN, no infinity, no
// hexadecimal) within low .. high, or above low when `aboveLow`. `shown`
// describes the range in the message.
inline CLI::Validator DecimalNumber(double low, double high, bool aboveLow, const std::string& shown)
{
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            const bool decimal = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
                return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
            });
            double value = 0.0;
            const char* const end = text.data() + text.size();
            if (!decimal || std::from_chars(text.data(), end, value).ptr != end || !std::isfinite(value) ||
                value < low || (aboveLow && value == low) || value > high) {
                return "must be " + shown + ", not '" + text + "'";
            }
            return {};
        },
        shown);
}

}  // namespace brelvik::tools
