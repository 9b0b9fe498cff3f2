#pragma once

// The ranges of the window's experiments: the learning rates, hidden units,
// random states and speeds that the command line accepts and the inside
// view's controls offer, written once here so that the two never disagree.
// Plain numbers, no toolkit: the command line, the view and their tests read
// them alike.

#include <array>
#include <cstdint>
#include <limits>

namespace brelvik::counting {

inline constexpr double kLeastLearningRate = 0.001;
inline constexpr double kMostLearningRate = 10.0;
inline constexpr std::int16_t kLeastHidden = 1;
inline constexpr std::int16_t kMostHidden = 64;
// Every 32-bit state, and no more: a larger one is refused, never cut.
inline constexpr std::uint32_t kMostRandomState = std::numeric_limits<std::uint32_t>::max();

// The furthest step of a run that the window opens at (--step, Go to step),
// as many as the trainer's --steps takes: hours of training.
inline constexpr std::int64_t kMostStep = std::numeric_limits<std::int32_t>::max();

// The paced speeds of training runs, in steps a second, fastest first (0,
// full speed, is offered besides them). The fastest is a step per
// millisecond, the timers' resolution.
inline constexpr std::array<int, 4> kPacedSpeeds = {1000, 100, 10, 1};
inline constexpr int kMostStepsPerSecond = kPacedSpeeds.front();
// Runs paced at this many steps a second or fewer tell every step, so that
// the inside view shows each one's numbers.
inline constexpr int kEveryStepShownUpTo = 10;

}  // namespace brelvik::counting
