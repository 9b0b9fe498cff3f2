// The model file's digest (model_digest.h): FNV-1a over the bytes as they
// are written, its offset basis 0xcbf29ce484222325 and prime 0x100000001b3,
// the hash the network library's fingerprint uses over values.

#include "model_digest.h"

#include <charconv>
#include <cstdio>

namespace brelvik::fitting::detail {
namespace {

// Hashes every byte written through a stream buffer with FNV-1a and can pass the bytes on to
// another buffer. ContentDigest writes the model into a buffer with no next buffer, so the digest
// is made without any output. DigestLine and ParseDigestLine write and read back the digest as 16
// lowercase hexadecimal digits.
constexpr std::uint64_t kPrime = 0x100000001b3u;

}  // namespace

DigestBuffer::int_type DigestBuffer::overflow(int_type c)
{
    // At end of file there is nothing to hash; returning not_eof keeps the stream from failing.
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize DigestBuffer::xsputn(const char* text, std::streamsize count)
{
    for (std::streamsize n = 0; n < count; ++n) {
        hash_ = (hash_ ^ static_cast<unsigned char>(text[n])) * kPrime;
    }
    // The full count is returned even when the next buffer falls short, so hashing goes on;
    // callers check Failed().
    if (next_ != nullptr && next_->sputn(text, count) != count) {
        failed_ = true;
    }
    return count;
}

std::uint64_t ContentDigest(const Model& model)
{
    DigestBuffer buffer;
    std::ostream out(&buffer);
    WriteContent(out, model);
    return buffer.Digest();
}

std::string DigestLine(std::uint64_t digest)
{
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
    return std::string(kDigestKeyword) + " " + hex + "\n";
}

bool ParseDigestLine(std::string_view line, std::uint64_t& digest)
{
    if (line.ends_with('\n')) {
        line.remove_suffix(1);
    }
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    // 17 is the space plus 16 digits.
    if (!line.starts_with(kDigestKeyword) || line.size() != kDigestKeyword.size() + 17 ||
        line[kDigestKeyword.size()] != ' ') {
        return false;
    }
    const std::string_view hex = line.substr(kDigestKeyword.size() + 1);
    for (const char c : hex) {
        // Uppercase is refused here because from_chars would accept it.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), digest, 16);
    return error == std::errc{} && end == hex.data() + hex.size();
}

}  // namespace brelvik::fitting::detail
