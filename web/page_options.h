#pragma once

// The page's query parameters, read and checked in C++ so that the page
// takes what the demonstration program takes, in the ranges of
// counting/experiment_ranges.h that its command line reads: rate, hidden and random-state
// set up the network as the program's options of those names do (and as the
// inside view's Start over does), speed paces runs as its --speed does,
// step opens the experiment at that step of its run (the last step taken as
// a Step, so that the inside view shows its numbers, as the program's --step
// does), unit selects a unit of the diagram ("input-1" .. "input-10",
// "hidden-1" .., "output-0" .. "output-10") and stage the stage of the step
// (0 the whole step, 1 .. 4). The page's script only splits the query into
// names and values. QueryFor writes the query back, for "Copy link".

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "training_run.h"

namespace brelvik::web {

// As many steps as brelvik-trainer --steps takes.
inline constexpr std::int64_t kMostSteps = 2147483647;

// A unit of the diagram as the query names it: its layer (0 input, 1 hidden,
// 2 output) and its index from 0.
struct UnitChoice {
    int layer = 0;
    int index = 0;
};

// The stages of a step: 0 the whole step, then the four in the network's order.
inline constexpr int kLastStage = 4;

class PageOptions {
public:
    // Reads the parameter `name` with `value` into the options. Returns what is
    // wrong with it in one line ("rate takes a number from 0.001 to 10, not
    // 'fast'"), or an empty text when it is taken. A name the page does not
    // know, or one given twice, is refused; a refused value changes nothing.
    std::string Read(std::string_view name, std::string_view value);
    // Once every parameter is read: what is wrong with them together (a unit
    // beyond the hidden units, a stage without a step), or an empty text.
    std::string Finish();

    const counting::RunSettings& Settings() const noexcept { return settings_; }
    // 0 for full speed, else steps a second.
    int StepsPerSecond() const noexcept { return stepsPerSecond_; }
    // The step the experiment opens at.
    std::int64_t OpeningStep() const noexcept { return openingStep_; }
    const std::optional<UnitChoice>& unit() const noexcept { return unit_; }
    // -1 when none is given.
    int stage() const noexcept { return stage_; }

private:
    std::string ReadValue(std::string_view name, std::string_view value);

    counting::RunSettings settings_;
    int stepsPerSecond_ = 0;
    std::int64_t openingStep_ = 0;
    std::string unitText_;
    std::optional<UnitChoice> unit_;
    int stage_ = -1;
    std::set<std::string, std::less<>> given_;
};

// "hidden-3" for the third hidden unit.
std::string UnitChoiceName(const UnitChoice& unit);

// The query that opens this experiment: "?rate=0.5&hidden=20&random-state=7&speed=10&step=1000",
// with "&unit=hidden-3" and "&stage=2" where given (a stage only from step 1).
std::string QueryFor(const counting::RunSettings& settings, int stepsPerSecond, std::int64_t step,
                     const std::optional<UnitChoice>& unit, int stage);

}  // namespace brelvik::web
