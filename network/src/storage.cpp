#include "brelvik/storage.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ios>
#include <istream>
#include <new>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <locale.h>

#include "brelvik/number_text.h"
#include "brelvik/quoted_text.h"
#include "number_chars.h"

namespace brelvik {
namespace {

constexpr std::string_view kFormatName = "brelvik-network";
constexpr int kFormatVersion = 1;

// The ten arrays' names and lengths, the same for both variants, in the
// order in which they are saved.
constexpr auto& kArrays = kNetworkArrays<double>;
constexpr std::size_t kFieldCount = kArrays.size();
constexpr std::array<std::string_view, 3> kSizeNames = {"NumInputs", "NumHidden", "NumOutputs"};

// Everything a saved network holds, read and checked before the network is made.
struct Contents {
    std::array<std::int16_t, 3> sizes{};
    double rate = 0.0;
    std::array<std::vector<double>, kFieldCount> values;
};

// Number of values of each field for the given sizes.
std::array<std::int64_t, kFieldCount> Counts(const std::array<std::int16_t, 3>& sizes)
{
    std::array<std::int64_t, kFieldCount> counts{};
    for (std::size_t field = 0; field < kFieldCount; ++field) {
        counts[field] = CountOf(kArrays[field].length, sizes[0], sizes[1], sizes[2]);
    }
    return counts;
}

// The longest line the reader takes: kLineMargin characters for the line's
// name, plus kCharsPerValue for each value the line declares. The shortest
// form of a double takes at most 24 characters, so this leaves room for
// longer forms and for runs of spaces, while a line never costs more memory
// than its declared values can need.
constexpr std::size_t kLineMargin = 64;
constexpr std::size_t kCharsPerValue = 32;

// Takes the next word off the front of `rest`; empty when no word is left.
std::string_view NextWord(std::string_view& rest)
{
    constexpr std::string_view kSpace = " \t\r";
    const std::size_t start = std::min(rest.find_first_not_of(kSpace), rest.size());
    const std::size_t end = std::min(rest.find_first_of(kSpace, start), rest.size());
    const std::string_view word = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return word;
}

std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    for (std::string_view word = NextWord(line); !word.empty(); word = NextWord(line)) {
        words.push_back(word);
    }
    return words;
}

std::size_t CountWords(std::string_view line)
{
    std::size_t count = 0;
    while (!NextWord(line).empty()) {
        ++count;
    }
    return count;
}

// Reads the text line by line, through the stream's buffer, and reports
// errors with the number of the line. A line longer than its budget is not
// read further. Whatever the stream's buffer throws, other than running out
// of memory, is reported as a LoadError, so the stream's exception mask does
// not matter; the stream is marked bad after such a failure and at its end
// after reading the last character.
class LineReader {
public:
    explicit LineReader(std::istream& in) : in_(in) {}

    // Reads the next line, which declares `values` values, and returns it
    // without its newline. At the end of the text, fails with "input ends
    // before <expected>".
    std::string_view Next(std::string_view expected, std::int64_t values)
    {
        ++number_;
        if (number_ == 1 && (in_.rdbuf() == nullptr || !in_.good())) {
            Fail("the input cannot be read (the stream has no buffer or is not in a good state)");
        }
        const std::size_t limit = kLineMargin + std::size_t(values) * kCharsPerValue;
        line_.clear();
        for (;;) {
            const int c = Bump();
            if (c == '\n') {
                return line_;
            }
            if (c == kEnd) {
                Fail(line_.empty() ? "input ends before " + std::string(expected)
                                   : std::string("the line does not end with a newline (truncated input)"));
            }
            if (line_.size() == limit) {
                Fail("the line is longer than " + std::to_string(limit) + " characters, the most for " +
                     std::to_string(values) + (values == 1 ? " value" : " values"));
            }
            line_.push_back(char(c));
        }
    }

    // Fails with `what` on the next line unless the text ends here.
    void ExpectEnd(const std::string& what)
    {
        if (Peek() != kEnd) {
            ++number_;
            Fail(what);
        }
    }

    [[noreturn]] void Fail(const std::string& what) const
    {
        throw LoadError("LoadNetwork", "line " + std::to_string(number_) + ": " + what);
    }

private:
    using Traits = std::istream::traits_type;
    static constexpr int kEnd = Traits::eof();

    int Bump() { return Read(true); }
    int Peek() { return Read(false); }

    // The next character of the stream's buffer, taken or left there, or
    // kEnd at its end.
    int Read(bool take)
    {
        int c = kEnd;
        try {
            c = take ? in_.rdbuf()->sbumpc() : in_.rdbuf()->sgetc();
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& error) {
            Mark(std::ios_base::badbit);
            Fail(std::string("the input cannot be read: ") + error.what());
        }
        if (c == kEnd) {
            Mark(std::ios_base::eofbit);
        }
        return c;
    }

