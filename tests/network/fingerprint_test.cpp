// Fingerprint: FNV-1a over the little-endian bytes of every value, arrays in
// field order. The expected hashes are computed from that definition outside
// the library (the offset basis for no bytes; the arrays of 1-1-1 networks
// whose four drawn values are u - 0.5 for the first four values u of a fresh
// source).
#include <cstdint>

#include <gtest/gtest.h>

#include "brelvik/fingerprint.h"
#include "variants.h"

namespace {

using brelvik::RandomSource;

template <typename Net>
class FingerprintOf : public testing::Test {
};

using brelvik::test::Variants;
TYPED_TEST_SUITE(FingerprintOf, Variants);

TYPED_TEST(FingerprintOf, HashesEveryValuesBytesInFieldOrder)
{
    using Net = TypeParam;
    RandomSource source;

    const Net empty(0, 0, 0, 0.2, source);
    EXPECT_EQ(0xcbf29ce484222325u, brelvik::Fingerprint(empty));  // no bytes: the offset basis

    Net oneInput(1, 0, 0, 0.2, source);
    oneInput.SetInput(0, 1.0);  // bytes 00 00 00 00 00 00 f0 3f
    EXPECT_EQ(0xaab1693229ba1db8u, brelvik::Fingerprint(oneInput));

    RandomSource fresh;
    Net net(1, 1, 1, 0.2, fresh);  // thresholds and weights drawn, everything else 0.0
    EXPECT_EQ(0xbcc504faf93e7142u, brelvik::Fingerprint(net));
    net.SetInput(0, 1.0);    // the first array
    net.SetTarget(0, 0.25);  // after the weights
    EXPECT_EQ(0x5bc0afa9681c02f2u, brelvik::Fingerprint(net));
}

}  // namespace
