#pragma once

// An allocator for the prepared table's inputs, which each epoch reads a row
// at a time in a random order: on a table of many megabytes nearly every row
// lies on a 4 KB page of its own, and the page walks of those reads took
// much of an epoch's time. An array of at least kLargePage bytes is placed
// on whole 2 MB pages and, on Linux, marked for transparent huge pages
// (madvise on this allocation alone, before its pages are first touched), so
// that the processor's translation buffer covers the whole table. Smaller
// arrays come from operator new as before. The values stored are the same
// either way.

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace brelvik::fitting::detail {

inline constexpr std::size_t kLargePage = std::size_t(2) << 20;

template <typename T>
struct LargePageAllocator {
    using value_type = T;

    LargePageAllocator() noexcept = default;
    template <typename U>
    LargePageAllocator(const LargePageAllocator<U>&) noexcept
    {
    }

    static bool Large(std::size_t n) noexcept { return n >= kLargePage / sizeof(T); }

    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T) - kLargePage) {
            throw std::bad_array_new_length();
        }
        if (!Large(n)) {
            return static_cast<T*>(::operator new(n * sizeof(T)));
        }
        const std::size_t bytes = (n * sizeof(T) + kLargePage - 1) / kLargePage * kLargePage;
        void* memory = std::aligned_alloc(kLargePage, bytes);
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        // Only advice: where huge pages are off or short, the pages stay small.
        madvise(memory, bytes, MADV_HUGEPAGE);
#endif
        return static_cast<T*>(memory);
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        if (Large(n)) {
            std::free(p);
        } else {
            ::operator delete(p);
        }
    }

    template <typename U>
    bool operator==(const LargePageAllocator<U>&) const noexcept
    {
        return true;
    }
};

// A table of doubles on large pages.
using LargeArray = std::vector<double, LargePageAllocator<double>>;

}  // namespace brelvik::fitting::detail
