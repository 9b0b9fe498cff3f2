// When the network obtains and releases memory, counted through the replaced
// global operator new.
#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "brelvik/brelvik.h"
#include "out_of_memory.h"
#include "variants.h"

namespace {

using brelvik::RandomSource;
using brelvik::test::AllocationCounter;
using Sizes = std::array<std::int16_t, 3>;

// An empty fixture, so that TYPED_TEST_SUITE runs each test below once for every network type
// listed in Variants.
template <typename Net>
class Allocation : public testing::Test {
};

using brelvik::test::Variants;
TYPED_TEST_SUITE(Allocation, Variants);

TYPED_TEST(Allocation, PropagateAndBackPropagateAllocateNothing)
{
    // The two sizes are the small 10-10-11 network and a 200-300-100 one, each built from its own
    // fresh RandomSource.
    for (const auto& [inputs, hidden, outputs] : {Sizes{10, 10, 11}, Sizes{200, 300, 100}}) {
        RandomSource source;
        TypeParam net(inputs, hidden, outputs, 0.2, source);
        for (std::int16_t i = 0; i < inputs; ++i) {
            net.SetInput(i, i % 2 == 0 ? 1.0 : 0.0);
        }
        net.SetTarget(1, 1.0);
        // The counter starts after construction and loading, so only the three Propagate and
        // BackPropagate rounds are counted, and they must allocate nothing.
        const AllocationCounter counter;
        for (int step = 0; step < 3; ++step) {
            net.Propagate();
            net.BackPropagate();
        }
        EXPECT_EQ(0, counter.Allocations()) << inputs << "-" << hidden << "-" << outputs;
    }
}

TYPED_TEST(Allocation, ConstructionObtainsOneBlockPerNonEmptyArray)
{
    // Each pair gives the sizes and the expected block count: 10 blocks for 10-10-11, two fewer
    // with no inputs, five fewer with no hidden or no output units, and none for 0-0-0.
    const std::pair<Sizes, int> cases[] = {
        {{10, 10, 11}, 10}, {{0, 4, 3}, 8}, {{4, 0, 3}, 5}, {{4, 3, 0}, 5}, {{0, 0, 0}, 0}};
    for (const auto& [sizes, blocks] : cases) {
        SCOPED_TRACE(testing::Message() << sizes[0] << "-" << sizes[1] << "-" << sizes[2]);
        const AllocationCounter counter;
        {
            RandomSource source;
            const TypeParam net(sizes[0], sizes[1], sizes[2], 0.2, source);
            EXPECT_EQ(blocks, counter.Allocations());
            // Allocations equal to LiveBlocks means construction freed nothing it obtained.
            EXPECT_EQ(blocks, counter.LiveBlocks());
        }
        // The network's scope has ended here, so its destructor must have returned every block.
        EXPECT_EQ(0, counter.LiveBlocks());
    }
}

TYPED_TEST(Allocation, OutOfMemoryAtAnyBlockReleasesTheBlocksObtained)
{
    // Failing blocks 1 to 10 cover each of the ten blocks a 10-10-11 network obtains, as counted
    // in the test above.
    for (int failing = 1; failing <= 10; ++failing) {
        SCOPED_TRACE(testing::Message() << "block " << failing << " fails");
        brelvik::test::ExpectOutOfMemoryKeepingNoBlock(failing, [] {
            RandomSource source;
            const TypeParam net(10, 10, 11, 0.2, source);
        });
    }
}

TYPED_TEST(Allocation, IntegerOverflowReleasesTheBlocksObtained)
{
    // The five one-layer arrays are obtained before the product overflows.
    const AllocationCounter counter;
    EXPECT_THROW(
        {
            RandomSource source;
            const TypeParam net(16384, 16384, 1, 0.2, source);
        },
        brelvik::IntegerOverflow);
    // Every block obtained before the throw must be released again.
    EXPECT_EQ(0, counter.LiveBlocks());
}

}  // namespace
