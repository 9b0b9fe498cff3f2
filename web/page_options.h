#pragma once

// The page's query parameters, read and checked in C++ so that the page
// takes what the demonstration program takes, in the ranges of
// counting/experiment_ranges.h that its command line reads: rate, hidden and random-state
// set up the network as the program's options of those names do (and as the
// inside view's Start over does), speed paces runs as its --speed does, and
// step opens the experiment at that step of its run. The page's script only
// splits the query into names and values.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "training_run.h"

namespace brelvik::web {

// As many steps as brelvik-trainer --steps takes.
inline constexpr std::int64_t kMostSteps = 2147483647;

class PageOptions {
public:
    // Reads the parameter `name` with `value` into the options. Returns what is
    // wrong with it in one line ("rate takes a number from 0.001 to 10, not
    // 'fast'"), or an empty text when it is taken. A name the page does not
    // know, or one given twice, is refused; a refused value changes nothing.
    std::string Read(std::string_view name, std::string_view value);

    const counting::RunSettings& Settings() const noexcept { return settings_; }
    // 0 for full speed, else steps a second.
    int StepsPerSecond() const noexcept { return stepsPerSecond_; }
    // The step the experiment opens at.
    std::int64_t OpeningStep() const noexcept { return openingStep_; }

private:
    std::string ReadValue(std::string_view name, std::string_view value);

    counting::RunSettings settings_;
    int stepsPerSecond_ = 0;
    std::int64_t openingStep_ = 0;
    std::set<std::string, std::less<>> given_;
};

}  // namespace brelvik::web
