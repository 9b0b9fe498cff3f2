/*
 * Hashes a network with 64-bit FNV-1a: the bit patterns of every double in each of kNetworkArrays'
 * arrays, in that order, eight bytes each, lowest byte first.
 */
#include "brelvik/fingerprint.h"

#include "bit_cast.h"

namespace brelvik {

template <typename Intermediate>
std::uint64_t Fingerprint(const TBrelvikOf<Intermediate>& net) noexcept
{
    constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325u;
    constexpr std::uint64_t kPrime = 0x100000001b3u;
    std::uint64_t hash = kOffsetBasis;
    for (const auto& array : kNetworkArrays<Intermediate>) {
        for (const double value : (net.*array.values)()) {
            // Hashing the bits rather than the value makes +0.0 and -0.0 give different
            // fingerprints.
            std::uint64_t bits = BitCast<std::uint64_t>(value);
            for (int byte = 0; byte < 8; ++byte) {
                hash = (hash ^ (bits & 0xffu)) * kPrime;
                bits >>= 8;
            }
        }
    }
    return hash;
}

template std::uint64_t Fingerprint(const TBrelvikOf<long double>& net) noexcept;
template std::uint64_t Fingerprint(const TBrelvikOf<double>& net) noexcept;

}  // namespace brelvik
