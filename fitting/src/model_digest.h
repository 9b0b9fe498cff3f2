#pragma once

// The digest a model file ends with: FNV-1a (64-bit) of the model's content
// as SaveModel writes it, every byte before the digest line. The reader
// makes it again from the model it read, written out once more, so that a
// file is refused when any value, name or line of it differs from what was
// written, and not for a change that reads as the same model (line ends
// turned into CRLF). Internal to the library: the writer and the reader
// share it.

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "brelvik/fitting/model.h"

namespace brelvik::fitting::detail {

inline constexpr std::string_view kDigestKeyword = "digest fnv1a64";

// Hashes every byte written through it and passes it on to `next` (when not
// null).
class DigestBuffer : public std::streambuf {
public:
    explicit DigestBuffer(std::streambuf* next = nullptr) : next_(next) {}

    std::uint64_t Digest() const noexcept { return hash_; }
    // Whether `next` took fewer bytes than were written.
    bool Failed() const noexcept { return failed_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;

private:
    std::streambuf* next_;
    std::uint64_t hash_ = 0xcbf29ce484222325u;  // FNV-1a's offset basis
    bool failed_ = false;
};

// Writes the model's lines and networks, all of the file but its digest
// line (model_writer.cpp).
void WriteContent(std::ostream& out, const Model& model);

// The digest of the model's content.
std::uint64_t ContentDigest(const Model& model);

// "digest fnv1a64 0123456789abcdef\n".
std::string DigestLine(std::uint64_t digest);

// The digest of a line "digest fnv1a64 HEX" (16 hexadecimal digits, a line
// end after them); false for any other line.
bool ParseDigestLine(std::string_view line, std::uint64_t& digest);

}  // namespace brelvik::fitting::detail
