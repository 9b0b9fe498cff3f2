// What brelvik-trainer fit says of the data before it trains, run as a user
// runs it: how the file was split (the delimiter detected or told, the
// decimal mark), and every column, in one line when all are plain numbers,
// whole names in the table however long and in whatever script.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "made_table.h"
#include "trainer_process.h"

namespace brelvik::test {
namespace {

class FitReportCommand : public testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(folder_); }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The lines fit prints before its first epoch.
    std::vector<std::string> Said(const std::string& data, const std::string& options) const
    {
        const Outcome fit = RunTrainer("fit '" + data + "' --save '" + folder_ + "/m.model' --epochs 1 " + options);
        EXPECT_EQ(0, fit.status) << fit.err;
        std::vector<std::string> lines = Lines(fit.out);
        lines.erase(std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& line) { return line.rfind("epoch ", 0) == 0; }),
                    lines.end());
        return lines;
    }

    const std::string folder_ = TempPath("report");
};

// `text` with every `from` replaced by `to`.
std::string Replaced(std::string text, char from, const std::string& to)
{
    std::string out;
    for (const char c : text) {
        out += c == from ? to : std::string(1, c);
    }
    return out;
}

TEST_F(FitReportCommand, SaysTheDelimiterAndThePlainNumbersInALine)
{
    const std::string table = MadeTable(200, 3);
    const std::string plain = "columns: 3 numbers, each an input scaled to mean 0 and standard deviation 1";
    const std::string header = "a header: it has text above numbers; --no-header if it is data)";
    struct Case {
        std::string name;
        std::string text;
        std::string options;
        std::string how;
    };
    const Case cases[] = {
        {"comma.csv", table, "", "comma-separated, "},
        // Aligned columns: a run of spaces is one delimiter, detected or told.
        {"aligned.txt", Replaced(table, ',', "   "), "", "space-separated, a run of spaces one delimiter, "},
        {"told.txt", Replaced(table, ',', " "), "--delimiter ' '", "space-separated, a run of spaces one delimiter, "},
        {"tabs.tsv", Replaced(table, ',', "\t"), "", "tab-separated, "},
        {"bars.txt", Replaced(table, ',', "|"), "--delimiter '|'", "'|'-separated, "},
        // A semicolon file as a German spreadsheet writes it.
        {"semicolons.csv", Replaced(Replaced(table, ',', ";"), '.', ","), "", "semicolon-separated, decimal comma, "},
        {"points.csv", Replaced(table, ',', ";"), "--decimal .", "semicolon-separated, decimal point, "},
    };
    for (const Case& c : cases) {
        const std::string data = Write(c.name, c.text);
        const std::vector<std::string> expected = {
            "fit " + data + ": 200 rows, 4 columns (" + c.how + header,
            "column 4 (kind) is the target: 3 classes (text)",
            plain,
        };
        const std::vector<std::string> said = Said(data, c.options);
        EXPECT_EQ(expected,
                  std::vector<std::string>(said.begin(), said.begin() + std::min<std::ptrdiff_t>(3, std::ssize(said))))
            << c.name;
    }
}

TEST_F(FitReportCommand, ShowsLongAndUtf8NamesWhole)
{
    // A sentence of 200 characters as a header, names in German and Chinese
    // (more bytes than characters), and gaps that make the table needed.
    std::string sentence = "the length of the parcel in centimetres as the scale at the depot measured it";
    sentence += std::string(200 - sentence.size(), '.');
    std::string table = MadeTable(200, 4);
    table.replace(0, table.find('\n'), sentence + ",Fl\u00e4che_m\u00b2,\u4ef6\u6570,Gr\u00f6\u00dfenklasse");
    const std::size_t gap = table.find(',', table.find('\n')) + 1;  // the first row's area
    table.erase(gap, table.find(',', gap) - gap);
    const std::vector<std::string> said = Said(Write("names.csv", table), "");
    const std::vector<std::string> expected = {
        "column        kind      inputs  why",
        sentence,
        "              number    1       the number",
        "Fl\u00e4che_m\u00b2     number    2       the number, and 1 where missing",
        "\u4ef6\u6570            number    1       the number",
        "Gr\u00f6\u00dfenklasse  class     0       the target: 3 classes",
    };
    ASSERT_GE(said.size(), 2 + expected.size());
    EXPECT_EQ(expected, std::vector<std::string>(said.begin() + 2, said.begin() + 2 + std::ptrdiff_t(expected.size())));
}

}  // namespace
}  // namespace brelvik::test
