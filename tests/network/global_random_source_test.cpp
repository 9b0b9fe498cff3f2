// The process-wide random source, in an executable of its own so that
// nothing has drawn from it before.
#include <gtest/gtest.h>

#include "brelvik/brelvik.h"

namespace {

TEST(GlobalRandomSource, StartsAtStateZeroAndFeedsTheDefaultConstructor)
{
    brelvik::RandomSource& global = brelvik::RandomSource::Global();
    EXPECT_EQ(0u, global.State());

    // A network made without a source draws from the global one, as a fresh
    // source would: the first value 2^-32 becomes the first hidden threshold.
    const brelvik::TBrelvik net(10, 10, 11, 0.2);
    EXPECT_EQ(0x1p-32 - 0.5, net.HiddenThresholds()[0]);
    brelvik::RandomSource fresh;
    for (int n = 0; n < 231; ++n) {
        fresh.Next();
    }
    EXPECT_EQ(fresh.State(), global.State());
    EXPECT_EQ(&global, &brelvik::RandomSource::Global());
}

}  // namespace
