#pragma once

// The input's bytes, from a descriptor or from memory, split into records:
// CSV rows, whose quoted cells may hold line breaks, or FANN's plain lines.
// Both readers share it, so the byte order mark, the three line ends, blank
// lines, the line numbers and the limit on a line's length are one code.
// The input streams through one buffer that holds at most about a record and
// a block: a file is never read whole.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "brelvik/fitting/table.h"

namespace brelvik::fitting::reading {

// Bytes asked of the input at a time: the first block small, so that a
// small file does not pay for a large buffer, then twice as many each time
// up to kBlock.
constexpr std::size_t kFirstBlock = std::size_t{1} << 16;
constexpr std::size_t kBlock = std::size_t{1} << 20;

// Bytes from a descriptor or from memory, a piece at a time.
class Input {
public:
    Input(int descriptor, const std::string& source, const ReadOptions& options)
        : descriptor_(descriptor), source_(source), options_(options)
    {
    }
    Input(std::string_view text, const std::string& source, const ReadOptions& options)
        : text_(text), source_(source), options_(options)
    {
    }

    // Appends up to `count` bytes to `buffer`; 0 at the end.
    std::size_t Read(std::string& buffer, std::size_t count);

private:
    void CheckInterrupted() const
    {
        if (options_.interrupted && options_.interrupted()) {
            throw Interrupted("reading " + source_ + " was interrupted");
        }
    }

    int descriptor_ = -1;
    std::string_view text_;
    const std::string& source_;
    const ReadOptions& options_;
};

// Splits the input into records: CSV rows (quoted cells may hold line
// breaks) or plain lines, ending in LF, CRLF or a lone CR.
class Records {
public:
    Records(Input& input, const std::string& source) : input_(input), source_(source) {}

    // Makes sure that the buffer holds `bytes` bytes from the current
    // position, or all that is left; returns what it holds.
    std::string_view Peek(std::size_t bytes)
    {
        while (buffer_.size() - pos_ < bytes && !ended_) {
            Fill();
        }
        return std::string_view(buffer_).substr(pos_);
    }

    // Skips a UTF-8 byte order mark at the start.
    void SkipByteOrderMark()
    {
        if (Peek(3).starts_with("\xEF\xBB\xBF")) {
            pos_ += 3;
        }
    }

    // The next record that is not blank, and the line it starts on; false at
    // the end. `delimiter` 0 reads plain lines, without quotes. The record
    // stays valid until the next call.
    bool Next(char delimiter, std::string_view& record, std::int64_t& line);

    std::int64_t Line() const noexcept { return line_; }

private:
    // Reads the next block into the buffer, first dropping what has been
    // read when that is half of it or more.
    void Fill();

    // Finds the end of the record at pos_: its length and the line breaks
    // inside its quotes. False when nothing is left.
    bool Find(char delimiter, std::size_t& length, std::int64_t& breaks);

    static constexpr std::array<bool, 256> kStops = [] {
        std::array<bool, 256> stops{};
        stops['\n'] = true;
        stops['\r'] = true;
        stops['"'] = true;
        return stops;
    }();

    Input& input_;
    const std::string& source_;
    std::string buffer_;
    std::size_t pos_ = 0;
    std::size_t block_ = kFirstBlock;
    bool ended_ = false;
    std::int64_t line_ = 1;
};

}  // namespace brelvik::fitting::reading
