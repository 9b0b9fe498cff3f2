#pragma once

#include <array>
#include <charconv>
#include <string>

namespace brelvik {

// A number in the shortest form that reads back to the same value ("inf",
// "-inf" and "nan" for the values that are not finite).
template <typename T>
std::string NumberText(T value)
{
    std::array<char, 32> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    return std::string(text.data(), end);
}

}  // namespace brelvik
