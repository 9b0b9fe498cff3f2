#pragma once

#include <cstdint>
#include <typeinfo>

#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "brelvik/errors.h"

namespace brelvik::test {

// Runs `action` with its `failing`-th allocation failing (1: the first) and
// expects exactly OutOfMemory with its message to reach the caller and no
// block to stay obtained.
template <typename Action>
void ExpectOutOfMemoryKeepingNoBlock(std::int64_t failing, Action action)
{
    bool raised = false;
    AllocationCounter counter;
    counter.FailAllocation(failing);
    try {
        action();
    } catch (const Error& error) {
        raised = true;
        EXPECT_EQ(typeid(OutOfMemory), typeid(error)) << typeid(error).name();
        EXPECT_STREQ("Speicher reicht nicht aus", error.what());
    }
    const std::int64_t live = counter.LiveBlocks();
    EXPECT_TRUE(raised);
    EXPECT_EQ(0, live);
}

}  // namespace brelvik::test
