#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "brelvik/brelvik.h"
#include "counting_task.h"

namespace brelvik::counting {

// An activation at most this far from 0 or from 1 is saturated: its slope
// y (1 - y) is below 0.001, so almost no error flows back through it.
inline constexpr double kSaturationMargin = 0.001;

// True when the window would show `count` correctly: output `count` ticked
// and every other output clear.
bool ShownCorrectly(std::span<const double> outputs, int count);

// True when output `count` is strictly larger than every other output (a tie
// is not a correct answer).
bool LargestIs(std::span<const double> outputs, int count);

// How the patterns of one count were answered.
struct CountScore {
    int patterns = 0;
    int shown = 0;    // shown correctly by the window
    int largest = 0;  // largest output at the count
};

// Of a layer's units: those whose activation lies within kSaturationMargin of
// 0 or of 1 on every pattern (they pass almost no error back, so their
// incoming weights have stopped learning), and of those the constant ones,
// near the same end on every pattern (they add nothing but a bias).
struct Saturation {
    int saturated = 0;
    int constant = 0;
    int units = 0;
};

// A network's answers on every possible input pattern of the counting task.
struct Score {
    int patterns = 0;
    int shown = 0;
    int largest = 0;
    // Mean of (output - target)^2 over every pattern and every output, as
    // FANN's MSE: the sum of squares is formed in long double and divided by
    // patterns x outputs.
    double mse = 0.0;
    std::vector<CountScore> perCount;  // indexed by count, 0 .. NumInputs
    Saturation hidden;
    Saturation outputs;
    // Each hidden unit's mean activation over the patterns of each count,
    // [unit][count]: the activations summed in double in the patterns' order
    // and divided by the count's patterns.
    std::vector<std::vector<double>> hiddenByCount;
};

// Largest number of inputs ScoreNetwork accepts (2^20 patterns).
inline constexpr std::int16_t kMaxScoredInputs = 20;

// Runs a copy of `net` on all 2^NumInputs input patterns (input i is 1.0 when
// bit i of the pattern's number is set) with the one-hot count as target, and
// scores the outputs; `net` itself is not touched. The network must have
// NumInputs + 1 outputs and at most kMaxScoredInputs inputs, otherwise
// std::invalid_argument is thrown.
template <typename Intermediate>
Score ScoreNetwork(const TBrelvikOf<Intermediate>& net);

extern template Score ScoreNetwork(const TBrelvik&);
extern template Score ScoreNetwork(const TBrelvikDouble&);

// The progress line of a run, "step <N> shown <S>/<P> largest <L>/<P> mse <E>",
// with E printed in fixed notation with ten digits after the point.
std::string ReportLine(std::int64_t step, const Score& score);

// A table of patterns, correctly shown and largest-correct answers per count,
// with totals, then the saturated hidden and output units.
void WriteSummary(std::ostream& out, const Score& score);

}  // namespace brelvik::counting