    // Sets `state` on the stream without raising the stream's own exception.
    void Mark(std::ios_base::iostate state) noexcept
    {
        try {
            in_.setstate(state);
        } catch (const std::ios_base::failure&) {
        }
    }

    std::istream& in_;
    std::string line_;
    int number_ = 0;
};

// Parses the whole word as a number of type T; false if it is not one or
// lies outside T's range.
template <typename T>
bool Parse(std::string_view word, T& value)
{
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = FromChars(word.data(), end, value);
    return ec == std::errc{} && ptr == end;
}

// What a word holds as a value.
enum class Value { kFinite, kNotANumber, kOutOfRange, kNotFinite };

// Reads the whole word as a double rounded to nearest. A decimal number too
// small for a double reads as the nearest double, zero or subnormal, where
// from_chars reports it out of range; one too large for a double is out of
// range. "inf" and "nan" are read, and are not finite.
Value ParseValue(std::string_view word, double& value)
{
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = FromChars(word.data(), end, value);
    if (ptr != end || (ec != std::errc{} && ec != std::errc::result_out_of_range)) {
        return Value::kNotANumber;
    }
    if (ec == std::errc{}) {
        return std::isfinite(value) ? Value::kFinite : Value::kNotFinite;
    }
    // The word is a decimal number out of range; strtod gives its nearest
    // double, and ±HUGE_VAL where it overflows. The C locale makes strtod
    // read the decimal point as from_chars does.
    static const locale_t kClassic = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (kClassic == locale_t{}) {
        throw std::bad_alloc();
    }
    const std::string text(word);
    const double nearest = strtod_l(text.c_str(), nullptr, kClassic);
    if (std::isinf(nearest)) {
        return Value::kOutOfRange;
    }
    value = nearest;
    return Value::kFinite;
}

// Why a word is not a finite value, for an error message.
std::string NotAValue(std::string_view word, Value value)
{
    switch (value) {
    case Value::kOutOfRange:
        return Quoted(word, CutLength::Told) + " is out of the range of a double";
    case Value::kNotFinite:
        return Quoted(word, CutLength::Told) + " is not finite";
    case Value::kNotANumber:
    case Value::kFinite:
        break;
    }
    return Quoted(word, CutLength::Told) + " is not a number";
}

void ReadHeader(LineReader& reader)
{
    const auto words = Words(reader.Next("the header", 1));
    if (words.size() != 2 || words[0] != kFormatName) {
        reader.Fail("not a saved network (expected the header '" + std::string(kFormatName) + " " +
                    std::to_string(kFormatVersion) + "')");
    }
    int version = 0;
    if (!Parse(words[1], version) || version != kFormatVersion) {
        reader.Fail("unsupported version " + Quoted(words[1], CutLength::Told) + " (this reader knows version " +
                    std::to_string(kFormatVersion) + ")");
    }
}

std::array<std::int16_t, 3> ReadSizes(LineReader& reader)
{
    const auto words = Words(reader.Next("the sizes", 3));
    if (words.size() != 4 || words[0] != "sizes") {
        reader.Fail("expected 'sizes' and three sizes");
    }
    std::array<std::int16_t, 3> sizes{};
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        const std::string_view word = words[s + 1];
        if (!Parse(word, sizes[s]) || sizes[s] < 0) {
            reader.Fail(std::string(kSizeNames[s]) + " " + Quoted(word, CutLength::Told) + " is not a size from 0 to " +
                        std::to_string(MaxLayerSize));
        }
    }
    const auto counts = Counts(sizes);
    for (std::size_t field = 0; field < kFieldCount; ++field) {
        if (counts[field] > TBrelvik::MaxElements) {
            reader.Fail("these sizes give " + std::string(kArrays[field].name) + " " + std::to_string(counts[field]) +
                        " values, more than " + std::to_string(TBrelvik::MaxElements));
        }
    }
    return sizes;
}

double ReadRate(LineReader& reader)
{
    const auto words = Words(reader.Next("the rate", 1));
    if (words.size() != 2 || words[0] != "rate") {
        reader.Fail("expected 'rate' and one value");
    }
    double rate = 0.0;
    // A rate that is not finite reads here; the network refuses it.
    if (const Value value = ParseValue(words[1], rate); value != Value::kFinite && value != Value::kNotFinite) {
        reader.Fail("rate " + NotAValue(words[1], value));
    }
    return rate;
}

