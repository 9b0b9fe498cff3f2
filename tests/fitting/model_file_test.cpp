// The model file as a user's disk holds it: edited, damaged, cut short,
// endless, a folder, or older than its digest; and what a model writes it
// must read back. Each is refused naming the file (and the line where there
// is one) or read as it was written.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brelvik/fitting/evaluation.h"
#include "brelvik/fitting/fit.h"
#include "brelvik/fitting/model_file.h"
#include "expect_error.h"
#include "made_table.h"

namespace brelvik::fitting {
namespace {

std::string Saved(const Model& model)
{
    std::ostringstream out;
    SaveModel(out, model);
    return out.str();
}

Model Loaded(const std::string& text)
{
    std::istringstream in(text);
    return LoadModel(in, "m.txt");
}

// A small model with held-out rows and a last epoch's network after the kept one.
Model SmallModel()
{
    FitOptions options;
    options.epochs = 12;
    options.hidden = 3;
    return Fit(ParseTable(test::MadeTable(40, 5), "t.csv"), options);
}

// Every single-digit change of a saved model is refused, or reads as the
// very model written (a flag of 2 for 1, a digit past a number's last
// significant one).
TEST(ModelFile, EveryOneDigitEditIsRefused)
{
    const std::string text = Saved(SmallModel());
    ASSERT_TRUE(text.starts_with("brelvik-model 3\n"));
    std::size_t edits = 0;
    std::size_t refused = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9') {
            continue;
        }
        std::string edited = text;
        edited[at] = char('0' + (text[at] - '0' + 1) % 10);
        ++edits;
        try {
            const Model model = Loaded(edited);
            EXPECT_EQ(text, Saved(model)) << "accepted an edit at byte " << at;
        } catch (const DataError&) {
            ++refused;
        }
    }
    // Those read are edits such as "read 44 46 2" for "read 44 46 1", which reads as a header all the same.
    EXPECT_GT(edits, 700u);
    EXPECT_GT(refused, edits * 9 / 10);
    // A weight edited: the digest says so.
    std::string weight = text;
    const std::size_t at = weight.find("InputHiddenWeights ") + 20;
    weight[at] = weight[at] == '1' ? '2' : '1';
    test::ExpectError({"a weight", [&] { Loaded(weight); }, typeid(DataError),
                       "m.txt: the model was edited or damaged after it was written: its content does not match the "
                       "digest on its last line"});
}

// Line ends turned into CRLF leave the content as it was.
TEST(ModelFile, LineEndsTurnedIntoCrlfReadAsTheSameModel)
{
    const std::string text = Saved(SmallModel());
    std::string crlf;
    for (const char c : text) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    EXPECT_EQ(text, Saved(Loaded(crlf)));
}

TEST(ModelFile, DigestLineIsRequiredOfVersionThreeAndOlderFilesAreSaidToLackIt)
{
    const std::string text = Saved(SmallModel());
    const std::string content = text.substr(0, text.rfind("digest "));
    const auto lines = [](const std::string& part) { return std::count(part.begin(), part.end(), '\n'); };
    const std::string end = "m.txt line " + std::to_string(lines(content) + 1);
    test::ExpectError({"no digest", [&] { Loaded(content); }, typeid(DataError),
                       end + ": expected the digest line \"digest fnv1a64 HEX\" after the network; the file is "
                             "damaged or cut short"});
    test::ExpectError({"digest not hex", [&] { Loaded(content + "digest fnv1a64 0123456789abcdeg\n"); },
                       typeid(DataError),
                       end + ": expected the digest line \"digest fnv1a64 HEX\" after the network; the file is "
                             "damaged or cut short"});
    test::ExpectError({"after the digest", [&] { Loaded(text + "more\n"); }, typeid(DataError),
                       "m.txt line " + std::to_string(lines(text) + 1) + ": text after the digest line"});
    // Version 2, written before the digest: read, and marked as unchecked.
    const Model old = Loaded("brelvik-model 2\n" + content.substr(16));
    EXPECT_TRUE(old.undigested);
    EXPECT_FALSE(Loaded(text).undigested);
    test::ExpectError({"version 2 with more", [&] { Loaded("brelvik-model 2\n" + text.substr(16)); }, typeid(DataError),
                       end + ": text after the network's last field (OutputDeltas)"});
}

// Serves `count` bytes of `byte`, or without end, and counts what it served.
class EndlessBuffer : public std::streambuf {
public:
    EndlessBuffer(std::string start, char byte) : start_(std::move(start)), byte_(byte) {}
    std::size_t Served() const { return served_; }

protected:
    std::streamsize xsgetn(char* text, std::streamsize count) override
    {
        for (std::streamsize n = 0; n < count; ++n) {
            text[n] = served_ < start_.size() ? start_[served_] : byte_;
            ++served_;
        }
        return count;
    }
    int_type underflow() override { return traits_type::to_int_type(byte_); }

private:
    std::string start_;
    char byte_;
    std::size_t served_ = 0;
};

