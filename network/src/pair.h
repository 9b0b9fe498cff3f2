#pragma once

// Two doubles in the lanes of one SSE2 register (NEON's on aarch64), and the
// few operations the library's pair loops share.

#include <cstdint>
#include <cstring>

#include "isa_namespace.h"

namespace brelvik {
inline namespace BRELVIK_ISA {

// A pair and its bit patterns. Operations on a pair are the same IEEE
// operations as on two doubles, lane by lane, so each lane rounds exactly as
// a scalar would.
using Pair = double __attribute__((vector_size(16)));
using PairBits = std::uint64_t __attribute__((vector_size(16)));

inline Pair LoadPair(const double* from) noexcept
{
    Pair pair;
    std::memcpy(&pair, from, sizeof pair);
    return pair;
}

inline void StorePair(double* to, Pair pair) noexcept
{
    std::memcpy(to, &pair, sizeof pair);
}

// The bits of a double's magnitude: all but the sign bit.
constexpr std::uint64_t kMagnitudeBits = ~(std::uint64_t{1} << 63);

// |x| of each lane, by clearing its sign bit: one instruction.
inline Pair Magnitude(Pair pair) noexcept
{
    return Pair(PairBits(pair) & kMagnitudeBits);
}

}  // namespace BRELVIK_ISA
}  // namespace brelvik
