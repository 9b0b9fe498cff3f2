#pragma once

#include <array>
#include <charconv>
#include <string>

#if defined(__EMSCRIPTEN__)
// Emscripten 3.1.6's C++ library has no floating-point std::to_chars; the
// library's stand-in (network/src, on the include path of that build, which
// installs nothing) gives the same text.
#include "number_chars.h"
#endif

namespace brelvik {

// A number in the shortest form that reads back to the same value ("inf",
// "-inf" and "nan" for the values that are not finite).
template <typename T>
std::string NumberText(T value)
{
    std::array<char, 32> text{};
#if defined(__EMSCRIPTEN__)
    const auto end = ToChars(text.data(), text.data() + text.size(), value).ptr;
#else
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
#endif
    return std::string(text.data(), end);
}

}  // namespace brelvik