// /dev/zero as a model is no model at its first line; an endless network
// line stops at the length its values allow. Neither reads on.
TEST(ModelFile, EndlessInputStopsAtTheFirstLineThatIsNoModel)
{
    const struct {
        std::string start;
        char byte;
        std::string message;
    } cases[] = {
        {"", '\0', "m.txt: neither a model (\"brelvik-model 3\") nor a network (\"brelvik-network 1\")"},
        {"brelvik-network 1\nsizes 1 1 1\nrate 0.5\nInputs ", '1',
         "m.txt line 4: the line is longer than 96 characters, the most for 1 value"},
        {"brelvik-model 3\nvariant double\nbrelvik-network 1\n", ' ',
         "m.txt line 4: the line is longer than 160 characters, the most for 3 values"},
    };
    for (const auto& c : cases) {
        EndlessBuffer buffer(c.start, c.byte);
        std::istream in(&buffer);
        test::ExpectError({c.message, [&] { LoadModel(in, "m.txt"); }, typeid(DataError), c.message});
        EXPECT_LE(buffer.Served(), std::size_t{1} << 16);
    }
}

// A bad number in the network part names the file and its own line: a
// rate that is not finite too.
TEST(ModelFile, BadNumbersInTheNetworkNameTheFileAndTheLine)
{
    const std::string text = Saved(SmallModel());
    const std::size_t rate = text.find("\nrate ") + 1;
    const std::string line = std::to_string(std::count(text.begin(), text.begin() + std::ptrdiff_t(rate), '\n') + 1);
    const std::size_t end = text.find('\n', rate);
    for (const char* value : {"inf", "nan"}) {
        std::string edited = text;
        edited.replace(rate, end - rate, std::string("rate ") + value);
        test::ExpectError({value, [&] { Loaded(edited); }, typeid(DataError),
                           "m.txt line " + line + ": rate " + value + " is not finite"});
    }
}

// A model fitted without a header (or from an array, in Python) knows its
// columns by position: it reads a file with a header so.
TEST(ModelFile, ModelWithoutColumnNamesReadsAnyFileByPosition)
{
    std::string data = test::MadeTable(60, 3);
    data.erase(0, data.find('\n') + 1);
    ReadOptions absent;
    absent.header = HeaderMode::Absent;
    FitOptions options;
    options.epochs = 5;
    const Model fitted = Fit(ParseTable(data, "plain.csv", absent), options);
    EXPECT_FALSE(fitted.named);
    Model model = Loaded(Saved(fitted));
    EXPECT_FALSE(model.named);
    const Table headed =
        ParseTable("x,y,z,class\n" + data, "headed.csv", ReadOptionsFor(model, 0, 0, HeaderMode::Detect));
    ASSERT_TRUE(headed.header);
    EXPECT_EQ(60u, Evaluate(model, headed).rows);
}

// A model never holds what its own reader refuses: a resumed fit stops
// short of the most epochs a model file records.
TEST(ModelFile, ResumeNeverWritesWhatTheLoaderRefuses)
{
    const Table table = ParseTable(test::MadeTable(30, 2), "t.csv");
    FitOptions options;
    options.epochs = 2;
    options.validation = 0.0;
    Model model = Fit(table, options);
    model.trained = kMostTrained - 5;
    test::ExpectError({"past the most", [&] { Resume(model, table, 10); }, typeid(DataError),
                       "the model has trained 999999999999995 epochs; 10 more would pass the most a model records "
                       "(1000000000000000), or are not from 1 to 1000000000"});
    Resume(model, table, 5);
    EXPECT_EQ(kMostTrained, Loaded(Saved(model)).trained);
    options.epochs = kMostEpochs + 1;
    EXPECT_THROW(Fit(table, options), RangeError);
}

TEST(ModelFile, FolderAsModelOrDataIsSaidToBeOne)
{
    const std::string folder = testing::TempDir() + "model-file-folder";
    std::filesystem::create_directories(folder);
    test::ExpectError({"model", [&] { LoadModel(folder); }, typeid(DataError),
                       "cannot read " + folder + ": it is a folder, not a model file"});
    test::ExpectError({"data", [&] { ReadTable(folder); }, typeid(DataError),
                       "cannot read " + folder + ": it is a folder, not a data file"});
    std::filesystem::remove(folder);
}

}  // namespace
}  // namespace brelvik::fitting
