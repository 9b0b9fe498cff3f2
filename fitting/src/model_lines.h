#pragma once

// A model file's lines as the reader takes them: one at a time from the
// stream, each bounded in length, so that reading a file never holds more
// than one line of the model's own and the text of one network (what
// LoadNetwork reads), whatever the file is: /dev/zero as a model stops at
// its first line, a line of a million bytes among a model's lines at the
// bound. Internal to the library: model_reader.cpp uses it.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace brelvik::fitting::detail {

// The longest first line read: the headers are shorter.
inline constexpr std::size_t kFirstLineLimit = 64;

// The input's lines, read through the stream's buffer a block at a time.
class LineInput {
public:
    LineInput(std::istream& in, const std::string& source) : in_(in), source_(source) {}

    // Appends the next line to `line`, its '\n' kept (none at the very end
    // of the input); false at the end. A line longer than `limit` bytes
    // (the newline not counted) is appended only up to limit + 1 bytes, and
    // `cut` is set. Throws DataError when the stream cannot be read.
    bool Next(std::string& line, std::size_t limit, bool& cut);

    // The number of the line last read, from 1.
    std::int64_t Number() const noexcept { return number_; }

private:
    bool Fill();

    std::istream& in_;
    const std::string& source_;
    std::vector<char> block_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
    std::int64_t number_ = 0;
};

// The text of a network as SaveNetwork writes it, from its first line
// (`header`, already read) on: its thirteen lines, each read up to the
// length LoadNetwork takes for the values it declares. It stops early, with
// what it has, at a line LoadNetwork will refuse (sizes it cannot take, a
// line too long, the end of the input), so that LoadNetwork names the line
// and the fault in its own words.
std::string NetworkText(LineInput& input, std::string header);

}  // namespace brelvik::fitting::detail
