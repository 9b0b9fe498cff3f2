// The lesson's number text: one minus sign, no "−0", three significant
// digits or the shortest exact text, a saturated activation's digits, a
// moved value's digits, and percentages.
#include <string>

#include <gtest/gtest.h>

#include "brelvik/lesson/written.h"

namespace {

using brelvik::lesson::Digits;
using brelvik::lesson::Percent;
using brelvik::lesson::Written;
using brelvik::lesson::WrittenActivation;
using brelvik::lesson::WrittenMove;

TEST(Written, OneMinusSignNoNegativeZeroAndEnoughDigitsForASaturatedUnit)
{
    const struct {
        double value;
        const char* rounded;
    } cases[] = {
        {-0.0, "0"},         {0.0, "0"},        {-0.25, "\u22120.25"},   {2.78e-09, "2.78e\u221209"},
        {0.123456, "0.123"}, {21.0837, "21.1"}, {1234567.0, "1.23e+06"}, {0.95, "0.95"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.rounded, Written(c.value, Digits::Rounded)) << c.value;
    }
    // A saturated unit: its 1 - y keeps three digits, so y x (1 - y) is not 1 x 0.
    EXPECT_EQ("0.99999737", WrittenActivation(0.9999973712345, Digits::Rounded));
    EXPECT_EQ("0.95", WrittenActivation(0.95, Digits::Rounded));
    EXPECT_EQ("0.344", WrittenActivation(0.34412, Digits::Rounded));
    EXPECT_EQ("1", WrittenActivation(1.0, Digits::Rounded));
    // Exactly: the shortest text that reads back, not 17 digits.
    EXPECT_EQ("0.1", Written(0.1, Digits::Exact));
    EXPECT_EQ("\u22120.3884021613", Written(-0.3884021613, Digits::Exact));
    EXPECT_EQ("5e\u2212324", Written(5e-324, Digits::Exact));
}

TEST(Written, AMovedValueKeepsTheDigitsOfItsChange)
{
    const struct {
        double before;
        double after;
        const char* beforeText;
        const char* afterText;
    } cases[] = {
        // A threshold that moved by 0.000412: three significant digits of the change.
        {21.0837, 21.084112, "21.0837", "21.084112"},
        {0.36105, 0.35601, "0.36105", "0.35601"},
        // A large change needs no more than three digits.
        {0.5, -0.25, "0.5", "\u22120.25"},
        // No change, or from 0.
        {0.25, 0.25, "0.25", "0.25"},
        {0.0, 0.00123, "0", "0.00123"},
    };
    for (const auto& c : cases) {
        const brelvik::lesson::BeforeAfter move = WrittenMove(c.before, c.after, Digits::Rounded);
        EXPECT_EQ(c.beforeText, move.before) << c.before;
        EXPECT_EQ(c.afterText, move.after) << c.after;
    }
    // Exactly, the exact texts.
    EXPECT_EQ("21.0837", WrittenMove(21.0837, 21.084112, Digits::Exact).before);
}

TEST(Written, PercentagesKeepThreeSignificantDigitsAtAnySize)
{
    EXPECT_EQ("7.48 %", Percent(0.07481));
    EXPECT_EQ("1.3e\u221205 %", Percent(1.3e-7));
    EXPECT_EQ("0 %", Percent(0.0));
}

}  // namespace
