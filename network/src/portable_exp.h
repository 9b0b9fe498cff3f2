#pragma once

// The natural exponential of a double, formed from IEEE double additions,
// subtractions and multiplications and exact bit operations only, each in a
// fixed order. It therefore gives the same bits with every compiler,
// optimisation level and instruction set, which the C library's exp does not
// promise (its results differ between libraries and between the code paths
// one library picks at run time). Error below 0.52 ulp.
//
// Method: x = (64 e + j) ln2/64 + r with 0 <= j < 64 and |r| a little above
// ln2/128, so that e^x = 2^e 2^(j/64) e^r. 2^(j/64) is held as its nearest
// double s_j with relative error t_j, so e^x = 2^e s_j (1 + t_j) e^r, which is
// formed as scale + scale (t_j + p(r)) with scale = 2^e s_j made by adding e
// to the exponent bits of s_j and p(r) = e^r - 1 by its Taylor polynomial of
// degree 6 (truncation error below 2^-64 relative). The reduction uses ln2/64
// in two parts; the first has 34 significant bits, so k ln2/64 is exact for
// every |k| < 2^19 and x - k ln2/64 is exact by Sterbenz's lemma.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "bit_cast.h"
#include "isa_namespace.h"
#include "pair.h"

namespace brelvik {
inline namespace BRELVIK_ISA {

// 2^(j/64) as value (1 + tail): value is 2^(j/64) rounded to the precision of
// Value (s_j above), tail its relative error (t_j).
template <typename Value>
struct PowerOfTwo {
    Value value;
    double tail;
};

namespace portable_exp {

constexpr int kTableBits = 6;
constexpr std::size_t kTableSize = std::size_t{1} << kTableBits;

// 2^(j/64) = value (1 + tail) to within 2^-105.
constexpr PowerOfTwo<double> kPowersOfTwo[kTableSize] = {
    {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.02c9a3e778061p+0, -0x1.160139cd8dc5dp-56},
    {0x1.059b0d3158574p+0, 0x1.cd2523567f613p-55},
    {0x1.0874518759bc8p+0, 0x1.0f74e61e6c861p-57},
    {0x1.0b5586cf9890fp+0, 0x1.79aa65d837b6dp-54},
    {0x1.0e3ec32d3d1a2p+0, 0x1.ebe3d702f9cd1p-60},
    {0x1.11301d0125b51p+0, -0x1.556522a2fbd0ep-54},
    {0x1.1429aaea92de0p+0, -0x1.1c923b9d5f416p-54},
    {0x1.172b83c7d517bp+0, -0x1.01b15eaa59348p-55},
    {0x1.1a35beb6fcb75p+0, 0x1.b898c3f1353bfp-55},
    {0x1.1d4873168b9aap+0, 0x1.aecf73e3a2f60p-54},
    {0x1.2063b88628cd6p+0, 0x1.a6f4144a6c38dp-55},
    {0x1.2387a6e756238p+0, 0x1.68efde3a8a894p-54},
    {0x1.26b4565e27cddp+0, 0x1.0472b981fe7f2p-55},
    {0x1.29e9df51fdee1p+0, 0x1.2f7e16d09ab31p-55},
    {0x1.2d285a6e4030bp+0, 0x1.b3782720c0ab4p-55},
    {0x1.306fe0a31b715p+0, 0x1.34d754db0abb6p-55},
    {0x1.33c08b26416ffp+0, 0x1.fdd395dd3f84ap-55},
    {0x1.371a7373aa9cbp+0, -0x1.24aedcc4b5068p-54},
    {0x1.3a7db34e59ff7p+0, -0x1.1d1e83e9436d2p-56},
    {0x1.3dea64c123422p+0, 0x1.59f48a72a4c6dp-55},
    {0x1.4160a21f72e2ap+0, -0x1.8a78f4817895bp-58},
    {0x1.44e086061892dp+0, 0x1.363ed60c2ac11p-59},
    {0x1.486a2b5c13cd0p+0, 0x1.ecce1daa10379p-57},
    {0x1.4bfdad5362a27p+0, 0x1.690cebb7aafb0p-56},
    {0x1.4f9b2769d2ca7p+0, -0x1.f94340071a38ep-55},
    {0x1.5342b569d4f82p+0, -0x1.8dec6bd0f385fp-56},
    {0x1.56f4736b527dap+0, 0x1.3350518fdd78ep-54},
    {0x1.5ab07dd485429p+0, 0x1.063e1e21c5409p-54},
    {0x1.5e76f15ad2148p+0, 0x1.432e62b64c035p-54},
    {0x1.6247eb03a5585p+0, -0x1.c33c53bef4da8p-55},
    {0x1.6623882552225p+0, -0x1.3cedd78565858p-54},
    {0x1.6a09e667f3bcdp+0, -0x1.3b3efbf5e2228p-54},
    {0x1.6dfb23c651a2fp+0, -0x1.367efb86da9eep-57},
    {0x1.71f75e8ec5f74p+0, -0x1.81f647e5a3ecfp-56},
    {0x1.75feb564267c9p+0, -0x1.619321e55e68ap-55},
    {0x1.7a11473eb0187p+0, -0x1.b32dcb94da51dp-56},
    {0x1.7e2f336cf4e62p+0, 0x1.5ebe1abd66c55p-57},
    {0x1.82589994cce13p+0, -0x1.369b6f13b3734p-54},
    {0x1.868d99b4492edp+0, -0x1.4d450d872576ep-54},
    {0x1.8ace5422aa0dbp+0, 0x1.db72fc1f0eab4p-55},
    {0x1.8f1ae99157736p+0, 0x1.bf68359f35f44p-56},
    {0x1.93737b0cdc5e5p+0, -0x1.da9b88b6c1e29p-58},
    {0x1.97d829fde4e50p+0, -0x1.2434322f4f9aap-54},
    {0x1.9c49182a3f090p+0, 0x1.1affc2b91ce27p-56},
    {0x1.a0c667b5de565p+0, -0x1.7c50422622263p-55},
    {0x1.a5503b23e255dp+0, -0x1.1bbd1d3bcbb15p-54},
    {0x1.a9e6b5579fdbfp+0, 0x1.469846e735ab3p-55},
    {0x1.ae89f995ad3adp+0, 0x1.c1a7792cb3387p-55},
    {0x1.b33a2b84f15fbp+0, -0x1.5c3d956dcaebap-58},
    {0x1.b7f76f2fb5e47p+0, -0x1.8d6f438ad9334p-57},
    {0x1.bcc1e904bc1d2p+0, 0x1.4ffd70a5fddcdp-56},
    {0x1.c199bdd85529cp+0, 0x1.36eae30af0cb3p-56},
    {0x1.c67f12e57d14bp+0, 0x1.4e08fd10959acp-55},
    {0x1.cb720dcef9069p+0, 0x1.76b2c6c921968p-57},
    {0x1.d072d4a07897cp+0, -0x1.fad5d3ffffa6fp-55},
    {0x1.d5818dcfba487p+0, 0x1.4a385a63d07a7p-56},
    {0x1.da9e603db3285p+0, 0x1.e5a50d5c192acp-55},
    {0x1.dfc97337b9b5fp+0, -0x1.2d52107b43e1fp-55},
    {0x1.e502ee78b3ff6p+0, 0x1.4b604603a88d3p-56},
    {0x1.ea4afa2a490dap+0, -0x1.ff7128fd391f0p-55},
    {0x1.efa1bee615a27p+0, 0x1.ec3bc41aa2008p-55},
    {0x1.f50765b6e4540p+0, 0x1.a64a931d185eep-55},
    {0x1.fa7c1819e90d8p+0, 0x1.7893b4d91cd9dp-56},
};

// The exponential's table: entry j as the reduction uses it, t_j and the bits
// of s_j less j << 46, so that adding k << 46 for k = 64 e + j gives the bits
// of 2^e s_j.
struct TableEntry {
    double tail;
    std::uint64_t bits;
};

constexpr std::array<TableEntry, kTableSize> MakeTable()
{
    std::array<TableEntry, kTableSize> table{};
    for (std::size_t j = 0; j < kTableSize; ++j) {
        table[j] = {kPowersOfTwo[j].tail,
                    BitCast<std::uint64_t>(kPowersOfTwo[j].value) - (std::uint64_t{j} << (52 - kTableBits))};
    }
    return table;
}

inline constexpr std::array<TableEntry, kTableSize> kTable = MakeTable();

constexpr double kInvLn2N = 0x1.71547652b82fep+6;  // 64 / ln 2
constexpr double kLn2HiN = 0x1.62e42fef80000p-7;   // ln 2 / 64, first 34 bits
constexpr double kLn2LoN = 0x1.1cf79abc9e3b4p-42;  // ln 2 / 64 - kLn2HiN
// Adding 1.5 * 2^52 rounds to an integer held in the low bits of the sum.
constexpr double kShift = 0x1.8p52;
constexpr double kC2 = 1.0 / 2;
constexpr double kC3 = 1.0 / 6;
constexpr double kC4 = 1.0 / 24;
constexpr double kC5 = 1.0 / 120;
constexpr double kC6 = 1.0 / 720;

// The fast range (-kFastLimit, kFastLimit): inside it 2^e s_j and e^x are
// normal doubles, far from overflow and underflow, so that the common case
// needs no rescaling. The long double sigmoid's fast path (extended_sigmoid.h)
// keeps to the same range.
constexpr double kFastLimit = 704.0;
// Largest x for which e^x rounds to a finite double.
constexpr double kOverflowEdge = 0x1.62e42fefa39efp+9;
// Smallest x for which e^x rounds to more than zero (e^x > 2^-1075).
constexpr double kUnderflowEdge = -0x1.74910d52d3051p+9;

// An index is below kTableSize (TableIndex), so it fits a std::size_t of any width.
inline void Look(std::uint64_t index, double& tail, std::uint64_t& bits)
{
    const TableEntry& entry = kTable[std::size_t(index)];
    tail = entry.tail;
    bits = entry.bits;
}

inline void Look(PairBits index, Pair& tail, PairBits& bits)
{
    const TableEntry& first = kTable[std::size_t(index[0])];
    const TableEntry& second = kTable[std::size_t(index[1])];
    tail = Pair{first.tail, second.tail};
    bits = PairBits{first.bits, second.bits};
}

// The parts of e^x = 2^e s_j (1 + sum), for |x| below 746.
template <typename V, typename U>
struct ExpParts {
    V sum;        // t_j + e^r - 1
    U scaleBits;  // the bits of 2^e s_j, the exponent field taken modulo 2^11
};

// The reduced argument: x = k ln2/64 + r.
template <typename V, typename U>
struct ReducedArgument {
    U k;  // in the low bits, two's complement
    V r;
};

// (The bit casts of lanes use the builtin rather than std::bit_cast, so that
// no template compiled for the baseline instruction set handles wider lanes.)
template <typename V, typename U>
[[gnu::always_inline]] inline ReducedArgument<V, U> ReduceArgument(V x)
{
    const V shifted = x * kInvLn2N + kShift;
    const V kd = shifted - kShift;
    return {__builtin_bit_cast(U, shifted), x - kd * kLn2HiN - kd * kLn2LoN};
}

// The table index of a reduced argument: j = k mod 64.
template <typename U>
[[gnu::always_inline]] inline U TableIndex(U k)
{
    return k & std::uint64_t{kTableSize - 1};
}

// The parts of e^x from its reduced argument and from t_j and the bits of
// s_j less j << 46, as looked up at TableIndex(k).
template <typename V, typename U>
[[gnu::always_inline]] inline ExpParts<V, U> Combine(const ReducedArgument<V, U>& argument, V tail, U bits)
{
    const V r = argument.r;
    const V r2 = r * r;
    const V sum = tail + r + r2 * (kC2 + r * kC3) + r2 * r2 * (kC4 + r * kC5 + r2 * kC6);
    return {sum, bits + (argument.k << (52 - kTableBits))};
}

// The parts of e^x, looked up in the table.
template <typename V, typename U>
[[gnu::always_inline]] inline ExpParts<V, U> PartsOf(V x)
{
    const ReducedArgument<V, U> argument = ReduceArgument<V, U>(x);
    V tail;
    U bits;
    Look(TableIndex(argument.k), tail, bits);
    return Combine(argument, tail, bits);
}

// e^x outside the fast range: NaN, infinities, results near the top of the
// range and results that are subnormal or zero. Kept out of line, so that the
// common case stays short.
[[gnu::noinline]] inline double ExpEdge(double x)
{
    if (x != x) {
        return x + x;
    }
    if (x > kOverflowEdge) {
        return std::numeric_limits<double>::infinity();
    }
    if (x < kUnderflowEdge) {
        return 0.0;
    }
    const auto [sum, scaleBits] = PartsOf<double, std::uint64_t>(x);
    if (x > 0) {
        // 2^e s_j can reach 2^1024: form e^x / 2^1009, then scale exactly.
        const double scale = BitCast<double>(scaleBits - (std::uint64_t{1009} << 52));
        return 0x1p1009 * (scale + scale * sum);
    }
    // Form e^x 2^1022, a normal double.
    const double scale = BitCast<double>(scaleBits + (std::uint64_t{1022} << 52));
    const double y = scale + scale * sum;
    if (y >= 1.0) {
        return y * 0x1p-1022;
    }
    // The result is subnormal and keeps only the bits of y above 2^-52.
    // Rounding y to those bits before scaling (1 + y has exactly them) avoids
    // rounding twice; lo carries what y and then 1 + y lost, so that the one
    // rounding is of (nearly) the exact value.
    const double lost = scale - y + scale * sum;
    const double hi = 1.0 + y;
    const double lo = 1.0 - hi + y + lost;
    return (hi + lo - 1.0) * 0x1p-1022;
}

}  // namespace portable_exp

// e^x, within 0.52 ulp, the same bits on every IEEE-754 platform; +inf above
// about 709.78, subnormal results down to about -745.13 and 0.0 below, NaN
// for NaN.
inline double PortableExp(double x)
{
    using namespace portable_exp;
    if (x > -kFastLimit && x < kFastLimit) {
        const auto [sum, scaleBits] = PartsOf<double, std::uint64_t>(x);
        const double scale = BitCast<double>(scaleBits);
        return scale + scale * sum;
    }
    return ExpEdge(x);
}

namespace portable_exp {

// Whether both lanes lie inside the fast range.
inline bool AllFast(Pair x)
{
    const auto fast = (x > -kFastLimit) & (x < kFastLimit);
    return fast[0] && fast[1];
}

// PortableExp of both lanes, the same bits as two scalar calls, when
// AllFast(x).
inline Pair FastExp(Pair x)
{
    const auto [sum, scaleBits] = PartsOf<Pair, PairBits>(x);
    const Pair scale = BitCast<Pair>(scaleBits);
    return scale + scale * sum;
}

}  // namespace portable_exp

}  // namespace BRELVIK_ISA
}  // namespace brelvik
