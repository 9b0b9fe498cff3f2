// Saving networks as text and loading them back.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ios>
#include <limits>
#include <locale>
#include <new>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "brelvik/storage.h"
#include "counting_task.h"
#include "expect_error.h"
#include "network_state.h"
#include "variants.h"

namespace {

using brelvik::RandomSource;
using brelvik::test::ExpectSameNetwork;

// Fixture helpers, all static. Save checks that the stream is still good after writing. Load reads
// from a string. LoadFrom loads through the intermediate type that IntermediateOf gives for the
// variant.
template <typename Net>
class Storage : public testing::Test {
protected:
    static std::string Save(const Net& net)
    {
        std::ostringstream out;
        brelvik::SaveNetwork(out, net);
        EXPECT_TRUE(out.good());
        return out.str();
    }

    static Net Load(const std::string& text)
    {
        std::istringstream in(text);
        return LoadFrom(in);
    }

    static Net LoadFrom(std::istream& in)
    {
        return brelvik::LoadNetwork<typename brelvik::test::IntermediateOf<Net>::type>(in);
    }

    // A network whose every array holds non-trivial values: trained a few
    // steps, so inputs, targets and deltas are set too.
    static Net Trained(std::int16_t inputs, std::int16_t hidden, std::int16_t outputs)
    {
        // Each call starts a fresh default source, and inputs and targets are drawn from that same
        // source after the network is built.
        RandomSource source;
        Net net(inputs, hidden, outputs, 0.3, source);
        for (int step = 0; step < 5; ++step) {
            for (std::int16_t i = 0; i < inputs; ++i) {
                net.SetInput(i, source.Next() * 2.0);
            }
            net.Propagate();
            for (std::int16_t k = 0; k < outputs; ++k) {
                // Each target is 1.0 or 0.0, depending on whether a draw exceeds 0.5.
                net.SetTarget(k, source.Next() > 0.5 ? 1.0 : 0.0);
            }
            net.BackPropagate();
        }
        return net;
    }
};

using brelvik::test::Variants;
TYPED_TEST_SUITE(Storage, Variants);

// A valid saved 2-1-2 network; the table of bad inputs edits it.
const std::string kSmall =
    "brelvik-network 1\n"
    "sizes 2 1 2\n"
    "rate 0.25\n"
    "Inputs 1 0\n"
    "Hidden 0.5\n"
    "Outputs 0.25 0.75\n"
    "HiddenThresholds -0.125\n"
    "OutputThresholds 0.5 -0.5\n"
    "InputHiddenWeights 0.1 0.2\n"
    "HiddenOutputWeights 0.3 0.4\n"
    "Targets 0 1\n"
    "HiddenDeltas 0.01\n"
    "OutputDeltas 0.02 -0.03\n";

// Replaces the first occurrence of `from` in kSmall. For example, "0.3 0.4" occurs only in the
// HiddenOutputWeights line. The EXPECT_NE flags a table entry whose `from` is absent.
std::string Edited(const std::string& from, const std::string& to)
{
    std::string text = kSmall;
    const auto at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    return text.replace(at, from.size(), to);
}

std::string Repeated(const std::string& text, std::size_t times)
{
    std::string repeated;
    for (std::size_t t = 0; t < times; ++t) {
        repeated += text;
    }
    return repeated;
}

TYPED_TEST(Storage, RoundTripIsBitIdentical)
{
    // Covers layers of size zero in each position and a network with no units at all.
    for (const auto& [inputs, hidden, outputs] :
         {std::array<std::int16_t, 3>{10, 10, 11}, {3, 0, 2}, {0, 3, 2}, {3, 2, 0}, {0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << inputs << "-" << hidden << "-" << outputs);
        const TypeParam net = this->Trained(inputs, hidden, outputs);
        ExpectSameNetwork(net, this->Load(this->Save(net)));
    }
}

TYPED_TEST(Storage, SavesExactlyWhatItLoaded)
{
    // Extreme values keep their bits: -0, the smallest subnormal, the
    // largest double, the smallest normal one.
    const std::string text =
        "brelvik-network 1\n"
        "sizes 2 1 2\n"
        "rate 0.2\n"
        "Inputs -0 5e-324\n"
        "Hidden 1.7976931348623157e+308\n"
        "Outputs -1.7976931348623157e+308 -5e-324\n"
        "HiddenThresholds 2.2250738585072014e-308\n"
        "OutputThresholds -0 0.1\n"
        "InputHiddenWeights 1e+22 -2.2250738585072014e-308\n"
        "HiddenOutputWeights 0.3 123456789012345683968\n"
        "Targets 0 1\n"
        "HiddenDeltas -0.49999999976716936\n"
        "OutputDeltas 0.02 -0.03\n";
    // The text is already in the writer's own form, so any difference shows either a value that
    // changed or one written differently; comparing text catches both.
    EXPECT_EQ(text, this->Save(this->Load(text)));
}

// The facet writes ',' as the decimal point and groups thousands with '.'. With 1200 inputs the
// sizes line would read "1.200" if the writer used the stream's locale, and the width of 30 would
// pad the first item written. The output must match a plain stream's, and the loader must read it
// back with the comma locale imbued.
TYPED_TEST(Storage, IgnoresTheStreamLocale)
{
    // Decimal comma and thousands grouping would change numbers written with <<.
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    const TypeParam net = this->Trained(1200, 2, 1);
    std::ostringstream out;
    // The locale takes the facet and deletes it when the last locale using it goes away.
    out.imbue(std::locale(std::locale::classic(), new Comma));
    out.width(30);
    brelvik::SaveNetwork(out, net);
    EXPECT_EQ(this->Save(net), out.str());
    std::istringstream in(out.str());
    in.imbue(out.getloc());
    ExpectSameNetwork(net, brelvik::LoadNetwork<typename brelvik::test::IntermediateOf<TypeParam>::type>(in));
}

TYPED_TEST(Storage, ResumedTrainingIsBitIdentical)
{
    RandomSource source;
    TypeParam original(10, 10, 11, 0.2, source);
    brelvik::counting::TrainSteps(original, source, 100);
    TypeParam loaded = this->Load(this->Save(original));

    // Copying the source after the first 100 steps gives both runs the same 200 patterns, so equal
    // results show that loading restores everything training depends on.
    RandomSource patterns = source;
    brelvik::counting::TrainSteps(original, source, 200);
    brelvik::counting::TrainSteps(loaded, patterns, 200);
    ExpectSameNetwork(original, loaded);
}

TYPED_TEST(Storage, BadInputIsALoadErrorNamingLineAndField)
{
    const struct {
        std::string name;
        std::string text;
        std::string message;
    } cases[] = {
        {"empty", "", "line 1: input ends before the header"},
        {"wrong format", Edited("brelvik-network 1", "fann-network 1"),
         "line 1: not a saved network (expected the header 'brelvik-network 1')"},
        {"newer version", Edited("brelvik-network 1", "brelvik-network 2"), "line 1: unsupported version '2'"},
        {"negative size", Edited("sizes 2 1 2", "sizes 2 -1 2"),
         "line 2: NumHidden '-1' is not a size from 0 to 32767"},
        {"size too large", Edited("sizes 2 1 2", "sizes 2 1 32768"), "line 2: NumOutputs '32768' is not a size"},
        {"size not a number", Edited("sizes 2 1 2", "sizes two 1 2"), "line 2: NumInputs 'two' is not a size"},
        {"size missing", Edited("sizes 2 1 2", "sizes 2 1"), "line 2: expected 'sizes' and three sizes"},
        {"array too large", Edited("sizes 2 1 2", "sizes 1 30000 700"),
         "line 2: these sizes give HiddenOutputWeights 21000000 values, more than 20000000"},
        {"rate missing", Edited("rate 0.25", "rate"), "line 3: expected 'rate' and one value"},
        {"rate not a number", Edited("rate 0.25", "rate 0,25"), "line 3: rate '0,25' is not a number"},
        {"value missing", Edited("Outputs 0.25 0.75", "Outputs 0.25"),
         "line 6: field Outputs: expected 2 values, found 1"},
        {"value extra", Edited("Targets 0 1", "Targets 0 1 1"), "line 11: field Targets: expected 2 values, found 3"},
        {"size disagrees with values", Edited("sizes 2 1 2", "sizes 3 1 2"),
         "line 4: field Inputs: expected 3 values, found 2"},
        {"value not a number", Edited("HiddenThresholds -0.125", "HiddenThresholds x"),
         "line 7: field HiddenThresholds, value 0: 'x' is not a number"},
        {"hexadecimal value", Edited("0.3 0.4", "0.3 0x1p-2"),
         "line 10: field HiddenOutputWeights, value 1: '0x1p-2' is not a number"},
        {"value out of range", Edited("OutputDeltas 0.02", "OutputDeltas 1e999"),
         "line 13: field OutputDeltas, value 0: '1e999' is out of the range of a double"},
        {"negative value out of range", Edited("OutputDeltas 0.02", "OutputDeltas -1e999"),
         "line 13: field OutputDeltas, value 0: '-1e999' is out of the range of a double"},
        {"rate out of range", Edited("rate 0.25", "rate 1e400"),
         "line 3: rate '1e400' is out of the range of a double"},
        {"infinity", Edited("Outputs 0.25", "Outputs inf"), "line 6: field Outputs, value 0: 'inf' is not finite"},
        {"minus infinity", Edited("0.3 0.4", "0.3 -inf"),
         "line 10: field HiddenOutputWeights, value 1: '-inf' is not finite"},
        {"NaN", Edited("HiddenThresholds -0.125", "HiddenThresholds nan"),
         "line 7: field HiddenThresholds, value 0: 'nan' is not finite"},
        {"NaN with a sign", Edited("OutputDeltas 0.02", "OutputDeltas -nan"),
         "line 13: field OutputDeltas, value 0: '-nan' is not finite"},
        {"long word of two-byte characters quoted in whole characters",
         Edited("HiddenThresholds -0.125", "HiddenThresholds " + Repeated("\u00e9", 35)),
         "line 7: field HiddenThresholds, value 0: '" + Repeated("\u00e9", 32) +
             "...' (35 characters) is not a number"},
        {"long word of mixed characters cut before a four-byte one",
         Edited("HiddenThresholds -0.125", "HiddenThresholds " + std::string(31, 'x') + Repeated("\U0001F600", 3)),
         "line 7: field HiddenThresholds, value 0: '" + std::string(31, 'x') +
             "\U0001F600...' (34 characters) is not a number"},
        {"long word quoted in part", Edited("HiddenThresholds -0.125", "HiddenThresholds " + std::string(70, 'x')),
         "line 7: field HiddenThresholds, value 0: 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' (70 characters) is not a "
         "number"},
        {"long field name quoted in part", Edited("Outputs", std::string(40, 'O') + "utputs"),
         "line 6: unknown field 'OOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOO...' (46 characters) where field Outputs belongs"},
        {"line longer than its values need", Edited("Inputs 1 0", "Inputs 1 0" + std::string(120, ' ')),
         "line 4: the line is longer than 128 characters, the most for 2 values"},
        {"rate of many digits", Edited("rate 0.25", "rate 0." + std::string(200, '3')),
         "line 3: the line is longer than 96 characters, the most for 1 value"},
        {"sizes padded too far", Edited("sizes 2 1 2", "sizes 2 1 2" + std::string(150, '\t')),
         "line 2: the line is longer than 160 characters, the most for 3 values"},
        {"unknown field", Edited("Outputs", "Output"), "line 6: unknown field 'Output' where field Outputs belongs"},
        {"blank line", Edited("Hidden 0.5\n", "\nHidden 0.5\n"), "line 5: unknown field '' where field Hidden belongs"},
        {"repeated field", Edited("Outputs 0.25 0.75", "Hidden 0.5"),
         "line 6: field Hidden repeated where field Outputs belongs"},
        {"fields out of order", Edited("Targets 0 1\nHiddenDeltas 0.01", "HiddenDeltas 0.01\nTargets 0 1"),
         "line 11: field HiddenDeltas out of order where field Targets belongs"},
        {"last field missing", Edited("OutputDeltas 0.02 -0.03\n", ""),
         "line 13: input ends before field OutputDeltas"},
        {"cut in the last line", Edited("-0.03\n", "-0.0"),
         "line 13: the line does not end with a newline (truncated input)"},
        {"text after the last field", kSmall + "OutputDeltas 0 0\n", "line 14: text after field OutputDeltas"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.name);
        // The inner catch checks the message and rethrows, so EXPECT_THROW still checks that the
        // type is LoadError.
        EXPECT_THROW(
            {
                try {
                    this->Load(bad.text);
                } catch (const brelvik::LoadError& error) {
                    // find() returning 0 means the error's text starts with the expected message.
                    EXPECT_EQ(0u, std::string(error.what()).find(bad.message)) << error.what();
                    throw;
                }
            },
            brelvik::LoadError);
    }
    // The unedited text loads.
    EXPECT_EQ(kSmall, this->Save(this->Load(kSmall)));
}

// Values too small for a double are not errors: they read as the nearest double, keeping their
// sign. The same holds for an array value and for the rate.
TYPED_TEST(Storage, UnderflowingValueReadsAsTheNearestDouble)
{
    constexpr double kSmallest = std::numeric_limits<double>::denorm_min();
    const struct {
        const char* text;
        double nearest;
    } cases[] = {
        {"2e-324", 0.0},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"-2e-324", -0.0},
        {"1e-99999999999", 0.0},
        {"2.4703282292062327e-324", 0.0},  // just below half the smallest subnormal
        {"2.4703282292062328e-324", kSmallest},
        {"3e-324", kSmallest},
        {"-7e-324", -kSmallest},
        {"1e-320", 1e-320},
    };
    for (const auto& value : cases) {
        SCOPED_TRACE(value.text);
        const TypeParam net = this->Load(Edited("OutputDeltas 0.02", std::string("OutputDeltas ") + value.text));
        // Comparing through bit_cast tells -0.0 from 0.0, which == would treat as equal.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value.nearest), std::bit_cast<std::uint64_t>(net.OutputDeltas()[0]));
        const TypeParam rated = this->Load(Edited("rate 0.25", std::string("rate ") + value.text));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value.nearest), std::bit_cast<std::uint64_t>(rated.LearningRate()));
    }
}

