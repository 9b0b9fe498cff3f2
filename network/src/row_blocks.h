#pragma once

#include <cassert>
#include <cstddef>

#include "isa_namespace.h"

namespace brelvik {
inline namespace BRELVIK_ISA {

// Calls kernel.operator()<Rows>(first) for consecutive blocks of rows that
// cover 0 .. rows - 1: blocks of Largest rows, then at most one block each of
// Largest / 2, Largest / 4, ... 1 rows.
template <std::size_t Size, typename Kernel>
[[gnu::always_inline]] inline std::size_t InSmallerBlocks(std::size_t rows, std::size_t first, const Kernel& kernel)
{
    if (first + Size <= rows) {
        kernel.template operator()<Size>(first);
        first += Size;
    }
    if constexpr (Size > 1) {
        return InSmallerBlocks<Size / 2>(rows, first, kernel);
    } else {
        return first;
    }
}

template <std::size_t Largest, typename Kernel>
[[gnu::always_inline]] inline void InRowBlocks(std::size_t rows, const Kernel& kernel)
{
    std::size_t first = 0;
    for (; first + Largest <= rows; first += Largest) {
        kernel.template operator()<Largest>(first);
    }
    if constexpr (Largest > 1) {
        first = InSmallerBlocks<Largest / 2>(rows, first, kernel);
    }
    assert(first == rows);  // Every row visited once: Largest must be a power of two.
}

}  // namespace BRELVIK_ISA
}  // namespace brelvik
