#pragma once

#include <cstddef>

#include "isa_namespace.h"

namespace brelvik {
inline namespace BRELVIK_ISA {

// Calls kernel.operator()<Rows>(first) for consecutive blocks of rows that
// cover 0 .. rows - 1: blocks of Largest rows, then at most one block each of
// Largest / 2, Largest / 4, ... 1 rows.
template <std::size_t Size, typename Kernel>
[[gnu::always_inline]] inline void InSmallerBlocks(std::size_t rows, std::size_t first, const Kernel& kernel)
{
    if (first + Size <= rows) {
        kernel.template operator()<Size>(first);
        first += Size;
    }
    if constexpr (Size > 1) {
        InSmallerBlocks<Size / 2>(rows, first, kernel);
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
        InSmallerBlocks<Largest / 2>(rows, first, kernel);
    }
}

}  // namespace BRELVIK_ISA
}  // namespace brelvik