// A non-finite rate passes the text checks and is then a RangeError, unlike a non-finite array
// value, which the table above makes a LoadError.
TYPED_TEST(Storage, NonFiniteRateIsARangeError)
{
    for (const char* rate : {"nan", "-nan", "inf", "-inf"}) {
        brelvik::test::ExpectError({rate, [&] { this->Load(Edited("rate 0.25", std::string("rate ") + rate)); },
                                    typeid(brelvik::RangeError), "Bereichsüberschreitung"});
    }
    // The text is checked first: a bad line after a NaN rate is the error reported.
    brelvik::test::ExpectError({"bad line after the rate",
                                [&] { this->Load(Edited("rate 0.25\nInputs 1 0", "rate nan\nInputs 1")); },
                                typeid(brelvik::LoadError), "line 4: field Inputs: expected 2 values, found 1"});
}

// Serves `text` up to `failAt` characters, then calls `fail` (which throws)
// when asked for more.
class FailingText : public std::streambuf {
public:
    FailingText(std::string text, std::size_t failAt, std::function<void()> fail)
        : text_(std::move(text)), failAt_(failAt), fail_(std::move(fail))
    {
    }

protected:
    // The first call exposes the first failAt_ characters as the get area. Once those are
    // consumed, the next call runs fail_, and if fail_ returns, reports end of input. Returning
    // text_[0] needs a non-empty text.
    int_type underflow() override
    {
        if (served_) {
            fail_();
            return traits_type::eof();
        }
        served_ = true;
        // The get area points into text_'s own storage, so text_ must stay unchanged while the
        // stream reads.
        setg(text_.data(), text_.data(), text_.data() + failAt_);
        return traits_type::to_int_type(text_[0]);
    }

private:
    std::string text_;
    std::size_t failAt_;
    std::function<void()> fail_;
    bool served_ = false;
};

