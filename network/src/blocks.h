#pragma once

#include <cassert>
#include <cstddef>

#include "isa_namespace.h"

namespace brelvik {
inline namespace BRELVIK_ISA {

// Calls kernel.operator()<Size>(first) for consecutive blocks that cover
// 0 .. count - 1 (rows of a weight matrix, or units of a layer): blocks of
// Largest, then at most one block each of Largest / 2, Largest / 4, ... 1.
template <std::size_t Size, typename Kernel>
[[gnu::always_inline]] inline std::size_t InSmallerBlocks(std::size_t count, std::size_t first, const Kernel& kernel)
{
    if (first + Size <= count) {
        kernel.template operator()<Size>(first);
        first += Size;
    }
    if constexpr (Size > 1) {
        return InSmallerBlocks<Size / 2>(count, first, kernel);
    } else {
        return first;
    }
}

template <std::size_t Largest, typename Kernel>
[[gnu::always_inline]] inline void InBlocks(std::size_t count, const Kernel& kernel)
{
    std::size_t first = 0;
    for (; first + Largest <= count; first += Largest) {
        kernel.template operator()<Largest>(first);
    }
    if constexpr (Largest > 1) {
        first = InSmallerBlocks<Largest / 2>(count, first, kernel);
    }
    assert(first == count);  // Every element visited once: Largest must be a power of two.
}

}  // namespace BRELVIK_ISA
}  // namespace brelvik
