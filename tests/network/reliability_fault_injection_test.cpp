// Copies and loads of a network when memory cannot be obtained: the error
// reaches the caller as one of the library's errors, no block stays
// obtained, and an assignment that fails leaves its target as it was.

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "brelvik/brelvik.h"
#include "brelvik/storage.h"
#include "counting_task.h"
#include "network_state.h"
#include "out_of_memory.h"
#include "variants.h"

namespace {

using brelvik::RandomSource;
using brelvik::test::AllocationCounter;
using brelvik::test::ArrayBits;
using brelvik::test::ExpectOutOfMemoryKeepingNoBlock;

// Fixture: the member initializers build `source` and then `original`, and the constructor body
// then trains `original` for three counting steps, so every array holds trained values.
template <typename Net>
class FaultInjection : public testing::Test {
protected:
    FaultInjection() { brelvik::counting::TrainSteps(original, source, 3); }

    RandomSource source;
    Net original{10, 10, 11, 0.2, source};
};

using brelvik::test::Variants;
TYPED_TEST_SUITE(FaultInjection, Variants);

TYPED_TEST(FaultInjection, CopyFailingAtAnyBlockRaisesOutOfMemoryAndKeepsNoBlock)
{
    // Each pass makes a different block fail, from the first to the tenth.
    for (int failing = 1; failing <= 10; ++failing) {
        SCOPED_TRACE(testing::Message() << "block " << failing << " fails");
        ExpectOutOfMemoryKeepingNoBlock(failing, [this] { const TypeParam copy(this->original); });
    }
}

TYPED_TEST(FaultInjection, FailedCopyAssignmentLeavesItsTargetUnchanged)
{
    // The target's sizes (3-4-5) and rate (0.5) differ from the original's, so any partly done
    // assignment would show in its sizes, rate or arrays.
    TypeParam target(3, 4, 5, 0.5, this->source);
    target.SetInput(1, 1.0);
    target.Propagate();
    const auto before = ArrayBits(target);
    for (int failing = 1; failing <= 10; ++failing) {
        SCOPED_TRACE(testing::Message() << "block " << failing << " fails");
        ExpectOutOfMemoryKeepingNoBlock(failing, [&] { target = this->original; });
        EXPECT_EQ(3, target.NumInputs());
        EXPECT_EQ(0.5, target.LearningRate());
        EXPECT_EQ(before, ArrayBits(target));
    }
}

TYPED_TEST(FaultInjection, LoadFailingAtAnyAllocationRaisesOutOfMemory)
{
    std::ostringstream saved;
    brelvik::SaveNetwork(saved, this->original);
    const std::string text = saved.str();
    bool loadedWithoutFailure = false;
    // Fails allocation 1, 2, 3 and so on. The loop ends once a load completes having made fewer
    // allocations than the one set to fail; for example, a load making 40 allocations ends the
    // loop at failing = 41. The cap of 1000 bounds the loop.
    for (int failing = 1; !loadedWithoutFailure && failing < 1000; ++failing) {
        SCOPED_TRACE(testing::Message() << "allocation " << failing << " fails");
        std::istringstream in(text);
        AllocationCounter counter;
        counter.FailAllocation(failing);
        try {
            const TypeParam loaded = brelvik::LoadNetwork<typename brelvik::test::IntermediateOf<TypeParam>::type>(in);
            loadedWithoutFailure = counter.Allocations() < failing;
        } catch (const brelvik::OutOfMemory&) {
        } catch (const brelvik::Error& error) {
            // Any library error other than OutOfMemory, or a raw std::bad_alloc, counts as a wrong
            // translation of the failed allocation.
            ADD_FAILURE() << "a failed allocation raised " << error.what();
        } catch (const std::bad_alloc&) {
            ADD_FAILURE() << "std::bad_alloc escaped LoadNetwork";
        }
        EXPECT_EQ(0, counter.LiveBlocks());
    }
    EXPECT_TRUE(loadedWithoutFailure);
}

}  // namespace