TYPED_TEST(Storage, StreamThatThrowsOrCannotBeReadIsALoadErrorSayingSo)
{
    // All three state bits, for streams that should throw on any state change.
    const auto all = std::ios_base::failbit | std::ios_base::badbit | std::ios_base::eofbit;
    const std::size_t inFourthLine = kSmall.find("Inputs") + 3;
    // Buffer and stream are local to each call, so every case starts from an unread buffer.
    const auto throwing = [&](std::function<void()> fail, std::ios_base::iostate exceptions) {
        FailingText buffer(kSmall, inFourthLine, std::move(fail));
        std::istream in(&buffer);
        in.exceptions(exceptions);
        this->LoadFrom(in);
    };
    const struct {
        std::string name;
        std::function<void()> action;
        const std::type_info& type;
        std::string message;
    } cases[] = {
        {"opened on a folder",
         [&] {
             // Opening a directory gives a stream that fails on its first read. The expected
             // message carries the standard library's text followed by the system's error.
             std::ifstream in(testing::TempDir());
             this->LoadFrom(in);
         },
         typeid(brelvik::LoadError),
         "line 1: the input cannot be read: basic_filebuf::underflow error reading the file: Is a directory"},
        {"opened on a folder, throwing",
         [&] {
             // With exceptions turned on, only the shorter start of the message is required.
             std::ifstream in(testing::TempDir());
             in.exceptions(all);
             this->LoadFrom(in);
         },
         typeid(brelvik::LoadError), "line 1: the input cannot be read: basic_filebuf::underflow error"},
        {"file that is not there",
         [&] {
             // Opening fails, so the stream is not good before any read.
             std::ifstream in(testing::TempDir() + "no-such-folder/network.txt");
             this->LoadFrom(in);
         },
         typeid(brelvik::LoadError),
         "line 1: the input cannot be read (the stream has no buffer or is not in a good state)"},
        {"stream without a buffer",
         [&] {
             std::istream in(nullptr);
             // clear() cannot make this stream good: with no buffer, the state keeps badbit.
             in.clear();
             this->LoadFrom(in);
         },
         typeid(brelvik::LoadError),
         "line 1: the input cannot be read (the stream has no buffer or is not in a good state)"},
        {"buffer fails in the fourth line",
         [&] { throwing([] { throw std::runtime_error("device gone"); }, std::ios_base::goodbit); },
         typeid(brelvik::LoadError), "line 4: the input cannot be read: device gone"},
        {"buffer fails, stream throwing", [&] { throwing([] { throw std::ios_base::failure("device gone"); }, all); },
         typeid(brelvik::LoadError), "line 4: the input cannot be read: device gone"},
        {"buffer runs out of memory", [&] { throwing([] { throw std::bad_alloc(); }, all); },
         typeid(brelvik::OutOfMemory), "Speicher reicht nicht aus"},
        {"text ends early, stream throwing", [&] { throwing([] {}, all); }, typeid(brelvik::LoadError),
         "line 4: the line does not end with a newline (truncated input)"},
    };
    // Each action must raise a brelvik::Error whose dynamic type is exactly the listed one, not a
    // derived one. Any other exception leaves the try and fails the test.
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.name);
        try {
            bad.action();
            ADD_FAILURE() << "no error raised";
        } catch (const brelvik::Error& error) {
            EXPECT_EQ(bad.type, typeid(error)) << typeid(error).name();
            EXPECT_EQ(0u, std::string(error.what()).find(bad.message)) << error.what();
        }
    }
}

