/*
 * Reads the page's query parameters one at a time into PageOptions, then checks them together in
 * Finish. Read refuses a repeated name before parsing and records a name only once its value is
 * taken, so a refused parameter may be given again. ReadValue parses each known name with strict
 * readers and writes a field only after its range check passes. The unit's text is kept raw,
 * because its valid range depends on hidden; Finish must therefore run after every Read. QueryFor
 * and UnitChoiceName write the values back in the form Read and Finish accept.
 */
#include "page_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "brelvik/number_text.h"
#include "brelvik/quoted_text.h"
#include "experiment_ranges.h"
#include "number_chars.h"

namespace brelvik::web {
namespace {

constexpr const char* kLayerNames[] = {"input", "hidden", "output"};

bool AllOf(std::string_view text, bool (*allowed)(char))
{
    // An empty text is refused here, so "" never reads as 0.
    return !text.empty() && std::all_of(text.begin(), text.end(), allowed);
}

// A whole number written in decimal digits only (no sign, no space, no
// hexadecimal), at most `most`; false for any other text.
bool ReadWhole(std::string_view text, std::uint64_t most, std::uint64_t& value)
{
    // Digits only, so a sign, a space or "0x" is refused before from_chars; "007" still reads as
    // 7.
    if (!AllOf(text, [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    const char* const end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // A number past the range of uint64 gives an error from from_chars; one above `most` is
    // refused by the comparison.
    return ec == std::errc{} && ptr == end && value <= most;
}

// A finite decimal number (digits, a point, an exponent; no NaN, no infinity,
// no hexadecimal); false for any other text.
bool ReadDecimal(std::string_view text, double& value)
{
    // The allowed characters leave out letters other than e and E, and the plus sign, so "nan",
    // "inf" and "+1" are refused; "1e-3" passes.
    if (!AllOf(text, [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-'; })) {
        return false;
    }
    const char* const end = text.data() + text.size();
    const auto [ptr, ec] = FromChars(text.data(), end, value);
    // isfinite refuses any result that is not finite, even when the text was accepted.
    return ec == std::errc{} && ptr == end && std::isfinite(value);
}

std::string Refused(std::string_view name, const std::string& takes, std::string_view value)
{
    return std::string(name) + " takes " + takes + ", not " + Quoted(value);
}

// A range's end as the program's messages write it: 0.001, 10.
std::string Written(double value)
{
    char text[32];
    // %g writes 0.001 as "0.001" and 10 as "10", without trailing zeros.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// "full, 1000, 100, 10 or 1".
std::string SpeedsWritten()
{
    std::string text = "full";
    // Every speed but the last gets ", " before it; the last gets " or ".
    for (std::size_t n = 0; n < counting::kPacedSpeeds.size(); ++n) {
        text += (n + 1 < counting::kPacedSpeeds.size() ? ", " : " or ") + std::to_string(counting::kPacedSpeeds[n]);
    }
    return text;
}

}  // namespace

std::string PageOptions::Read(std::string_view name, std::string_view value)
{
    // Only accepted names are in given_, so a name whose first value was refused can be given
    // again.
    if (given_.contains(name)) {
        return Quoted(name) + " is given twice";
    }
    std::string problem = ReadValue(name, value);
    if (problem.empty()) {
        given_.emplace(name);
    }
    return problem;
}

std::string PageOptions::ReadValue(std::string_view name, std::string_view value)
{
    std::uint64_t whole = 0;
    if (name == "rate") {
        double rate = 0.0;
        // The negated form also refuses any value that fails both comparisons.
        if (!ReadDecimal(value, rate) ||
            !(rate >= counting::kLeastLearningRate && rate <= counting::kMostLearningRate)) {
            return Refused(name,
                           "a number from " + Written(counting::kLeastLearningRate) + " to " +
                               Written(counting::kMostLearningRate),
                           value);
        }
        settings_.learningRate = rate;
    } else if (name == "hidden") {
        // ReadWhole enforces the upper bound; the lower bound is checked after it.
        if (!ReadWhole(value, std::uint64_t(counting::kMostHidden), whole) ||
            whole < std::uint64_t(counting::kLeastHidden)) {
            return Refused(name,
                           "a whole number from " + std::to_string(counting::kLeastHidden) + " to " +
                               std::to_string(counting::kMostHidden),
                           value);
        }
        settings_.hidden = std::int16_t(whole);
    } else if (name == "random-state") {
        // Refused beyond 32 bits, never cut to them.
        if (!ReadWhole(value, counting::kMostRandomState, whole)) {
            return Refused(name, "a whole number from 0 to " + std::to_string(counting::kMostRandomState), value);
        }
        settings_.randomState = std::uint32_t(whole);
    } else if (name == "speed") {
        // Each paced speed is compared with the value as text, in its decimal form, so "010" or
        // "10.0" is refused.
        const auto paced = std::find_if(counting::kPacedSpeeds.begin(), counting::kPacedSpeeds.end(),
                                        [value](int speed) { return value == std::to_string(speed); });
        if (value != "full" && paced == counting::kPacedSpeeds.end()) {
            return Refused(name, SpeedsWritten(), value);
        }
        // paced is dereferenced only when the value is not "full", so it is never the end iterator
        // here.
        stepsPerSecond_ = value == "full" ? 0 : *paced;
    } else if (name == "step") {
        if (!ReadWhole(value, std::uint64_t(kMostSteps), whole)) {
            return Refused(name, "a whole number from 0 to " + std::to_string(kMostSteps), value);
        }
        openingStep_ = std::int64_t(whole);
    } else if (name == "unit") {
        // Checked by Finish, once the hidden units are known.
        unitText_ = std::string(value);
    } else if (name == "stage") {
        // stage_ stays -1 until a stage is given; 0 to kLastStage are taken.
        if (!ReadWhole(value, kLastStage, whole)) {
            return Refused(name, "0, 1, 2, 3 or 4", value);
        }
        stage_ = int(whole);
    } else {
        // Any other name is refused, and nothing is stored.
        return "unknown parameter " + Quoted(name) +
               ": the page takes rate, hidden, random-state, speed, step, unit and stage";
    }
    return {};
}

std::string PageOptions::Finish()
{
    if (given_.contains("unit")) {
        // The last dash divides layer from number; with no dash the layer is empty and matches no
        // name, so the && stops before the substr runs.
        const std::size_t dash = unitText_.rfind('-');
        const std::string layer = dash == std::string::npos ? std::string() : unitText_.substr(0, dash);
        const int counts[] = {counting::kInputs, settings_.hidden, counting::kOutputs};
        std::uint64_t number = 0;
        for (int n = 0; n < 3; ++n) {
            // Inputs and hidden units from 1, outputs by their count from 0.
            const std::uint64_t first = n == 2 ? 0 : 1;
            // For "hidden-3" with 20 hidden units, the layer matches at n 1, first is 1, and 3 <
            // 21, so the unit is {1, 2}; "output-0" gives {2, 0}.
            if (layer == kLayerNames[n] && ReadWhole(std::string_view(unitText_).substr(dash + 1), 999, number) &&
                number >= first && number < first + std::uint64_t(counts[n])) {
                unit_ = UnitChoice{n, int(number - first)};
            }
        }
        if (!unit_) {
            return Refused("unit",
                           "input-1 .. input-" + std::to_string(counting::kInputs) + ", hidden-1 .. hidden-" +
                               std::to_string(settings_.hidden) + " or output-0 .. output-" +
                               std::to_string(counting::kOutputs - 1),
                           unitText_);
        }
    }
    // A stage given with step 0 is refused, since only a step taken has stages.
    if (stage_ >= 0 && openingStep_ < 1) {
        return "stage shows a stage of a step: it needs step 1 or more";
    }
    return {};
}

std::string UnitChoiceName(const UnitChoice& unit)
{
    // Undoes Finish's numbering: inputs and hidden units count from 1, outputs from 0.
    return std::string(kLayerNames[unit.layer]) + "-" + std::to_string(unit.index + (unit.layer == 2 ? 0 : 1));
}

std::string QueryFor(const counting::RunSettings& settings, int stepsPerSecond, std::int64_t step,
                     const std::optional<UnitChoice>& unit, int stage)
{
    std::string query = "?rate=" + NumberText(settings.learningRate) + "&hidden=" + std::to_string(settings.hidden) +
                        "&random-state=" + std::to_string(settings.randomState) +
                        "&speed=" + (stepsPerSecond == 0 ? std::string("full") : std::to_string(stepsPerSecond)) +
                        "&step=" + std::to_string(step);
    if (unit) {
        query += "&unit=" + UnitChoiceName(*unit);
    }
    // The stage is written only from step 1, as Finish requires.
    if (stage >= 0 && step >= 1) {
        query += "&stage=" + std::to_string(stage);
    }
    return query;
}

}  // namespace brelvik::web
