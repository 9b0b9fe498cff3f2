/*
 * Builds flat benchmark input and target arrays: each pattern's inputs are drawn one by one from
 * the source, and its one-hot target and hot index are set from how many inputs came out on.
 */
#include "patterns.h"

#include <algorithm>

#include "counting_task.h"

namespace brelvik::bench {

Patterns::Patterns(std::int64_t inputs, std::int64_t outputs, RandomSource& source)
    : inputCount_(inputs), outputCount_(outputs)
{
    // With 10 inputs this gives 16,384 / 10 = 1638 patterns. With 2,000 inputs the quotient is 8,
    // so the floor of 16 applies instead.
    const std::int64_t count = std::max<std::int64_t>(16, 16'384 / std::max<std::int64_t>(inputs, 1));
    inputs_.assign(std::size_t(count * inputs), 0.0);
    targets_.assign(std::size_t(count * outputs), 0.0);
    for (std::int64_t p = 0; p < count; ++p) {
        std::int64_t on = 0;
        for (std::int64_t i = 0; i < inputs; ++i) {
            const bool ticked = counting::DrawTicked(source);
            inputs_[std::size_t(p * inputs + i)] = ticked ? 1.0 : 0.0;
            on += ticked ? 1 : 0;
        }
        // 10 inputs on with 4 outputs makes output 2 hot.
        const std::int64_t hot = on % outputs;
        targets_[std::size_t(p * outputs + hot)] = 1.0;
        hot_.push_back(hot);
    }
}

}  // namespace brelvik::bench