TYPED_TEST(Storage, LoadsFromAStreamThatThrowsOnEveryState)
{
    std::istringstream in(kSmall);
    // eofbit is included, so the loader must reach end of input without the stream's exception
    // escaping, and must leave eof set.
    in.exceptions(std::ios_base::failbit | std::ios_base::badbit | std::ios_base::eofbit);
    EXPECT_EQ(kSmall, this->Save(this->LoadFrom(in)));
    EXPECT_TRUE(in.eof());
}

TYPED_TEST(Storage, ClaimedSizesAllocateNothingBeforeTheValuesAreThere)
{
    // 625 x 32000 weights would take 160 MB; the text holds two values.
    const brelvik::test::AllocationCounter counter;
    EXPECT_THROW(this->Load(Edited("sizes 2 1 2", "sizes 625 32000 0")), brelvik::LoadError);
    EXPECT_GT(std::size_t{1} << 20, counter.LargestBlock());
}

// Text made as it is read: `head`, then `filler` repeated to `length`
// characters, then a newline. Holds one small buffer, whatever the length.
class GeneratedText : public std::streambuf {
public:
    // total_ counts the head, `length` filler characters and the closing newline.
    GeneratedText(std::string head, std::string filler, std::size_t length)
        : head_(std::move(head)), filler_(std::move(filler)), total_(head_.size() + length + 1)
    {
    }

protected:
    int_type underflow() override
    {
        // For example, head "ab", filler "1" and length 3 give "ab111\n", with total_ 6.
        if (next_ == total_) {
            return traits_type::eof();
        }
        const std::size_t count = std::min(buffer_.size(), total_ - next_);
        for (std::size_t n = 0; n < count; ++n, ++next_) {
            // Position next_ takes from head_, then from filler_ cycling from its start, and the
            // final position is the newline.
            buffer_[n] = next_ < head_.size() ? head_[next_]
                         : next_ + 1 < total_ ? filler_[(next_ - head_.size()) % filler_.size()]
                                              : '\n';
        }
        setg(buffer_.data(), buffer_.data(), buffer_.data() + count);
        return traits_type::to_int_type(buffer_[0]);
    }

private:
    std::string head_;
    std::string filler_;
    std::size_t total_;
    std::size_t next_ = 0;
    // 64 KiB produced per call; this is the only storage, whether the text is 256 MiB or 1 GiB
    // long.
    std::array<char, 1 << 16> buffer_{};
};

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Loads the text, returning the error's message ("loaded" if none).
std::string LoadMessage(std::streambuf& text)
{
    std::istream in(&text);
    try {
        // Only brelvik errors are caught; any other exception propagates to the test.
        brelvik::LoadNetwork<double>(in);
        return "loaded";
    } catch (const brelvik::Error& error) {
        return error.what();
    }
}

