// Replaces the global operator new and delete family with versions that
// count blocks and can be told to fail, for AllocationCounter.
#include "allocation_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Running totals for the whole process. AllocationCounter records their values at its construction
// and reports the differences.
std::atomic<std::int64_t> allocations{0};
std::atomic<std::int64_t> releases{0};
std::atomic<std::size_t> largest{0};
std::atomic<std::size_t> bytes{0};
// Attempts left until the one that fails; 0 when none is to fail.
std::atomic<std::int64_t> attemptsUntilFailure{0};

// Returns a block of at least `size` bytes aligned to `alignment`, or null
// when it cannot be obtained or is to fail.
void* Obtain(std::size_t size, std::size_t alignment) noexcept
{
    // Takes one off the countdown atomically while it is positive, and the attempt that finds it
    // at 1 fails. With FailAllocation(3), the first two calls take it to 2 and then 1 and
    // allocate, the third takes it to 0 and returns null, and later calls find 0 and allocate.
    std::int64_t left = attemptsUntilFailure.load();
    while (left > 0 && !attemptsUntilFailure.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 1) {
        return nullptr;
    }
    // malloc(0) may return null, which would look like a failure here, so a zero-byte request asks
    // for one byte.
    const std::size_t asked = size == 0 ? 1 : size;
    void* block = nullptr;
    // malloc meets alignments up to max_align_t; larger ones need posix_memalign, whose blocks
    // free also releases, so Release need not know which of the two was used.
    if (alignment <= alignof(std::max_align_t)) {
        block = std::malloc(asked);
    } else if (posix_memalign(&block, alignment, asked) != 0) {
        block = nullptr;
    }
    if (block != nullptr) {
        // Only blocks actually obtained are counted. bytes and largest record the size asked for,
        // so a zero-byte request adds a block of 0 bytes.
        ++allocations;
        bytes += size;
        std::size_t seen = largest.load();
        // Raises largest to size unless another thread has already stored a bigger value.
        while (size > seen && !largest.compare_exchange_weak(seen, size)) {
        }
    }
    return block;
}

void* ObtainOrThrow(std::size_t size, std::size_t alignment)
{
    void* block = Obtain(size, alignment);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void Release(void* block) noexcept
{
    // Deleting null counts nothing, since nothing is released.
    if (block != nullptr) {
        ++releases;
        std::free(block);
    }
}

constexpr std::size_t kDefault = alignof(std::max_align_t);

}  // namespace

namespace brelvik::test {

AllocationCounter::AllocationCounter() noexcept
    : allocationsAtStart_(allocations.load()), releasesAtStart_(releases.load()), bytesAtStart_(bytes.load())
{
    // largest is a single process-wide maximum, so it is reset here instead of offset like the
    // other totals; a second live counter would restart the first one's LargestBlock.
    largest = 0;
}

AllocationCounter::~AllocationCounter()
{
    // Clears any countdown still pending, so no allocation fails after the counter is gone.
    attemptsUntilFailure = 0;
}

std::int64_t AllocationCounter::Allocations() const noexcept
{
    return allocations.load() - allocationsAtStart_;
}

std::int64_t AllocationCounter::LiveBlocks() const noexcept
{
    // Also counts releases of blocks obtained before construction, so the result can go below
    // zero.
    return Allocations() - (releases.load() - releasesAtStart_);
}

std::size_t AllocationCounter::LargestBlock() const noexcept
{
    return largest.load();
}

std::size_t AllocationCounter::BytesObtained() const noexcept
{
    return bytes.load() - bytesAtStart_;
}

void AllocationCounter::FailAllocation(std::int64_t n) noexcept
{
    // An n of 0 or less sets no failure, because Obtain counts down only from a positive value.
    attemptsUntilFailure = n;
}

}  // namespace brelvik::test

// Each throwing form goes through ObtainOrThrow and each nothrow form through Obtain, and every
// form of delete goes to Release.
void* operator new(std::size_t size)
{
    return ObtainOrThrow(size, kDefault);
}
void* operator new[](std::size_t size)
{
    return ObtainOrThrow(size, kDefault);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return ObtainOrThrow(size, std::size_t(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return ObtainOrThrow(size, std::size_t(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Obtain(size, kDefault);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Obtain(size, kDefault);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return Obtain(size, std::size_t(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return Obtain(size, std::size_t(alignment));
}

void operator delete(void* block) noexcept
{
    Release(block);
}
void operator delete[](void* block) noexcept
{
    Release(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    Release(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    Release(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    Release(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    Release(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    Release(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    Release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    Release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    Release(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    Release(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    Release(block);
}
