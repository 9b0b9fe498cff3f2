// Reading tables: CSV as people write it and FANN's training files.
#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brelvik/fitting/table.h"
#include "expect_error.h"

namespace brelvik::fitting {
namespace {

TEST(Table, HeaderQuotesLineEndsAndNamesAreReadAsWritten)
{
    // A byte order mark, CRLF line ends, a blank line, a UTF-8 name, a
    // quoted name holding the delimiter, a line break and a doubled quote,
    // spaces around cells and a quoted number.
    const std::string text =
        "\xEF\xBB\xBFLänge (cm),\"area, \"\"m2\"\"\nnet\",kind\r\n"
        " 1.5 , 2e3,setosa\r\n"
        "\r\n"
        "-0.25,\"+7\",\"virginica, blue\"\r\n";
    const Table table = ParseTable(text, "t.csv");
    EXPECT_TRUE(table.header);
    EXPECT_EQ((std::vector<std::string>{"Länge (cm)", "area, \"m2\"\nnet"}), table.inputNames);
    EXPECT_EQ((std::vector<std::string>{"kind"}), table.targetNames);
    EXPECT_EQ((std::vector<double>{1.5, 2000.0, -0.25, 7.0}), table.inputs);
    EXPECT_EQ((std::vector<std::string>{"setosa", "virginica, blue"}), table.labels);
    EXPECT_EQ((std::vector<std::int64_t>{3, 5}), table.lines);
}

TEST(Table, HeaderIsDetectedOrTold)
{
    const struct {
        const char* text;
        HeaderMode mode;
        bool header;
        std::size_t rows;
    } cases[] = {
        {"a,b,c\n1,2,x\n", HeaderMode::Detect, true, 1},
        {"1,2,x\n3,4,y\n", HeaderMode::Detect, false, 2},
        {"1,2,z\n", HeaderMode::Absent, false, 1},
        {"7,8,9\n1,2,3\n", HeaderMode::Present, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ReadOptions options;
        options.header = c.mode;
        const Table table = ParseTable(c.text, "t.csv", options);
        EXPECT_EQ(c.header, table.header);
        EXPECT_EQ(c.rows, table.rows);
    }
}

TEST(Table, TargetsAreTheLastColumnOrTheNamedOneOrTheLastK)
{
    const std::string text = "a;b;c;d\n1;2;3;4\n";
    ReadOptions options;
    options.delimiter = ';';
    options.classColumn = "b";
    const Table byName = ParseTable(text, "t.csv", options);
    EXPECT_EQ((std::vector<std::string>{"a", "c", "d"}), byName.inputNames);
    EXPECT_EQ((std::vector<std::string>{"2"}), byName.labels);
    EXPECT_EQ((std::vector<std::size_t>{2}), byName.targetColumns);
    options.classColumn = "1";
    const Table byNumber = ParseTable(text, "t.csv", options);
    EXPECT_EQ((std::vector<std::string>{"1"}), byNumber.labels);
    options.target = TargetKind::Numbers;
    options.targetCount = 2;
    const Table numbers = ParseTable(text, "t.csv", options);
    EXPECT_EQ((std::vector<std::string>{"c", "d"}), numbers.targetNames);
    EXPECT_EQ((std::vector<double>{3.0, 4.0}), numbers.targets);
    options.modelInputs = 4;
    const Table inputsOnly = ParseTable(text, "t.csv", options);
    EXPECT_EQ(TargetKind::None, inputsOnly.target);
    EXPECT_EQ(4u, inputsOnly.InputCount());
}

TEST(Table, NumbersReadTheSameInAnyLocale)
{
    const char* const before = std::setlocale(LC_ALL, nullptr);
    const std::string saved = before != nullptr ? before : "C";
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    const Table table = ParseTable("x,y\n0.5,a\n1e-3,b\n", "t.csv");
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ((std::vector<double>{0.5, 1e-3}), table.inputs) << (german ? "de_DE" : "C locale only");
}

TEST(Table, FannTrainingFilesAreRecognisedByTheirFirstLine)
{
    const Table table = ParseTable("2 3 1\n1 2 3\n0.5\n-1\t4 5e-1\r\n1\n", "xor.data");
    EXPECT_TRUE(table.fann);
    EXPECT_EQ(TargetKind::Numbers, table.target);
    EXPECT_EQ(2u, table.rows);
    EXPECT_EQ((std::vector<std::string>{"input1", "input2", "input3"}), table.inputNames);
    EXPECT_EQ((std::vector<double>{1, 2, 3, -1, 4, 0.5}), table.inputs);
    EXPECT_EQ((std::vector<double>{0.5, 1}), table.targets);
    EXPECT_EQ((std::vector<std::int64_t>{2, 4}), table.lines);
}

TEST(Table, BadDataNamesTheFileLineAndColumn)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "t.csv: the file is empty"},
        {"\n\n", "t.csv: the file is empty"},
        {"a,b,kind\n", "t.csv: no data rows, only a header"},
        {"a,b,kind\n1,2,x\n3,oops,y\n", "t.csv line 3, column 2 (b): 'oops' is not a number"},
        {"a,b,kind\n1,nan,x\n", "t.csv line 2, column 2 (b): 'nan' is not finite"},
        {"a,b,kind\n1,1e999,x\n", "t.csv line 2, column 2 (b): '1e999' is out of range"},
        {"a,b,kind\n1,,x\n", "t.csv line 2, column 2 (b): '' is not a number"},
        {"a,b,kind\n1,2\n", "t.csv line 2: 2 cells, the header has 3"},
        {"1,2,x\n1,2,y,4\n", "t.csv line 2: 4 cells, the first row has 3"},
        {"a,b,kind\n1,2,\n", "t.csv line 2, column 3 (kind): the class is empty"},
        {"a,b,kind\n1,\"2,x\n", "t.csv line 2: a quoted cell is not closed"},
        {"a,b,kind\n1,\"2\"3,x\n", "t.csv line 2: text after the closing quote of a cell"},
        {"kind\nx\n", "t.csv: one column only, no inputs beside the class"},
        {"2 2 1\n1 2\n1\n1 2 3\n1\n", "t.csv line 4: 3 values, the first line declares 2 inputs"},
        {"2 2 1\n1 2\n1\n", "t.csv line 4: the file ends after 1 of the 2 pairs its first line declares"},
        {"1 2 1\n1 2\n1\n3 4\n", "t.csv line 4: more than the 1 pairs the first line declares"},
        {"1 2 1\n1 x\n1\n", "t.csv line 2, column 2: 'x' is not a number"},
    };
    for (const auto& c : cases) {
        test::ExpectError({c.text, [&] { ParseTable(c.text, "t.csv"); }, typeid(DataError), c.message});
    }
    ReadOptions unknown;
    unknown.classColumn = "c";
    test::ExpectError({"unknown class column", [&] { ParseTable("a,b\n1,2\n", "t.csv", unknown); },
                       typeid(DataError), "t.csv: no column 'c' (the columns are 1 to 2 and the header's names)"});
    test::ExpectError({"missing file", [] { ReadTable("/nonexistent/data.csv"); }, typeid(DataError),
                       "cannot open /nonexistent/data.csv: No such file or directory"});
}

}  // namespace
}  // namespace brelvik::fitting
