// The double variant's exponential: its accuracy against the long double
// exponential, its edges and special values, and its two-lane form.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "portable_exp.h"

namespace {

using brelvik::Pair;
using brelvik::PortableExp;

// PortableExp of both lanes as the double variant's layer kernel takes it:
// on the pair where both lanes lie in the fast range, lane by lane otherwise.
Pair PortableExp(Pair x)
{
    using namespace brelvik::portable_exp;
    if (AllFast(x)) {
        return FastExp(x);
    }
    return Pair{PortableExp(x[0]), PortableExp(x[1])};
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kLn2 = 0x1.62e42fefa39efp-1;
// Largest x whose e^x rounds to a finite double, and smallest whose e^x
// rounds to more than zero.
constexpr double kOverflowEdge = 0x1.62e42fefa39efp+9;
constexpr double kUnderflowEdge = -0x1.74910d52d3051p+9;

// Bound on the error, in units in the last place of the result.
constexpr long double kMaxUlps = 0.52L;

// |PortableExp(x) - e^x| in units in the last place of the double nearest
// e^x (2^-1074 for subnormal results), e^x taken in long double.
long double UlpError(double x)
{
    const long double exact = std::exp(static_cast<long double>(x));
    const double rounded = static_cast<double>(exact);
    const int exponent = rounded == 0.0 ? -1074 : std::max(std::ilogb(rounded) - 52, -1074);
    return std::fabs(static_cast<long double>(PortableExp(x)) - exact) / std::ldexp(1.0L, exponent);
}

TEST(PortableExp, ExactValuesAtTheEdges)
{
    struct Case {
        double x;
        double expected;
    };
    const double denormMin = std::numeric_limits<double>::denorm_min();
    const Case cases[] = {
        {0.0, 1.0},
        {-0.0, 1.0},
        {0x1p-60, 1.0},
        {-0x1p-60, 1.0},
        {std::nextafter(kOverflowEdge, kInfinity), kInfinity},
        {710.0, kInfinity},
        {1e308, kInfinity},
        {kInfinity, kInfinity},
        {kUnderflowEdge, denormMin},
        {std::nextafter(kUnderflowEdge, -kInfinity), 0.0},
        {-745.2, 0.0},
        {-1e308, 0.0},
        {-kInfinity, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(c.expected), std::bit_cast<std::uint64_t>(PortableExp(c.x)))
            << std::hexfloat << c.x;
    }
    EXPECT_TRUE(std::isnan(PortableExp(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(PortableExp(-std::numeric_limits<double>::quiet_NaN())));
}

// Where the reduction, the table or the scaling change their course: tiny
// arguments, the half steps of the table (±ln2/128) and ±ln2/2, either side of
// the fast range, the largest finite results (the nine arguments up to the
// overflow edge) and the subnormal results.
TEST(PortableExp, WithinBoundAtTheBoundariesOfEachStep)
{
    const double boundaries[] = {
        0x1p-53,
        -0x1p-53,
        0x1p-30,
        -0x1p-30,  // tiny
        kLn2 / 128,
        -kLn2 / 128,
        3 * kLn2 / 128,
        kLn2 / 2,
        -kLn2 / 2,  // reduction steps
        kLn2,
        -kLn2,
        1.0,
        -1.0,  // first scalings
        704.0,
        -704.0,
        709.0,
        kOverflowEdge - 0x1p-41,  // fast range, top
        -708.39641853226408,
        -708.4,
        -708.3,  // 2^-1022
        -720.0,
        -740.0,
        -744.5,
        -745.0,
        kUnderflowEdge + 1e-13,  // subnormal results
    };
    for (const double boundary : boundaries) {
        double x = boundary;
        for (int step = 0; step < 4; ++step) {
            x = std::nextafter(x, -kInfinity);
        }
        for (int step = 0; step < 9; ++step, x = std::nextafter(x, kInfinity)) {
            EXPECT_LT(UlpError(x), kMaxUlps) << std::hexfloat << x;
        }
    }
}

// The whole domain of finite, non-zero results, and [-1, 1] more densely.
TEST(PortableExp, WithinBoundOnMillionsOfSampledArguments)
{
    struct Range {
        double low;
        double high;
        int samples;
    };
    const Range ranges[] = {{-745.2, 709.8, 2'000'000}, {-1.0, 1.0, 1'000'000}};
    std::mt19937_64 engine(20261215);
    for (const Range& range : ranges) {
        std::uniform_real_distribution<double> argument(range.low, range.high);
        long double worst = 0;
        double worstX = 0;
        for (int i = 0; i < range.samples; ++i) {
            const double x = argument(engine);
            const long double error = UlpError(x);
            if (error > worst) {
                worst = error;
                worstX = x;
            }
        }
        EXPECT_LT(worst, kMaxUlps) << "in [" << range.low << ", " << range.high << "] at " << std::hexfloat << worstX;
    }
}

TEST(PortableExp, LanesGiveTheScalarBits)
{
    const double arguments[] = {0.0,    -0.3,  1e-20,  12.5,      -700.0,     705.0,
                                -740.0, 800.0, -800.0, kInfinity, -kInfinity, std::numeric_limits<double>::quiet_NaN()};
    for (const double a : arguments) {
        for (const double b : arguments) {
            const Pair lanes = PortableExp(Pair{a, b});
            EXPECT_EQ(std::bit_cast<std::uint64_t>(PortableExp(a)), std::bit_cast<std::uint64_t>(lanes[0])) << a;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(PortableExp(b)), std::bit_cast<std::uint64_t>(lanes[1])) << b;
        }
    }
}

}  // namespace
