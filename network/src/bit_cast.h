#pragma once

// brelvik::BitCast, the library's one name for reinterpreting an object's
// bits: std::bit_cast wherever the C++ library has it, and the compiler's
// builtin (of which GCC's and Clang's std::bit_cast are made) under
// Emscripten 3.1.6, whose C++ library predates std::bit_cast. Both are
// constexpr and compile to the same moves.

#include <bit>

namespace brelvik {

template <typename To, typename From>
[[nodiscard]] constexpr To BitCast(const From& from) noexcept
{
    static_assert(sizeof(To) == sizeof(From), "BitCast needs types of one size");
#if defined(__EMSCRIPTEN__) && !defined(__cpp_lib_bit_cast)
    return __builtin_bit_cast(To, from);
#else
    return std::bit_cast<To>(from);
#endif
}

}  // namespace brelvik
