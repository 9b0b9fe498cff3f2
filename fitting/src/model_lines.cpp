// Reading a model file a line at a time (model_lines.h). The bounds of a
// network's lines are those LoadNetwork keeps (brelvik/storage.h: 64 bytes
// and 32 for each value the line declares), worked out from its sizes line,
// so that a file is never read further than LoadNetwork would read it.

#include "model_lines.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <istream>
#include <string_view>

#include "brelvik/brelvik.h"
#include "brelvik/fitting/errors.h"

namespace brelvik::fitting::detail {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 16;
constexpr std::size_t kLineMargin = 64;
constexpr std::size_t kCharsPerValue = 32;

std::size_t LimitFor(std::int64_t values)
{
    return kLineMargin + std::size_t(values) * kCharsPerValue;
}

// The three sizes of a "sizes I H O" line, if it holds three that a
// network can take.
bool Sizes(std::string_view line, std::array<std::int64_t, 3>& sizes)
{
    constexpr std::string_view kSpace = " \t\r\n";
    std::size_t pos = 0;
    auto word = [&] {
        const std::size_t start = std::min(line.find_first_not_of(kSpace, pos), line.size());
        pos = std::min(line.find_first_of(kSpace, start), line.size());
        return line.substr(start, pos - start);
    };
    if (word() != "sizes") {
        return false;
    }
    for (std::int64_t& size : sizes) {
        const std::string_view text = word();
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
        if (text.empty() || error != std::errc{} || end != text.data() + text.size() || size < 0 ||
            size > MaxLayerSize) {
            return false;
        }
    }
    return word().empty();
}

}  // namespace

bool LineInput::Fill()
{
    if (ended_) {
        return false;
    }
    block_.resize(kBlock);
    std::streamsize got = 0;
    try {
        got = in_.rdbuf() == nullptr ? 0 : in_.rdbuf()->sgetn(block_.data(), std::streamsize(kBlock));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        throw DataError("cannot read " + source_ + ": " + error.what());
    }
    pos_ = 0;
    end_ = std::size_t(std::max<std::streamsize>(got, 0));
    ended_ = end_ == 0;
    return !ended_;
}

bool LineInput::Next(std::string& line, std::size_t limit, bool& cut)
{
    cut = false;
    if (pos_ == end_ && !Fill()) {
        return false;
    }
    ++number_;
    std::size_t length = 0;
    for (;;) {
        const char* const start = block_.data() + pos_;
        const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
        const std::size_t piece = newline != nullptr ? std::size_t(newline - start) : end_ - pos_;
        if (length + piece > limit) {
            // Longer than the limit: limit + 1 bytes tell so.
            const std::size_t take = limit + 1 - length;
            line.append(start, take);
            pos_ += take;
            cut = true;
            return true;
        }
        line.append(start, piece + (newline != nullptr));
        length += piece;
        pos_ += piece + (newline != nullptr);
        if (newline != nullptr || (pos_ == end_ && !Fill())) {
            return true;
        }
    }
}

std::string NetworkText(LineInput& input, std::string header)
{
    std::string text = std::move(header);
    bool cut = false;
    if (!input.Next(text, LimitFor(3), cut) || cut) {
        return text;
    }
    std::array<std::int64_t, 3> sizes{};
    const std::size_t sizesLine = text.find('\n') + 1;
    if (!Sizes(std::string_view(text).substr(sizesLine), sizes)) {
        return text;
    }
    const auto [inputs, hidden, outputs] = sizes;
    // The rate, then the fields in the order of storage.h.
    const std::int64_t counts[] = {1,       inputs, hidden, outputs, hidden, outputs, inputs * hidden, hidden * outputs,
                                   outputs, hidden, outputs};
    for (const std::int64_t count : counts) {
        if (count > TBrelvik::MaxElements || !input.Next(text, LimitFor(count), cut) || cut) {
            return text;
        }
    }
    return text;
}

}  // namespace brelvik::fitting::detail
