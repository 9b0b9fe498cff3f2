#pragma once

// A fast path for the logistic function with long double intermediates that
// gives exactly the double that 1 / (1 + expl(-x)) rounds to, or declines.
//
// The C library's expl is slow (about 55 ns on x86-64, most of a small
// network's step). Here e^-x is formed in long double with an error of
// about half an ulp of the long double result, and so is the quotient; its
// rounding to double can then only differ from the rounding of the C
// library's quotient, which is within an ulp or two of the same value, when
// the quotient lies within a few ulps of the midpoint between two doubles.
// Those arguments (about one in sixty-four) are declined and the caller takes
// the C library's path, so that every result is the one expl would give.
//
// Method: -x = (64 e + j) ln2/64 + r with 0 <= j < 64 and |r| a little above
// ln2/128, so e^-x = 2^e 2^(j/64) e^r. 2^(j/64) is held as its nearest long
// double s_j with relative error t_j; e^r - 1 is the Taylor polynomial of
// degree 7. The reduction uses ln2/64 in two parts; the first has 34
// significant bits, so k ln2/64 is exact in double for every |k| < 2^19 and
// the first subtraction is exact by Sterbenz's lemma.

#include <cstdint>
#include <cstring>
#include <limits>

#include "bit_cast.h"
#include "portable_exp.h"

