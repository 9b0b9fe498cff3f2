/*
 * Scores a network on the counting task by running a copy over every input pattern. Per count it
 * tallies outputs the window shows correctly and patterns whose right output is largest. It also
 * gathers the mean squared error, per-unit saturation and mean hidden activations by count.
 * ReportLine and WriteSummary then format a finished Score as a progress line and a table.
 */
#include "scoring.h"

#include <bit>
#include <charconv>
#include <cstdio>
#include <ostream>
#include <stdexcept>

namespace brelvik::counting {
namespace {

// Tracks, per unit, whether every activation seen so far lay near 0, near 1,
// or near one of the two.
class SaturationTally {
public:
    // Each flag starts true and can only be cleared, so a unit keeps it only if every added
    // activation met it.
    explicit SaturationTally(std::size_t units) : low_(units, true), high_(units, true), either_(units, true) {}

    void Add(std::span<const double> activations)
    {
        for (std::size_t u = 0; u < activations.size(); ++u) {
            const bool low = activations[u] <= kSaturationMargin;
            const bool high = activations[u] >= 1.0 - kSaturationMargin;
            low_[u] = low_[u] && low;
            high_[u] = high_[u] && high;
            // either_ is kept apart from low_ and high_: a unit at 0 on some patterns and 1 on
            // others counts as saturated but not as constant.
            either_[u] = either_[u] && (low || high);
        }
    }

    Saturation Result() const
    {
        Saturation result;
        result.units = int(either_.size());
        for (std::size_t u = 0; u < either_.size(); ++u) {
            result.saturated += either_[u] ? 1 : 0;
            result.constant += (low_[u] || high_[u]) ? 1 : 0;
        }
        return result;
    }

private:
    std::vector<bool> low_;
    std::vector<bool> high_;
    std::vector<bool> either_;
};

}  // namespace

bool ShownCorrectly(std::span<const double> outputs, int count)
{
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        // Only the output at the count must be ticked, and every other output must be clear. A
        // value between the two thresholds anywhere fails the pattern.
        const bool right = int(k) == count ? ShowsTicked(outputs[k]) : ShowsClear(outputs[k]);
        if (!right) {
            return false;
        }
    }
    return true;
}

bool LargestIs(std::span<const double> outputs, int count)
{
    if (count < 0 || std::size_t(count) >= outputs.size()) {
        return false;
    }
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        // Written as !(a > b) so that a tie, or a NaN on either side, fails.
        if (int(k) != count && !(outputs[std::size_t(count)] > outputs[k])) {
            return false;
        }
    }
    return true;
}