// Each line is 256 MiB long. The messages must match exactly. The largest block staying under 4096
// bytes shows the loader stops once a line passes its limit instead of buffering it. In the "empty
// field" case, sizes 1 0 0 give Hidden no values, hence the limit of 64.
TEST(LoadMemory, OverLongLineIsReadNoFurtherThanItsValuesNeed)
{
    const struct {
        const char* name;
        std::string head;
        std::string filler;
        std::string message;
    } cases[] = {
        {"values of a network with one input", "brelvik-network 1\nsizes 1 0 0\nrate 0.2\nInputs ", "1",
         "line 4: the line is longer than 96 characters, the most for 1 value"},
        {"rate of endless digits", "brelvik-network 1\nsizes 1 0 0\nrate 0.", "3",
         "line 3: the line is longer than 96 characters, the most for 1 value"},
        {"header", "", "brelvik-network ", "line 1: the line is longer than 96 characters, the most for 1 value"},
        {"spaces after the sizes", "brelvik-network 1\nsizes 1 0 0", " ",
         "line 2: the line is longer than 160 characters, the most for 3 values"},
        {"empty field", "brelvik-network 1\nsizes 1 0 0\nrate 0.2\nInputs 0\nHidden", "\t",
         "line 5: the line is longer than 64 characters, the most for 0 values"},
    };
    for (const auto& line : cases) {
        SCOPED_TRACE(line.name);
        GeneratedText text(line.head, line.filler, 256 * kMiB);
        const brelvik::test::AllocationCounter counter;
        EXPECT_EQ(line.message, LoadMessage(text));
        EXPECT_GT(std::size_t{4096}, counter.LargestBlock());
    }
}