namespace brelvik {
inline namespace BRELVIK_ISA {
namespace extended_sigmoid {

// 2^(j/64) = value (1 + tail) to within 2^-117, value rounded to 64
// significant bits.
inline constexpr PowerOfTwo<long double> kPowersOfTwo[portable_exp::kTableSize] = {
    {0x8000000000000000P-63L, 0x0.0p+0},
    {0x8164D1F3BC030773P-63L, 0x1.ea3ef16f2d4f9p-65},
    {0x82CD8698AC2BA1D7P-63L, 0x1.e6aa2602af153p-66},
    {0x843A28C3ACDE4046P-63L, 0x1.a1c6e262c4f41p-67},
    {0x85AAC367CC487B15P-63L, -0x1.bdf68dd12f7bcp-66},
    {0x871F61969E8D1010P-63L, 0x1.b83a2291736bdp-66},
    {0x88980E8092DA8527P-63L, 0x1.603d1b81270dfp-65},
    {0x8A14D575496EFD9AP-63L, 0x1.dd8bcfd5a789ep-69},
    {0x8B95C1E3EA8BD6E7P-63L, -0x1.e22aebbbdca7ep-70},
    {0x8D1ADF5B7E5BA9E6P-63L, -0x1.10ef8c74f05e1p-65},
    {0x8EA4398B45CD53C0P-63L, 0x1.486f1997fc9bcp-66},
    {0x9031DC431466B1DCP-63L, 0x1.a7c2e447be173p-65},
    {0x91C3D373AB11C336P-63L, 0x1.bd15588b0bf3ap-68},
    {0x935A2B2F13E6E92CP-63L, -0x1.3728363dcfc29p-66},
    {0x94F4EFA8FEF70961P-63L, 0x1.3ff541ae5883bp-66},
    {0x96942D3720185A00P-63L, 0x1.efdcde7a5c1d6p-66},
    {0x9837F0518DB8A96FP-63L, 0x1.db73a2087d81bp-66},
    {0x99E0459320B7FA65P-63L, -0x1.7224029603f65p-67},
    {0x9B8D39B9D54E5539P-63L, -0x1.333da454fbce3p-65},
    {0x9D3ED9A72CFFB751P-63L, -0x1.b7181f83812c3p-67},
    {0x9EF5326091A111AEP-63L, -0x1.33636358a7282p-65},
    {0xA0B0510FB9714FC2P-63L, 0x1.40e858fa50486p-67},
    {0xA27043030C496819P-63L, -0x1.3cd885785a259p-65},
    {0xA43515AE09E6809EP-63L, 0x1.472ad54228d63p-68},
    {0xA5FED6A9B15138EAP-63L, 0x1.62967fdc53e2bp-67},
    {0xA7CD93B4E965356AP-63L, -0x1.28a92bfe65ba1p-65},
    {0xA9A15AB4EA7C0EF8P-63L, 0x1.fbca41ff08e0bp-66},
    {0xAB7A39B5A93ED337P-63L, 0x1.2f0fd85d2714bp-65},
    {0xAD583EEA42A14AC6P-63L, 0x1.b233bce27a183p-66},
    {0xAF3B78AD690A4375P-63L, -0x1.7ff1d047fa7a7p-67},
    {0xB123F581D2AC2590P-63L, -0x1.5b6203ce54c97p-65},
    {0xB311C412A9112489P-63L, 0x1.672b7a3b1604ap-66},
    {0xB504F333F9DE6484P-63L, 0x1.fa3beab2ee627p-66},
    {0xB6FD91E328D17791P-63L, 0x1.3d489829ad42fp-69},
    {0xB8FBAF4762FB9EE9P-63L, 0x1.30c9daaa3254ep-67},
    {0xBAFF5AB2133E45FBP-63L, 0x1.3fe3435ae44bfp-65},
    {0xBD08A39F580C36BFP-63L, -0x1.d9f7357ce53cap-66},
    {0xBF1799B67A731083P-63L, -0x1.004d89be9d3b2p-67},
    {0xC12C4CCA66709456P-63L, 0x1.4960cdf1103e1p-65},
    {0xC346CCDA24976407P-63L, 0x1.594bb684546a6p-67},
    {0xC5672A115506DADDP-63L, 0x1.427bd96fad837p-66},
    {0xC78D74C8ABB9B15DP-63L, -0x1.421df54428f54p-66},
    {0xC9B9BD866E2F27A3P-63L, -0x1.42a2faf3169adp-65},
    {0xCBEC14FEF2727C5DP-63L, -0x1.cb649bf38d1dfp-69},
    {0xCE248C151F8480E4P-63L, -0x1.27f81734238b6p-67},
    {0xD06333DAEF2B2595P-63L, -0x1.949dee857dca4p-67},
    {0xD2A81D91F12AE45AP-63L, 0x1.60c48d1b251a4p-68},
    {0xD4F35AABCFEDFA1FP-63L, 0x1.ac9aa11a27838p-66},
    {0xD744FCCAD69D6AF4P-63L, 0x1.123bdee5989abp-66},
    {0xD99D15C278AFD7B6P-63L, -0x1.bb37942cd34f6p-72},
    {0xDBFBB797DAF23755P-63L, 0x1.1e599960119cbp-66},
    {0xDE60F4825E0E9124P-63L, -0x1.420eeb3c4fa63p-67},
    {0xE0CCDEEC2A94E111P-63L, 0x1.ce838f7bd3fb3p-70},
    {0xE33F8972BE8A5A51P-63L, 0x1.5f764cd63724ep-69},
    {0xE5B906E77C8348A8P-63L, 0x1.0ebeee296df92p-67},
    {0xE8396A503C4BDC68P-63L, 0x1.0afac339c9db6p-65},
    {0xEAC0C6E7DD24392FP-63L, -0x1.a134ada5e4894p-67},
    {0xED4F301ED9942B84P-63L, 0x1.9e775e180431bp-66},
    {0xEFE4B99BDCDAF5CBP-63L, 0x1.2c3c3401d284ep-66},
    {0xF281773C59FFB13AP-63L, -0x1.8b561d464dc5ap-68},
    {0xF5257D152486CC2CP-63L, 0x1.022c3083999e5p-65},
    {0xF7D0DF730AD13BB9P-63L, -0x1.7b4b990dc3ab7p-72},
    {0xFA83B2DB722A033AP-63L, 0x1.fb76a3e6d0796p-66},
    {0xFD3E0C0CF486C175P-63L, -0x1.f05bdc941c2fep-66},
};

// The reduction's constants, the Taylor coefficients up to 1/6! and the fast
// range are the double variant's; ln 2 / 64 - kLn2HiN is held here to 64
// bits. Inside the fast range e^-x and the quotient lie far inside the normal
// range of a double.
using portable_exp::kC2;
using portable_exp::kC3;
using portable_exp::kC4;
using portable_exp::kC5;
using portable_exp::kC6;
using portable_exp::kFastLimit;
using portable_exp::kInvLn2N;
using portable_exp::kLn2HiN;
using portable_exp::kLn2LoN;
using portable_exp::kShift;
constexpr long double kLn2LoNExtended = 0x8E7BCD5E4F1D9CC0P-105L;
constexpr double kC7 = 1.0 / 5040;

// Quotients whose 11 bits below a double's last place lie within kGuard of
// the halfway pattern are declined. The two quotients differ by a few ulps
// at most; the guard leaves a wide margin.
constexpr std::uint64_t kHalfway = 0x400;
constexpr std::uint64_t kGuard = 16;

// e^y for |y| < kFastLimit, within about half an ulp. Only r itself needs long
// double: the terms of e^r - 1 from r^2/2 on are below 2^-16, so double
// precision (r to double, the polynomial in SSE registers) leaves them an
// error below 2^-66, and they run alongside the long double part.
[[gnu::always_inline]] inline long double Exp(double y)
{
    const double kd = y * kInvLn2N + kShift - kShift;
    const auto k = std::int32_t(kd);
    const PowerOfTwo<long double>& power = kPowersOfTwo[k & 63];
    const double scale = BitCast<double>(std::uint64_t(std::int64_t{(k >> 6) + 1023}) << 52);
    const double rHigh = y - kd * kLn2HiN;
    const double rd = rHigh - kd * kLn2LoN;
    const double rd2 = rd * rd;
    const double higher = rd2 * (kC2 + rd * kC3 + rd2 * (kC4 + rd * kC5) + rd2 * rd2 * (kC6 + rd * kC7));
    const long double r = rHigh - kd * kLn2LoNExtended;
    const long double p = r + higher;
    return (power.value + power.value * (power.tail + p)) * scale;
}

// The fast path reads the guard bits from the x87 format's 64-bit
// significand, held in the first eight bytes of the value. Any other long
// double (aarch64's 128-bit one, a 64-bit one) takes the C library's path
// every time.
#if defined(__i386__) || defined(__x86_64__)
inline constexpr bool kX87Format = std::numeric_limits<long double>::digits == 64;
#else
inline constexpr bool kX87Format = false;
#endif

// Sets result to double(1 / (1 + expl(-x))) and returns true, or returns
// false for the caller to compute it.
[[gnu::always_inline]] inline bool TrySigmoid(double x, double& result)
{
    if (!kX87Format || !(x > -kFastLimit && x < kFastLimit)) {
        return false;
    }
    const long double q = 1.0L / (1.0L + Exp(-x));
    std::uint64_t significand;
    std::memcpy(&significand, &q, sizeof significand);
    if (((significand - kHalfway + kGuard) & 0x7FF) < 2 * kGuard) {
        return false;
    }
    result = double(q);
    return true;
}

}  // namespace extended_sigmoid
}  // namespace BRELVIK_ISA
}  // namespace brelvik