std::vector<double> ReadField(LineReader& reader, std::size_t field, std::int64_t count)
{
    const std::string name(kArrays[field].name);
    std::string_view rest = reader.Next("field " + name, count);
    const std::string_view found = NextWord(rest);
    if (found != name) {
        const auto known =
            std::find_if(kArrays.begin(), kArrays.end(), [found](const auto& array) { return array.name == found; });
        if (known == kArrays.end()) {
            reader.Fail("unknown field " + Quoted(found, CutLength::Told) + " where field " + name + " belongs");
        }
        reader.Fail("field " + std::string(found) +
                    (std::size_t(known - kArrays.begin()) < field ? " repeated" : " out of order") + " where field " +
                    name + " belongs");
    }
    const auto present = std::int64_t(CountWords(rest));
    if (present != count) {
        reader.Fail("field " + name + ": expected " + std::to_string(count) + " values, found " +
                    std::to_string(present));
    }
    std::vector<double> values(static_cast<std::size_t>(count));
    for (std::size_t e = 0; e < values.size(); ++e) {
        const std::string_view word = NextWord(rest);
        if (const Value value = ParseValue(word, values[e]); value != Value::kFinite) {
            reader.Fail("field " + name + ", value " + std::to_string(e) + ": " + NotAValue(word, value));
        }
    }
    return values;
}

Contents Read(std::istream& in)
{
    LineReader reader(in);
    Contents contents;
    ReadHeader(reader);
    contents.sizes = ReadSizes(reader);
    contents.rate = ReadRate(reader);
    const auto counts = Counts(contents.sizes);
    for (std::size_t field = 0; field < kFieldCount; ++field) {
        contents.values[field] = ReadField(reader, field, counts[field]);
    }
    reader.ExpectEnd("text after field " + std::string(kArrays.back().name));
    // A well-formed text with a rate no network may have fails as the
    // constructor would.
    if (!std::isfinite(contents.rate)) {
        throw RangeError("LoadNetwork: line 3: rate " + NumberText(contents.rate) + " is not finite");
    }
    return contents;
}

// Writes characters as they are, unaffected by the stream's locale, width or fill.
void Write(std::ostream& out, std::string_view text)
{
    out.write(text.data(), std::streamsize(text.size()));
}

// Writes a number in the shortest form that reads back to the same value.
template <typename T>
void WriteNumber(std::ostream& out, T value)
{
    Write(out, NumberText(value));
}

}  // namespace

template <typename I>
void SaveNetwork(std::ostream& out, const TBrelvikOf<I>& net)
{
    Write(out, kFormatName);
    Write(out, " ");
    WriteNumber(out, kFormatVersion);
    Write(out, "\nsizes");
    for (const std::int16_t size : {net.NumInputs(), net.NumHidden(), net.NumOutputs()}) {
        Write(out, " ");
        WriteNumber(out, size);
    }
    Write(out, "\nrate ");
    WriteNumber(out, net.LearningRate());
    Write(out, "\n");
    for (const auto& array : kNetworkArrays<I>) {
        Write(out, array.name);
        for (const double value : (net.*array.values)()) {
            Write(out, " ");
            WriteNumber(out, value);
        }
        Write(out, "\n");
    }
}

template <typename I>
TBrelvikOf<I> LoadNetwork(std::istream& in)
{
    using Net = TBrelvikOf<I>;
    static_assert(Net::kFieldCount == kFieldCount);
    // The text's own working storage failing is the same error as a block's.
    const Contents contents = [&in] {
        try {
            return Read(in);
        } catch (const std::bad_alloc&) {
            throw OutOfMemory("LoadNetwork: out of memory while reading the text");
        }
    }();
    Net net(contents.sizes[0], contents.sizes[1], contents.sizes[2], contents.rate, typename Net::Unfilled{});
    for (std::size_t field = 0; field < kFieldCount; ++field) {
        const auto& values = contents.values[field];
        std::copy(values.begin(), values.end(), net.Data(typename Net::Field(field)));
    }
    // The values read are finite; the double variant skips the inputs that
    // are 0.0 unless an input-to-hidden weight is -0.0 (see brelvik.h).
    const auto weights = net.InputHiddenWeights();
    net.zeroInputsSkipped_ =
        std::none_of(weights.begin(), weights.end(), [](double w) { return w == 0.0 && std::signbit(w); });
    return net;
}

template void SaveNetwork(std::ostream&, const TBrelvik&);
template void SaveNetwork(std::ostream&, const TBrelvikDouble&);
template TBrelvik LoadNetwork<long double>(std::istream&);
template TBrelvikDouble LoadNetwork<double>(std::istream&);

}  // namespace brelvik
