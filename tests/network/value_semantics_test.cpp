// Copying and moving networks.
#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "brelvik/brelvik.h"
#include "counting_task.h"
#include "network_state.h"
#include "variants.h"

namespace {

using brelvik::RandomSource;
using brelvik::test::AllocationCounter;
using brelvik::test::ArrayBits;

template <typename Net>
class ValueSemantics : public testing::Test {
protected:
    RandomSource source;
    // Members are built in declaration order, so source must stay above original, which draws its
    // initial weights from it.
    Net original{10, 10, 11, 0.2, source};
};

using brelvik::test::Variants;
TYPED_TEST_SUITE(ValueSemantics, Variants);

// A moved-from network must report zero units in every layer and hold only empty arrays; the array
// name is printed on failure.
template <typename Net>
void ExpectEmpty(const Net& net)
{
    EXPECT_EQ(0, net.NumInputs());
    EXPECT_EQ(0, net.NumHidden());
    EXPECT_EQ(0, net.NumOutputs());
    for (const auto& [name, values] : brelvik::test::ArraysOf(net)) {
        EXPECT_TRUE(values.empty()) << name;
    }
}

TYPED_TEST(ValueSemantics, CopyIsDeepAndIndependent)
{
    const auto before = ArrayBits(this->original);
    TypeParam copy = this->original;
    brelvik::test::ExpectSameNetwork(this->original, copy);
    // Equal values alone would not prove a deep copy; different data pointers show the weights are
    // not shared.
    EXPECT_NE(this->original.InputHiddenWeights().data(), copy.InputHiddenWeights().data());

    // Training only the copy must leave the original's bits as they were while changing the
    // copy's.
    brelvik::counting::TrainSteps(copy, this->source, 10);
    EXPECT_EQ(before, ArrayBits(this->original));
    EXPECT_NE(before, ArrayBits(copy));
}

TYPED_TEST(ValueSemantics, CopyAssignmentReplacesSizesAndValues)
{
    const auto before = ArrayBits(this->original);
    // The target starts with other sizes and rate, so the assignment must replace both, not only
    // overwrite values.
    TypeParam copy(3, 4, 5, 0.5, this->source);
    copy = this->original;
    brelvik::test::ExpectSameNetwork(this->original, copy);

    brelvik::counting::TrainSteps(copy, this->source, 10);
    EXPECT_EQ(before, ArrayBits(this->original));
}

TYPED_TEST(ValueSemantics, MoveTakesTheBlocksOverWithoutAllocating)
{
    const auto before = ArrayBits(this->original);
    const double* weights = this->original.InputHiddenWeights().data();
    // The counter counts from here, so only the move itself is measured.
    const AllocationCounter counter;
    TypeParam moved(std::move(this->original));
    EXPECT_EQ(0, counter.Allocations());
    EXPECT_EQ(weights, moved.InputHiddenWeights().data());
    EXPECT_EQ(before, ArrayBits(moved));
    ExpectEmpty(this->original);
}

TYPED_TEST(ValueSemantics, MoveAssignmentReleasesTheOldBlocksWithoutAllocating)
{
    const auto before = ArrayBits(this->original);
    TypeParam target(3, 4, 5, 0.5, this->source);
    const AllocationCounter counter;
    target = std::move(this->original);
    EXPECT_EQ(0, counter.Allocations());
    // The target's old blocks are freed during the assignment, so the live count falls by ten
    // below where the counter started.
    EXPECT_EQ(-10, counter.LiveBlocks());
    EXPECT_EQ(10, target.NumInputs());
    EXPECT_EQ(0.2, target.LearningRate());
    EXPECT_EQ(before, ArrayBits(target));
    ExpectEmpty(this->original);
}

}  // namespace