// Caps this process's address space at what it uses now plus `headroom`.
void LimitAddressSpace(std::size_t headroom)
{
    // The first number in /proc/self/statm is the process's total size in pages.
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    const rlim_t limit = pages * std::size_t(sysconf(_SC_PAGESIZE)) + headroom;
    const rlimit cap{limit, limit};
    // In a death-test child, exiting with 1 makes the expected exit code of 0 fail, so a cap that
    // cannot be set is reported instead of ignored.
    if (!statm || setrlimit(RLIMIT_AS, &cap) != 0) {
        std::fputs("cannot limit the address space\n", stderr);
        std::exit(1);
    }
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__; Clang reports the sanitizer through __has_feature.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Text for a network of 20000 inputs and 1000 hidden units, up to its
// InputHiddenWeights: that line may be 640 million characters long.
std::string LargeNetworkHead()
{
    const auto zeros = [](int count) {
        std::string text;
        for (int n = 0; n < count; ++n) {
            text += " 0";
        }
        return text;
    };
    // The sizes give InputHiddenWeights 20,000,000 values, a line limit of 64 + 32 x 20,000,000 =
    // 640,000,064 characters. That is above both the 256 MiB headroom and the 1 GiB of " 0"
    // generated, so memory runs out before the length check does.
    return "brelvik-network 1\nsizes 20000 1000 0\nrate 0.2\nInputs" + zeros(20000) + "\nHidden" + zeros(1000) +
           "\nOutputs\nHiddenThresholds" + zeros(1000) + "\nOutputThresholds\nInputHiddenWeights";
}

TEST(LoadMemoryDeathTest, OverLongLineUnderAnAddressSpaceLimit)
{
    // Under AddressSanitizer no test case runs.
    if (kAddressSanitizer) {
        GTEST_SKIP() << "AddressSanitizer reserves far more address space than any limit leaves";
    }
    const struct {
        const char* name;
        std::string head;
        std::string filler;
        const char* message;
    } cases[] = {
        // A gigabyte of digits for a network with one input is rejected after
        // a few characters.
        {"values of a network with one input", "brelvik-network 1\nsizes 1 0 0\nrate 0.2\nInputs ", "1",
         "line 4: the line is longer than 96 characters, the most for 1 value"},
        {"rate of endless digits", "brelvik-network 1\nsizes 1 0 0\nrate 0.", "3",
         "line 3: the line is longer than 96 characters"},
        // A line that its sizes allow but memory does not is OutOfMemory.
        {"declared line beyond the memory", LargeNetworkHead(), " 0", "^Speicher reicht nicht aus$"},
    };
    for (const auto& line : cases) {
        SCOPED_TRACE(line.name);
        // Each case runs in a child process, so the address-space cap touches only that child. The
        // child writes the loader's message to stderr and exits 0, and `message` is a regular
        // expression matched against that output, which "^...$" anchors to the whole text.
        EXPECT_EXIT(
            {
                LimitAddressSpace(256 * kMiB);
                GeneratedText text(line.head, line.filler, 1024 * kMiB);
                std::fputs(LoadMessage(text).c_str(), stderr);
                std::exit(0);
            },
            testing::ExitedWithCode(0), line.message);
    }
}

}  // namespace
