/*
 * Draws a one-line text progress bar on a stream. The line is rewritten only when the whole
 * percentage or the note changes, and it is blanked on Clear and on destruction.
 */
#include "progress_bar.h"

#include <ostream>
#include <string>

namespace brelvik::tools {
namespace {

constexpr int kBarWidth = 40;

}  // namespace

ProgressBar::ProgressBar(std::ostream& out, std::int64_t total, const char* unit)
    : out_(out), total_(total > 0 ? total : 1), unit_(unit)
{
    Update(0);
}

ProgressBar::~ProgressBar()
{
    Clear();
}

void ProgressBar::Update(std::int64_t done, const std::string& note)
{
    // Integer arithmetic gives the percentage: 250 done of 1000 is 25, so 25 * 40 / 100 = 10 cells
    // are filled. The constructor makes total_ at least 1, so this never divides by zero.
    const int percent = int(done * 100 / total_);
    if (percent == percent_ && note == note_) {
        return;
    }
    percent_ = percent;
    note_ = note;
    const int filled = percent * kBarWidth / 100;
    out_ << "\r[" << std::string(std::size_t(filled), '#') << std::string(std::size_t(kBarWidth - filled), ' ') << "] "
         << percent << "% " << unit_ << ' ' << done << "/" << total_ << (note.empty() ? "" : " ") << note << "\033[K"
         << std::flush;
}

void ProgressBar::Clear()
{
    out_ << "\r\033[K" << std::flush;
    percent_ = -1;
}

}  // namespace brelvik::tools
