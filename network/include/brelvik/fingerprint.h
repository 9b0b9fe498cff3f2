#pragma once

#include <cstdint>

#include "brelvik/brelvik.h"

namespace brelvik {

// A 64-bit hash of the exact bits of every value a network holds, for
// checking that two builds or two machines reached the same network.
//
// It is FNV-1a (64-bit: offset basis 0xcbf29ce484222325, prime
// 0x100000001b3) over the eight bytes of every value's IEEE-754 bit pattern,
// least significant byte first, for the arrays in the order of
// kNetworkArrays (Inputs, Hidden, Outputs, HiddenThresholds,
// OutputThresholds, InputHiddenWeights, HiddenOutputWeights, Targets,
// HiddenDeltas, OutputDeltas), each in element order. The sizes and the learning rate are not part of it.
template <typename Intermediate>
std::uint64_t Fingerprint(const TBrelvikOf<Intermediate>& net) noexcept;

extern template std::uint64_t Fingerprint(const TBrelvikOf<long double>& net) noexcept;
extern template std::uint64_t Fingerprint(const TBrelvikOf<double>& net) noexcept;

}  // namespace brelvik