template <typename Intermediate>
Score ScoreNetwork(const TBrelvikOf<Intermediate>& net)
{
    const std::int16_t inputs = net.NumInputs();
    if (inputs > kMaxScoredInputs || net.NumOutputs() != inputs + 1) {
        throw std::invalid_argument("scoring needs n inputs and n + 1 outputs, n at most 20");
    }
    // Inputs are set and propagated on the copy, which leaves the caller's network and its
    // activations unchanged.
    TBrelvikOf<Intermediate> probe(net);
    Score score;
    // Ten inputs give 1 << 10 = 1024 patterns, one per combination of bits.
    score.patterns = 1 << inputs;
    score.perCount.resize(std::size_t(inputs) + 1);
    SaturationTally hidden(std::size_t(net.NumHidden()));
    SaturationTally outputs(std::size_t(net.NumOutputs()));
    long double squares = 0.0L;
    score.hiddenByCount.assign(std::size_t(net.NumHidden()), std::vector<double>(std::size_t(inputs) + 1, 0.0));

    for (unsigned pattern = 0; pattern < unsigned(score.patterns); ++pattern) {
        for (std::int16_t i = 0; i < inputs; ++i) {
            probe.SetInput(i, (pattern >> i) & 1u ? 1.0 : 0.0);
        }
        probe.Propagate();
        // The count is the number of set bits: pattern 0b1011 turns on inputs 0, 1 and 3, so
        // output 3 is the target.
        const int count = std::popcount(pattern);
        const auto out = probe.Outputs();
        for (std::size_t k = 0; k < out.size(); ++k) {
            // Squares are summed in long double and divided only once, at the end.
            const long double error = (long double)out[k] - (int(k) == count ? 1.0L : 0.0L);
            squares += error * error;
        }
        CountScore& tally = score.perCount[std::size_t(count)];
        ++tally.patterns;
        tally.shown += ShownCorrectly(out, count) ? 1 : 0;
        tally.largest += LargestIs(out, count) ? 1 : 0;
        hidden.Add(probe.Hidden());
        outputs.Add(out);
        for (std::size_t j = 0; j < score.hiddenByCount.size(); ++j) {
            score.hiddenByCount[j][std::size_t(count)] += probe.Hidden()[j];
        }
    }
    for (std::vector<double>& unit : score.hiddenByCount) {
        for (std::size_t count = 0; count < unit.size(); ++count) {
            // Every count from 0 to inputs has at least one pattern, so the divisor is never zero.
            // With 10 inputs, count 0 averages its single all-clear pattern.
            unit[count] /= double(score.perCount[count].patterns);
        }
    }

    for (const CountScore& tally : score.perCount) {
        score.shown += tally.shown;
        score.largest += tally.largest;
    }
    // With 1024 patterns and 11 outputs the sum of squares is divided by 11,264.
    score.mse = double(squares / ((long double)score.patterns * (long double)net.NumOutputs()));
    score.hidden = hidden.Result();
    score.outputs = outputs.Result();
    return score;
}

// These explicit instantiations match the extern declarations that callers compile against.
template Score ScoreNetwork(const TBrelvik&);
template Score ScoreNetwork(const TBrelvikDouble&);

namespace {

// printf's "%.10f" in the "C" locale, whatever locale the program has set (a
// window's toolkit sets the user's, where the decimal mark may be a comma):
// std::to_chars, or under Emscripten, whose C++ library lacks it for floating
// point, its printf, which knows no other locale.
std::string TenDecimals(double value)
{
    char text[400];
#if defined(__EMSCRIPTEN__)
    std::snprintf(text, sizeof text, "%.10f", value);
    return text;
#else
    // to_chars writes no terminator, so the string spans from the buffer's start to the returned
    // end pointer. The 400 bytes hold the roughly 309 integer digits of the largest double plus
    // ten decimals.
    return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 10).ptr);
#endif
}

}  // namespace

std::string ReportLine(std::int64_t step, const Score& score)
{
    const std::string patterns = std::to_string(score.patterns);
    return "step " + std::to_string(step) + " shown " + std::to_string(score.shown) + "/" + patterns + " largest " +
           std::to_string(score.largest) + "/" + patterns + " mse " + TenDecimals(score.mse);
}

void WriteSummary(std::ostream& out, const Score& score)
{
    char row[120];
    out << "count  patterns  shown  largest\n";
    for (std::size_t count = 0; count < score.perCount.size(); ++count) {
        const CountScore& tally = score.perCount[count];
        // The field widths line up each row under the header's column names.
        std::snprintf(row, sizeof row, "%5zu  %8d  %5d  %7d\n", count, tally.patterns, tally.shown, tally.largest);
        out << row;
    }
    std::snprintf(row, sizeof row, "total  %8d  %5d  %7d\n", score.patterns, score.shown, score.largest);
    out << row;
    std::snprintf(row, sizeof row, "saturated hidden %d/%d (constant %d) output %d/%d (constant %d)\n",
                  score.hidden.saturated, score.hidden.units, score.hidden.constant, score.outputs.saturated,
                  score.outputs.units, score.outputs.constant);
    out << row;
}

}  // namespace brelvik::counting
