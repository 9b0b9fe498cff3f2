#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace brelvik::tools {

// A one-line bar of a run's progress, redrawn in place with a carriage return
// whenever the whole percentage or its note changes; the destructor blanks it.
class ProgressBar {
public:
    // `unit` names what is counted ("step 12/500").
    ProgressBar(std::ostream& out, std::int64_t total, const char* unit = "step");
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Draws the bar for `done`, followed by `note` (the held-out figures);
    // redrawn when the percentage or the note changes.
    void Update(std::int64_t done, const std::string& note = {});
    // Blanks the bar so that other output can take the line; the next Update
    // draws it again.
    void Clear();

private:
    std::ostream& out_;
    std::int64_t total_;
    const char* unit_;
    int percent_ = -1;
    std::string note_;
};

}  // namespace brelvik::tools
