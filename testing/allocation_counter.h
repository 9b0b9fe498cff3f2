#pragma once

#include <cstddef>
#include <cstdint>

namespace brelvik::test {

// Watches the global operator new and delete of this executable, which
// allocation_counter.cpp replaces (every form: plain, array, aligned and
// nothrow), from its construction on. It can also make an allocation fail:
// a nothrow form then returns null, any other form throws std::bad_alloc.
// One counter at a time; not for use from several threads at once.
class AllocationCounter {
public:
    AllocationCounter() noexcept;
    // Cancels a failure that has not happened yet.
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Blocks obtained since construction.
    std::int64_t Allocations() const noexcept;
    // Blocks obtained minus blocks released since construction.
    std::int64_t LiveBlocks() const noexcept;
    // Size in bytes of the largest block obtained since construction.
    std::size_t LargestBlock() const noexcept;
    // Bytes asked for since construction, in all blocks (released or not).
    std::size_t BytesObtained() const noexcept;
    // Makes the n-th allocation from now fail (1: the next one).
    void FailAllocation(std::int64_t n) noexcept;

private:
    std::int64_t allocationsAtStart_;
    std::int64_t releasesAtStart_;
    std::size_t bytesAtStart_;
};

}  // namespace brelvik::test
