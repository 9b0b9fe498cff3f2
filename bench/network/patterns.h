#pragma once

#include <cstdint>
#include <vector>

#include "brelvik/random_source.h"

namespace brelvik::bench {

// Training patterns of any width, each input drawn as the counting task draws
// its inputs (1.0 when ticked), and the target one-hot at the number of
// inputs that are on. For networks without exactly one output per possible
// count the hot output is that count modulo the number of outputs.
class Patterns {
public:
    // Draws enough patterns to vary the work without filling the cache:
    // about 16,384 input values, at least 16 patterns.
    Patterns(std::int64_t inputs, std::int64_t outputs, RandomSource& source);

    std::size_t Size() const noexcept { return hot_.size(); }
    // The input values of pattern p (Inputs() values).
    double* Inputs(std::size_t p) noexcept { return inputs_.data() + p * std::size_t(inputCount_); }
    // The target values of pattern p (Outputs() values, one of them 1.0).
    double* Targets(std::size_t p) noexcept { return targets_.data() + p * std::size_t(outputCount_); }
    // The index of pattern p's hot output.
    std::int64_t Hot(std::size_t p) const noexcept { return hot_[p]; }

private:
    std::int64_t inputCount_;
    std::int64_t outputCount_;
    std::vector<double> inputs_;
    std::vector<double> targets_;
    std::vector<std::int64_t> hot_;
};

}  // namespace brelvik::bench
