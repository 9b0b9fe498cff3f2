#pragma once

#include <cstdint>
#include <iosfwd>

namespace brelvik::tools {

// A one-line bar of a run's progress, redrawn in place with a carriage return
// whenever the whole percentage changes; the destructor blanks it.
class ProgressBar {
public:
    // `unit` names what is counted ("step 12/500").
    ProgressBar(std::ostream& out, std::int64_t total, const char* unit = "step");
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void Update(std::int64_t done);
    // Blanks the bar so that other output can take the line; the next Update
    // draws it again.
    void Clear();

private:
    std::ostream& out_;
    std::int64_t total_;
    const char* unit_;
    int percent_ = -1;
};

}  // namespace brelvik::tools
