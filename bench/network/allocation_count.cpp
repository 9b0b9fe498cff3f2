// Counts every global allocation of the benchmark program, so that a benchmark
// can check that the timed operations allocate nothing.
#include "allocation_count.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Counts every request that reaches Obtain, including any that then fail; it is relaxed because
// only the running total is read, never as a sign that other memory is ready.
std::atomic<std::int64_t> allocations{0};

void* Obtain(std::size_t size, std::size_t alignment)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    // Rounds the size up to a whole number of alignments for aligned_alloc; for example, size 10
    // at alignment 64 gives 64. A size of zero asks for 1 byte or for one alignment instead.
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    // Alignments up to max_align_t go to malloc, and larger ones go to aligned_alloc; free
    // releases both, which is why every delete below calls std::free.
    void* block = alignment <= alignof(std::max_align_t) ? std::malloc(size == 0 ? 1 : size)
                                                          : std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
    return block;
}

}  // namespace

namespace brelvik::bench {

std::int64_t AllocationCount() noexcept
{
    return allocations.load(std::memory_order_relaxed);
}

}  // namespace brelvik::bench

// The throwing forms turn a null block into std::bad_alloc, while the nothrow forms return the
// null.
void* operator new(std::size_t size)
{
    if (void* block = Obtain(size, alignof(std::max_align_t))) {
        return block;
    }
    throw std::bad_alloc();
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (void* block = Obtain(size, std::size_t(alignment))) {
        return block;
    }
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Obtain(size, alignof(std::max_align_t));
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return Obtain(size, std::size_t(alignment));
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
