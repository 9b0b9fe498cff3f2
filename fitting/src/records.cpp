// Reading the input and cutting it into records (see records.h). Find is
// the scan every byte of a CSV file passes through: outside quotes it skips
// to the next line end or quote with a table lookup; inside quotes it counts
// the line breaks, so that the next record knows its line.
#include "records.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "cells.h"

namespace brelvik::fitting::reading {

std::size_t Input::Read(std::string& buffer, std::size_t count)
{
    CheckInterrupted();
    if (descriptor_ < 0) {
        const std::size_t got = std::min(count, text_.size());
        buffer.append(text_.substr(0, got));
        text_.remove_prefix(got);
        return got;
    }
    const std::size_t start = buffer.size();
    buffer.resize(start + count);
    for (;;) {
        const ssize_t got = read(descriptor_, buffer.data() + start, count);
        if (got >= 0) {
            buffer.resize(start + std::size_t(got));
            return std::size_t(got);
        }
        if (errno != EINTR) {
            const int error = errno;
            buffer.resize(start);
            throw DataError("cannot read " + source_ + ": " + std::strerror(error));
        }
        CheckInterrupted();
    }
}

bool Records::Next(char delimiter, std::string_view& record, std::int64_t& line)
{
    for (;;) {
        std::size_t length = 0;
        std::int64_t breaks = 0;
        if (!Find(delimiter, length, breaks)) {
            return false;
        }
        record = std::string_view(buffer_).substr(pos_, length);
        line = line_;
        line_ += breaks + 1;
        pos_ += length;
        // The line end: CRLF, LF or CR.
        if (pos_ < buffer_.size()) {
            pos_ += buffer_.compare(pos_, 2, "\r\n") == 0 ? 2 : 1;
        }
        if (!Trimmed(record).empty() ||
            (delimiter != 0 && delimiter != ' ' && record.find(delimiter) != std::string_view::npos)) {
            return true;
        }
    }
}

void Records::Fill()
{
    if (pos_ > 0 && pos_ >= buffer_.size() / 2) {
        buffer_.erase(0, pos_);
        pos_ = 0;
    }
    ended_ = input_.Read(buffer_, block_) == 0;
    block_ = std::min(2 * block_, kBlock);
}

bool Records::Find(char delimiter, std::size_t& length, std::int64_t& breaks)
{
    std::size_t scan = pos_;
    bool quoted = false;
    breaks = 0;
    for (;;) {
        // Outside quotes only a line end or a quote stops the scan.
        const char* const data = buffer_.data();
        const std::size_t size = buffer_.size();
        if (!quoted) {
            while (scan < size && !kStops[static_cast<unsigned char>(data[scan])]) {
                ++scan;
            }
        }
        if (scan - pos_ > kLineLimit) {
            throw DataError(At(source_, line_) + ": longer than " + std::to_string(kLineLimit >> 20) +
                            " MiB; is this a table?");
        }
        if (scan >= size || (quoted && data[scan] == '"' && scan + 1 >= size)) {
            if (ended_) {
                if (scan >= size) {
                    if (scan == pos_) {
                        return false;
                    }
                    if (quoted) {
                        throw DataError(At(source_, line_) + ": a quoted cell is not closed");
                    }
                    length = scan - pos_;
                    return true;
                }
            } else {
                const std::size_t offset = scan - pos_;
                Fill();
                scan = pos_ + offset;
                continue;
            }
        }
        const char c = data[scan];
        if (quoted) {
            if (c == '"') {
                if (scan + 1 < size && data[scan + 1] == '"') {
                    scan += 2;
                    continue;
                }
                quoted = false;
            } else if (c == '\n' || (c == '\r' && (scan + 1 >= size || data[scan + 1] != '\n'))) {
                ++breaks;
            }
            ++scan;
            continue;
        }
        if (c == '\n' || c == '\r') {
            length = scan - pos_;
            return true;
        }
        // A quote opens a quoted cell only at the start of a cell (spaces before it aside).
        std::size_t before = scan;
        while (before > pos_ && (data[before - 1] == ' ' || data[before - 1] == '\t') &&
               data[before - 1] != delimiter) {
            --before;
        }
        quoted = delimiter != 0 && (before == pos_ || data[before - 1] == delimiter);
        ++scan;
    }
}

}  // namespace brelvik::fitting::reading
