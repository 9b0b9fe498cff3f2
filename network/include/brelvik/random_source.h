#pragma once

#include <cstdint>

namespace brelvik {

// A linear congruential generator of uniform values in [0, 1).
// Each draw sets state := state * 134775813 + 1 (mod 2^32) and yields
// state / 2^32, so a fresh source first yields 2^-32.
//
// A source is its state and nothing else: RandomSource(source.State())
// yields the same values as `source` from then on, so a caller can store
// the state (beside a saved network, for instance) and resume exactly.
//
// A source is not safe to share between threads: Next changes the state
// without a lock. That holds for Global() too, which every network made or
// reset without a source of its own draws from; and threads that took turns
// on one source would get values in an order that changes from run to run.
// A program that makes networks in several threads gives each thread its
// own source, whose values then depend on nothing else:
//
//     std::vector<std::jthread> workers;
//     for (std::uint32_t seed = 0; seed < 4; ++seed) {
//         workers.emplace_back([seed] {
//             brelvik::RandomSource source(seed);
//             brelvik::TBrelvikDouble net(10, 10, 11, 0.2, source);
//             // ... train net on patterns drawn from `source` ...
//         });
//     }
class RandomSource {
public:
    // A fresh source, state 0.
    constexpr RandomSource() noexcept = default;
    // A source that continues from `state`, as returned by State().
    constexpr explicit RandomSource(std::uint32_t state) noexcept : state_(state) {}

    // Draws the next value, a multiple of 2^-32 in [0, 1).
    double Next() noexcept
    {
        state_ = state_ * 134775813u + 1u;
        return state_ * 0x1p-32;
    }

    // The state after the last draw (0 for a fresh source).
    std::uint32_t State() const noexcept { return state_; }

    // The one process-wide source: state 0 at start-up, never reseeded.
    static RandomSource& Global() noexcept;

private:
    std::uint32_t state_ = 0;
};

}  // namespace brelvik
