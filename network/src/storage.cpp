#include "brelvik/storage.h"

#include <algorithm>
#include <new>
#include <array>
#include <charconv>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace brelvik {
namespace {

constexpr std::string_view kFormatName = "brelvik-network";
constexpr int kFormatVersion = 1;

// The ten arrays in the order in which they are saved, which is also the
// order of the network's fields.
constexpr std::size_t kFieldCount = 10;
constexpr std::array<std::string_view, kFieldCount> kFieldNames = {
    "Inputs",           "Hidden",          "Outputs",      "HiddenThresholds",
    "OutputThresholds", "InputHiddenWeights", "HiddenOutputWeights", "Targets",
    "HiddenDeltas",     "OutputDeltas"};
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
    const std::int64_t inputs = sizes[0];
    const std::int64_t hidden = sizes[1];
    const std::int64_t outputs = sizes[2];
    return {inputs, hidden, outputs, hidden, outputs, inputs * hidden, hidden * outputs, outputs, hidden, outputs};
}

std::string Quoted(std::string_view text)
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.append(1, '\'').append(text).append(1, '\'');
    return quoted;
}

// Reads the text line by line, splits each line into words and reports
// errors with the number of the line.
class LineReader {
public:
    explicit LineReader(std::istream& in) : in_(in) {}

    // Reads the next line and returns its words. At the end of the text,
    // fails with "input ends before <expected>".
    std::vector<std::string_view> Next(std::string_view expected)
    {
        if (!std::getline(in_, line_)) {
            ++number_;
            Fail("input ends before " + std::string(expected));
        }
        ++number_;
        if (in_.eof()) {
            Fail("the line does not end with a newline (truncated input)");
        }
        return Words();
    }

    // True when nothing follows the lines read so far.
    bool AtEnd() { return in_.peek() == std::istream::traits_type::eof(); }

    [[noreturn]] void Fail(const std::string& what) const
    {
        throw LoadError("line " + std::to_string(number_) + ": " + what);
    }

private:
    std::vector<std::string_view> Words() const
    {
        std::vector<std::string_view> words;
        const std::string_view text = line_;
        constexpr std::string_view kSpace = " \t\r";
        std::size_t start = text.find_first_not_of(kSpace);
        while (start != std::string_view::npos) {
            const std::size_t end = std::min(text.find_first_of(kSpace, start), text.size());
            words.push_back(text.substr(start, end - start));
            start = text.find_first_not_of(kSpace, end);
        }
        return words;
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
    const auto [ptr, ec] = std::from_chars(word.data(), end, value);
    return ec == std::errc{} && ptr == end;
}

void ReadHeader(LineReader& reader)
{
    const auto words = reader.Next("the header");
    if (words.size() != 2 || words[0] != kFormatName) {
        reader.Fail("not a saved network (expected the header '" + std::string(kFormatName) + " " +
                    std::to_string(kFormatVersion) + "')");
    }
    int version = 0;
    if (!Parse(words[1], version) || version != kFormatVersion) {
        reader.Fail("unsupported version " + Quoted(words[1]) + " (this reader knows version " +
                    std::to_string(kFormatVersion) + ")");
    }
}

std::array<std::int16_t, 3> ReadSizes(LineReader& reader)
{
    const auto words = reader.Next("the sizes");
    if (words.size() != 4 || words[0] != "sizes") {
        reader.Fail("expected 'sizes' and three sizes");
    }
    std::array<std::int16_t, 3> sizes{};
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        const std::string_view word = words[s + 1];
        if (!Parse(word, sizes[s]) || sizes[s] < 0) {
            reader.Fail(std::string(kSizeNames[s]) + " " + Quoted(word) + " is not a size from 0 to 32767");
        }
    }
    const auto counts = Counts(sizes);
    for (std::size_t field = 0; field < kFieldCount; ++field) {
        if (counts[field] > TBrelvik::MaxElements) {
            reader.Fail("these sizes give " + std::string(kFieldNames[field]) + " " + std::to_string(counts[field]) +
                        " values, more than " + std::to_string(TBrelvik::MaxElements));
        }
    }
    return sizes;
}

double ReadRate(LineReader& reader)
{
    const auto words = reader.Next("the rate");
    if (words.size() != 2 || words[0] != "rate") {
        reader.Fail("expected 'rate' and one value");
    }
    double rate = 0.0;
    if (!Parse(words[1], rate)) {
        reader.Fail("rate " + Quoted(words[1]) + " is not a number");
    }
    return rate;
}

std::vector<double> ReadField(LineReader& reader, std::size_t field, std::int64_t count)
{
    const std::string name(kFieldNames[field]);
    const auto words = reader.Next("field " + name);
    const std::string_view found = words.empty() ? std::string_view() : words[0];
    if (found != name) {
        const auto known = std::find(kFieldNames.begin(), kFieldNames.end(), found);
        if (known == kFieldNames.end()) {
            reader.Fail("unknown field " + Quoted(found) + " where field " + name + " belongs");
        }
        reader.Fail("field " + std::string(found) +
                    (std::size_t(known - kFieldNames.begin()) < field ? " repeated" : " out of order") +
                    " where field " + name + " belongs");
    }
    const auto present = std::int64_t(words.size() - 1);
    if (present != count) {
        reader.Fail("field " + name + ": expected " + std::to_string(count) + " values, found " +
                    std::to_string(present));
    }
    std::vector<double> values(words.size() - 1);
    for (std::size_t e = 0; e < values.size(); ++e) {
        if (!Parse(words[e + 1], values[e])) {
            reader.Fail("field " + name + ", value " + std::to_string(e) + ": " + Quoted(words[e + 1]) +
                        " is not a number");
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
    if (!reader.AtEnd()) {
        reader.Next("more text");
        reader.Fail("text after field " + std::string(kFieldNames.back()));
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
    std::array<char, 32> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    Write(out, std::string_view(text.data(), std::size_t(end - text.data())));
}

}  // namespace

template <typename I>
void SaveNetwork(std::ostream& out, const TBrelvikOf<I>& net)
{
    using Net = TBrelvikOf<I>;
    // The arrays in the order of kFieldNames.
    constexpr std::array<std::span<const double> (Net::*)() const noexcept, kFieldCount> kViews = {
        &Net::Inputs,           &Net::Hidden,             &Net::Outputs,
        &Net::HiddenThresholds, &Net::OutputThresholds,   &Net::InputHiddenWeights,
        &Net::HiddenOutputWeights, &Net::Targets,         &Net::HiddenDeltas,
        &Net::OutputDeltas};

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
    for (std::size_t field = 0; field < kFieldCount; ++field) {
        Write(out, kFieldNames[field]);
        for (const double value : (net.*kViews[field])()) {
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
            throw OutOfMemory();
        }
    }();
    Net net(contents.sizes[0], contents.sizes[1], contents.sizes[2], contents.rate, typename Net::Unfilled{});
    for (std::size_t field = 0; field < kFieldCount; ++field) {
        const auto& values = contents.values[field];
        std::copy(values.begin(), values.end(), net.Data(typename Net::Field(field)));
    }
    return net;
}

template void SaveNetwork(std::ostream&, const TBrelvik&);
template void SaveNetwork(std::ostream&, const TBrelvikDouble&);
template TBrelvik LoadNetwork<long double>(std::istream&);
template TBrelvikDouble LoadNetwork<double>(std::istream&);

}  // namespace brelvik
