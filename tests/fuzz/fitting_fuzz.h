#pragma once

// What the fitting library's fuzz targets share: the reading options that an
// input's first two bytes choose (so that one input says how it is read and
// the fuzzer explores the options with the text), a comparison of two tables
// cell by cell, and the bytes the sanitizer's allocator holds, by which a
// target checks that what it read takes memory in proportion to its input.
#include <sanitizer/allocator_interface.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "brelvik/fitting/table.h"

namespace brelvik::fuzz {

inline void Require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

// The bytes the allocator holds now.
inline std::size_t AllocatedBytes()
{
    return __sanitizer_get_current_allocated_bytes();
}

// How an input is read, from its first three bytes, and its text after them.
// The first byte: bits 0-2 the delimiter (detected, ',', ';', tab, '|',
// space, or the second byte as it is), bits 3-4 the decimal mark (the
// default, '.', ',', or the second byte), bits 5-6 the header (detected,
// present, absent, or detected with the expected names the text's first
// line gives split at commas), bit 7 a stop asked for at the second byte's
// low two bits' read, plus one. The third byte, from 0xC0 (a quarter of the
// inputs: the others are faster), asks for the text to come after a blank
// line of 65535 - 16 N spaces (tabs where the delimiter is a space), N the
// byte less 0xBF, which the reader skips: its first block of 64 KiB then
// ends N × 16 bytes into the text, so that the text's records straddle the
// blocks, as in files larger than the fuzzer's inputs.
struct Reading {
    fitting::ReadOptions options;
    std::string_view text;
    int stopAt = 0;         // the read at which `interrupted` says stop; 0 never
    std::size_t blank = 0;  // the blank line's length before the text; 0 none
};

// The blank line, then the text.
inline std::string Padded(const Reading& reading)
{
    if (reading.blank == 0) {
        return std::string(reading.text);
    }
    std::string text(reading.blank, reading.options.delimiter == ' ' ? '\t' : ' ');
    text += '\n';
    text += reading.text;
    return text;
}

inline Reading ReadingFrom(std::string_view bytes)
{
    Reading reading;
    const auto byte = [&](std::size_t at) { return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0u; };
    const unsigned first = byte(0);
    const char raw = char(byte(1));
    reading.text = bytes.substr(std::min<std::size_t>(3, bytes.size()));
    if (byte(2) >= 0xC0) {
        reading.blank = 65535 - 16 * std::size_t(byte(2) - 0xBF);
    }
    static constexpr char kDelimiters[] = {0, ',', ';', '\t', '|', ' '};
    const unsigned delimiter = first & 7u;
    reading.options.delimiter = delimiter < 6 ? kDelimiters[delimiter] : raw;
    static constexpr char kDecimals[] = {0, '.', ','};
    const unsigned decimal = (first >> 3) & 3u;
    reading.options.decimal = decimal < 3 ? kDecimals[decimal] : raw;
    switch ((first >> 5) & 3u) {
    case 1:
        reading.options.header = fitting::HeaderMode::Present;
        break;
    case 2:
        reading.options.header = fitting::HeaderMode::Absent;
        break;
    case 3: {
        const std::string_view line = reading.text.substr(0, reading.text.find_first_of("\r\n"));
        for (std::size_t pos = 0; pos <= line.size();) {
            const std::size_t end = std::min(line.find(',', pos), line.size());
            reading.options.expectedNames.emplace_back(line.substr(pos, end - pos));
            pos = end + 1;
        }
        break;
    }
    default:
        break;
    }
    if ((first & 0x80u) != 0) {
        reading.stopAt = int(byte(1) & 3u) + 1;
    }
    return reading;
}

inline bool SameCell(const fitting::Column& a, const fitting::Column& b, std::size_t row)
{
    if (a.IsNumber(row) || b.IsNumber(row)) {
        return a.IsNumber(row) && b.IsNumber(row) &&
               std::bit_cast<std::uint64_t>(a.Number(row)) == std::bit_cast<std::uint64_t>(b.Number(row));
    }
    return a.IsMissing(row) == b.IsMissing(row) && a.Text(row) == b.Text(row);
}

// Whether two tables hold the same columns, names and cells; with `how`, also
// the same source, rows' lines and way of reading.
inline bool SameTable(const fitting::Table& a, const fitting::Table& b, bool how)
{
    if (a.rows != b.rows || a.ColumnCount() != b.ColumnCount()) {
        return false;
    }
    if (how && (a.source != b.source || a.fann != b.fann || a.fannInputs != b.fannInputs || a.header != b.header ||
                a.headerReason != b.headerReason || a.delimiter != b.delimiter || a.decimal != b.decimal)) {
        return false;
    }
    for (std::size_t row = 0; how && row < a.rows; ++row) {
        if (a.lines[row] != b.lines[row]) {
            return false;
        }
    }
    for (std::size_t column = 0; column < a.ColumnCount(); ++column) {
        const fitting::Column& x = a.columns[column];
        const fitting::Column& y = b.columns[column];
        if (x.name != y.name || x.size() != a.rows || y.size() != b.rows || x.Missing() != y.Missing() ||
            x.Texts() != y.Texts()) {
            return false;
        }
        for (std::size_t row = 0; row < a.rows; ++row) {
            if (!SameCell(x, y, row)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace brelvik::fuzz
