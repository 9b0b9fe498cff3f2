// The stand-ins for floating-point std::to_chars and std::from_chars that the
// web build (Emscripten 3.1.6) compiles in their place (network/src/number_chars.h),
// held here to the native C++ library's results: the same text for random
// bit patterns of every float, double and long double, for ordinary values,
// and for the awkward ones (powers of two, whose lower gap is half the upper
// one, integers at the edge of fixed notation, subnormals, the extremes);
// and the same reading, end and error for the texts they write and for texts
// that are not numbers or only start with one.
#include "number_chars.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bit_cast.h"

namespace {

template <typename T>
std::string LibraryText(T value)
{
    char text[128];
    return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

// Values whose shortest text takes more than one guess: powers of two (every
// `stride`-th one and those at the ends of the range) and their neighbours,
// integers around 10^k, and the extremes.
template <typename T>
std::vector<T> AwkwardValues(int stride = 1)
{
    using Limits = std::numeric_limits<T>;
    std::vector<T> values = {
        Limits::min(), Limits::max(), Limits::denorm_min(), Limits::lowest(), Limits::epsilon(), T(0.1),
        T(0.2),        T(0.3),        T(1) / T(3),          T(2) / T(3)};
    const int least = Limits::min_exponent - Limits::digits;
    for (int e = least; e < Limits::max_exponent; ++e) {
        if ((e - least) % stride != 0 && e > least + 100 && e < Limits::max_exponent - 100) {
            continue;
        }
        const T power = std::ldexp(T(1), e);
        values.insert(values.end(), {power, std::nextafter(power, T(0)), std::nextafter(power, Limits::infinity())});
    }
    T ten = 1;
    for (int e = 0; e < 40 && ten < Limits::max() / 10; ++e, ten *= 10) {
        values.insert(values.end(), {ten, ten - 1, ten + 1, T(1) / ten, ten * T(123456789)});
    }
    return values;
}

template <typename T>
void ExpectSameText(T value)
{
    ASSERT_EQ(LibraryText(value), brelvik::number_chars::ShortestText(value)) << LibraryText(value);
    ASSERT_EQ(LibraryText(-value), brelvik::number_chars::ShortestText(-value));
}

TEST(NumberCharsStandIn, WritesTheLibrarysShortestTextForEveryKindOfDouble)
{
    std::mt19937_64 bits(20240611);
    for (int n = 0; n < 60'000; ++n) {
        const double value = brelvik::BitCast<double>(std::uint64_t(bits()));
        ExpectSameText(value);
    }
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int n = 0; n < 30'000; ++n) {
        ExpectSameText(unit(bits));
    }
    for (const double value : AwkwardValues<double>()) {
        ExpectSameText(value);
    }
    for (const double value : {0.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        ExpectSameText(value);
    }
}

TEST(NumberCharsStandIn, WritesTheLibrarysShortestTextForFloatAndLongDouble)
{
    std::mt19937_64 bits(7);
    for (int n = 0; n < 30'000; ++n) {
        ExpectSameText(brelvik::BitCast<float>(std::uint32_t(bits())));
    }
    for (const float value : AwkwardValues<float>()) {
        ExpectSameText(value);
    }
    std::uniform_real_distribution<long double> unit(0.0L, 1.0L);
    for (int n = 0; n < 5'000; ++n) {
        ExpectSameText(unit(bits));
        // Any finite long double: a random 64-bit significand with its top bit set, any exponent.
        ExpectSameText(std::ldexp((long double)(bits() | (1ull << 63)), int(bits() % 32000) - 16000 - 63));
    }
    for (const long double value : AwkwardValues<long double>(37)) {
        ExpectSameText(value);
    }
}

TEST(NumberCharsStandIn, SaysWhenTheTextDoesNotFit)
{
    char text[4];
    const auto result = brelvik::number_chars::ShortestChars(text, text + sizeof text, 0.125);
    EXPECT_EQ(result.ec, std::errc::value_too_large);
    EXPECT_EQ(result.ptr, text + sizeof text);
    const auto fits = brelvik::number_chars::ShortestChars(text, text + sizeof text, 0.25);
    EXPECT_EQ(std::string(text, fits.ptr), "0.25");
}

void ExpectSameReading(const std::string& text)
{
    const char* const first = text.data();
    const char* const last = first + text.size();
    double library = -7.5;
    double standIn = -7.5;
    const auto expected = std::from_chars(first, last, library);
    const auto got = brelvik::number_chars::ReadChars(first, last, standIn);
    EXPECT_EQ(expected.ptr - first, got.ptr - first) << '"' << text << '"';
    EXPECT_EQ(int(expected.ec), int(got.ec)) << '"' << text << '"';
    EXPECT_EQ(brelvik::BitCast<std::uint64_t>(library), brelvik::BitCast<std::uint64_t>(standIn)) << '"' << text << '"';
}

TEST(NumberCharsStandIn, ReadsAsTheLibraryReads)
{
    const char* const texts[] = {"0",
                                 "-0",
                                 "1",
                                 "-1",
                                 "0.1",
                                 ".5",
                                 "5.",
                                 "-.5e3",
                                 "1e5",
                                 "1E+5",
                                 "1e-5",
                                 "1e",
                                 "1e+",
                                 "1e-x",
                                 "1.5e3.2",
                                 "+1",
                                 " 1",
                                 "",
                                 "-",
                                 ".",
                                 "-.",
                                 "e5",
                                 "0x1p3",
                                 "00012",
                                 "1_000",
                                 "1,5",
                                 "inf",
                                 "-INF",
                                 "Infinity",
                                 "infinit",
                                 "infx",
                                 "nan",
                                 "-NaN",
                                 "nan(abc_12)",
                                 "nan(",
                                 "nan(a b)",
                                 "nanx",
                                 "1e400",
                                 "-1e400",
                                 "1e-400",
                                 "2e-324",
                                 "3e-324",
                                 "2.4703282292062327e-324",
                                 "2.4703282292062328e-324",
                                 "1e-310",
                                 "1.7976931348623157e308",
                                 "1.7976931348623158e308",
                                 "1.7976931348623159e308",
                                 "0.000000000000000000000000000000000000000000000000000000000000001e-300",
                                 "0e999999",
                                 "123456789012345678901234567890"};
    for (const char* text : texts) {
        ExpectSameReading(text);
    }
    std::mt19937_64 bits(11);
    for (int n = 0; n < 20'000; ++n) {
        const double value = brelvik::BitCast<double>(std::uint64_t(bits()));
        ExpectSameReading(LibraryText(value));
        ExpectSameReading(LibraryText(value) + "x");
    }
}

}  // namespace
