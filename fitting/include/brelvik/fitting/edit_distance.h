#pragma once

// How far apart two names are, for "did you mean" in messages.

#include <cstddef>
#include <string_view>

namespace brelvik::fitting {

// The fewest single-character insertions, deletions and substitutions that
// turn `a` into `b` (Levenshtein distance), byte by byte.
std::size_t EditDistance(std::string_view a, std::string_view b);

}  // namespace brelvik::fitting
