// The extended variant's sigmoid takes a fast exponential and declines the
// arguments whose rounding it cannot vouch for; either way every result must
// be the double that the C library's long double exponential gives.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "brelvik/brelvik.h"
#include "extended_sigmoid.h"

namespace {

using brelvik::TBrelvik;
namespace fast = brelvik::extended_sigmoid;

double LibrarySigmoid(double x)
{
    return double(1.0L / (1.0L + std::exp(-static_cast<long double>(x))));
}

// |a - b| in units in the last place of the long double b.
long double Ulps(long double a, long double b)
{
    return std::fabs(a - b) / std::ldexp(1.0L, std::ilogb(b) - 63);
}

struct Spread {
    const char* name;
    double halfWidth;
};

void PrintTo(const Spread& spread, std::ostream* out)
{
    *out << spread.name;
}

class ExtendedSigmoidSpread : public testing::TestWithParam<Spread> {};

// Tiny arguments, the range of ordinary weighted sums, sums of saturated
// units, and the whole fast range.
INSTANTIATE_TEST_SUITE_P(Arguments, ExtendedSigmoidSpread,
                         testing::Values(Spread{"Tiny", 1e-6}, Spread{"Ordinary", 8.0}, Spread{"Large", 60.0},
                                         Spread{"FastRange", fast::kFastLimit}),
                         [](const testing::TestParamInfo<Spread>& param) { return std::string(param.param.name); });

TEST_P(ExtendedSigmoidSpread, EqualsTheLibraryExponentialsResultBitForBit)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> draw(-GetParam().halfWidth, GetParam().halfWidth);
    constexpr int kCount = 500'000;
    int declined = 0;
    long double worst = 0.0L;
    for (int n = 0; n < kCount; ++n) {
        const double x = draw(random);
        ASSERT_EQ(TBrelvik::Sigmoid(x), LibrarySigmoid(x)) << std::hexfloat << x;
        double result = 0.0;
        declined += fast::TrySigmoid(x, result) ? 0 : 1;
        worst = std::max(worst, Ulps(fast::Exp(-x), std::exp(-static_cast<long double>(x))));
    }
    // The guard is wide against an error of about an ulp, and it turns away
    // about one argument in 64, not more.
    EXPECT_LE(worst, 1.0L);
    EXPECT_LT(declined, kCount / 40);
}

// (Arguments below about -11356.5 raise FloatOverflow before either path.)
TEST(ExtendedSigmoid, DeclinesOutsideItsRangeAndLeavesTheEdgesToTheLibrary)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    for (const double x : {fast::kFastLimit, -fast::kFastLimit, 745.5, -745.5, 1e300, -1e300, kInfinity, -kInfinity,
                           std::numeric_limits<double>::quiet_NaN()}) {
        double result = 0.0;
        EXPECT_FALSE(fast::TrySigmoid(x, result)) << x;
    }
    for (const double x : {0.0, -0.0, 0x1p-1074, std::nextafter(fast::kFastLimit, 0.0),
                           std::nextafter(-fast::kFastLimit, 0.0), -745.5, 745.5, kInfinity}) {
        EXPECT_EQ(TBrelvik::Sigmoid(x), LibrarySigmoid(x)) << x;
    }
    EXPECT_EQ(TBrelvik::Sigmoid(0.0), 0.5);
}

}  // namespace
