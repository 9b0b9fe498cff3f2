// Reading tables: CSV as people write it and FANN's training files.
#include <bit>
#include <clocale>
#include <cstdint>
#include <limits>
#include <cmath>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "brelvik/fitting/table.h"
#include "expect_error.h"
#include "utf8.h"

namespace brelvik::fitting {
namespace {

// Every cell of a column as Column::Cell gives it, missing cells as "<NA>".
std::vector<std::string> Cells(const Column& column)
{
    std::vector<std::string> cells;
    for (std::size_t row = 0; row < column.size(); ++row) {
        cells.push_back(column.IsMissing(row) ? "<NA>" : column.Cell(row));
    }
    return cells;
}

std::vector<std::int64_t> Lines(const Table& table)
{
    std::vector<std::int64_t> lines;
    for (std::size_t row = 0; row < table.rows; ++row) {
        lines.push_back(table.lines[row]);
    }
    return lines;
}

TEST(Table, HeaderQuotesLineEndsAndNamesAreReadAsWritten)
{
    // A byte order mark, CRLF and lone CR line ends, a blank line and a line
    // of spaces, a UTF-8 name, a quoted name holding the delimiter, a line
    // break and a doubled quote, spaces around cells and a quoted number.
    const std::string text =
        "\xEF\xBB\xBFLänge (cm),\"area, \"\"m2\"\"\nnet\",kind\r\n"
        " 1.5 , 2e3,setosa\r\n"
        "\r\n"
        "   \n"
        "-0.25,\"+7\",\"virginica, blue\"\r"
        "1e-400,3,x\n";
    const Table table = ParseTable(text, "t.csv");
    EXPECT_TRUE(table.header);
    ASSERT_EQ(3u, table.ColumnCount());
    EXPECT_EQ("Länge (cm)", table.columns[0].name);
    EXPECT_EQ("area, \"m2\"\nnet", table.columns[1].name);
    EXPECT_EQ((std::vector<std::string>{"1.5", "-0.25", "0"}), Cells(table.columns[0]));
    EXPECT_EQ((std::vector<std::string>{"2000", "7", "3"}), Cells(table.columns[1]));
    EXPECT_EQ((std::vector<std::string>{"setosa", "virginica, blue", "x"}), Cells(table.columns[2]));
    EXPECT_EQ((std::vector<std::int64_t>{3, 6, 7}), Lines(table));
}

TEST(Table, MissingMarkersTextAndNumbersAreToldApart)
{
    const Table table = ParseTable("a,b\n1,NA\n,x\nn/a,null\n?,2.0\nNaN,None\n", "t.csv");
    EXPECT_EQ((std::vector<std::string>{"1", "<NA>", "<NA>", "<NA>", "<NA>"}), Cells(table.columns[0]));
    EXPECT_EQ((std::vector<std::string>{"<NA>", "x", "<NA>", "2", "<NA>"}), Cells(table.columns[1]));
    EXPECT_EQ(4u, table.columns[0].Missing());
    EXPECT_TRUE(table.columns[1].HasText());
    EXPECT_FALSE(table.columns[0].HasText());
}

TEST(Table, DelimiterAndDecimalMarkAreDetectedOrTold)
{
    const struct {
        const char* text;
        char delimiter;                  // told, or 0
        char found;                      // the delimiter read
        char decimal;                    // the decimal mark read
        std::vector<std::string> first;  // the first column
    } cases[] = {
        {"a;b;c\n1,5;2;x\n3,25;4;y\n", 0, ';', ',', {"1.5", "3.25"}},
        {"a\tb\tc\n1.5\t2\tx\n", 0, '\t', '.', {"1.5"}},
        {"a,b;c\n1,2;3\n", 0, ',', '.', {"1"}},
        {"a;b;c\n1.5;2;x\n", 0, ';', ',', {"1.5"}},
        {"a,b;c\n1,2;3\n", ';', ';', ',', {"1.5"}},  // told: "a,b" is one column, "1,2" a decimal comma
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ReadOptions options;
        options.delimiter = c.delimiter;
        const Table table = ParseTable(c.text, "t.csv", options);
        EXPECT_EQ(c.found, table.delimiter);
        EXPECT_EQ(c.decimal, table.decimal);
        if (c.delimiter == ';') {
            EXPECT_EQ((std::vector<std::string>{"1.2"}), Cells(table.columns[0]));
        } else {
            EXPECT_EQ(c.first, Cells(table.columns[0]));
        }
    }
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
        {"0,1,2\n5,6,7\n", HeaderMode::Detect, true, 1},  // pandas' numbered columns
        {"1,2,3\n5,6,7\n", HeaderMode::Detect, true, 1},
        {",0,1\n0,6,7\n1,6,8\n", HeaderMode::Detect, true, 2},  // and its index
        {"1,3,2\n5,6,7\n", HeaderMode::Detect, false, 2},
        {"a,b\nx,NA\n", HeaderMode::Detect, true, 1},  // text above a missing cell
        {"1,2,z\n", HeaderMode::Absent, false, 1},
        {"7,8,9\n1,2,3\n", HeaderMode::Present, true, 1},
        {"1,2x,3\n4,5,6\n", HeaderMode::Present, true, 1},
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

TEST(Table, NumbersReadTheSameInAnyLocale)
{
    const char* const before = std::setlocale(LC_ALL, nullptr);
    const std::string saved = before != nullptr ? before : "C";
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    const Table table = ParseTable("x,y\n0.5,a\n1e-3,b\n", "t.csv");
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ((std::vector<std::string>{"0.5", "0.001"}), Cells(table.columns[0]))
        << (german ? "de_DE" : "C locale only");
}

TEST(Table, FannTrainingFilesAreRecognisedByTheirFirstLine)
{
    const Table table = ParseTable("2 3 1\n1 2 3\n0.5\n-1\t4 5e-1\r\n1\n", "xor.data");
    EXPECT_TRUE(table.fann);
    EXPECT_EQ(3u, table.fannInputs);
    EXPECT_EQ(2u, table.rows);
    ASSERT_EQ(4u, table.ColumnCount());
    EXPECT_EQ("input3", table.columns[2].name);
    EXPECT_EQ((std::vector<std::string>{"3", "0.5"}), Cells(table.columns[2]));
    EXPECT_EQ((std::vector<std::string>{"0.5", "1"}), Cells(table.columns[3]));
    EXPECT_EQ((std::vector<std::int64_t>{2, 4}), Lines(table));

    // One-hot outputs are one class column.
    const Table classes = ParseTable("3 1 3\n0\n1 0 0\n1\n0 0 1\n2\n-1 1 -1\n", "c.data");
    ASSERT_EQ(2u, classes.ColumnCount());
    EXPECT_EQ("class", classes.columns[1].name);
    EXPECT_EQ((std::vector<std::string>{"1", "3", "2"}), Cells(classes.columns[1]));
}

TEST(Table, CellsFromMemoryReadAsCsvCells)
{
    const Table table = TableFromCells({"when", "x"}, {{"2020-01-02", "NA"}, {" 1,5 ", "2"}}, "frame", ',');
    EXPECT_TRUE(table.header);
    EXPECT_EQ((std::vector<std::string>{"2020-01-02", "<NA>"}), Cells(table.columns[0]));
    EXPECT_EQ((std::vector<std::string>{"1.5", "2"}), Cells(table.columns[1]));
    test::ExpectError({"ragged",
                       [] {
                           TableFromCells({"a", "b"}, {{"1"}, {}}, "frame");
                       },
                       typeid(DataError), "frame: column 2 (b) has 0 cells, the first has 1"});
}

TEST(Table, BadDataNamesTheFileLineAndColumn)
{
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"", "t.csv: the file is empty"},
        {"\n\n  \n", "t.csv: the file is empty"},
        {"a,b,kind\n", "t.csv: no data rows, only a header"},
        {"a,b,kind\n1,1e999,x\n", "t.csv line 2, column 2 (b): '1e999' is out of range"},
        {"a,b,kind\n1,2\n", "t.csv line 2: 2 cells, the header has 3"},
        {"1,2,x\n1,2,y,4\n", "t.csv line 2: 4 cells, the first row has 3"},
        {"a,b,kind\n1,\"2,x\n", "t.csv line 2: a quoted cell is not closed"},
        {"a,b,kind\n1,\"2\"3,x\n", "t.csv line 2: text after the closing quote of a cell"},
        {"1,2x,3,high\n4,5,6,low\n",
         "t.csv line 1, column 2: '2x' is not a number, while the first row's other cells above numbers are: mend "
         "the cell, or say --header if the first row names the columns"},
        {"2 2 1\n1 2\n1\n1 2 3\n1\n", "t.csv line 4: 3 values, the first line declares 2 inputs"},
        {"2 2 1\n1 2\n1\n", "t.csv line 4: the file ends after 1 of the 2 pairs its first line declares"},
        {"1 2 1\n1 2\n1\n3 4\n", "t.csv line 4: more than the 1 pairs the first line declares"},
        {"1 2 1\n1 x\n1\n", "t.csv line 2, column 2: 'x' is not a number"},
        // A header that declares 100,000,000 inputs: refused at the first line, nothing allocated for them.
        {"1 100000000 1\n1 2\n1\n", "t.csv line 2: 2 values, the first line declares 100000000 inputs"},
        {"a,b\n1,2\n" + std::string(kLineLimit + 1, 'x') + "\n", "t.csv line 3: longer than 64 MiB; is this a table?"},
        {std::string(kLineLimit + 10, '\0'), "t.csv line 1: longer than 64 MiB; is this a table?"},
    };
    for (const auto& c : cases) {
        test::ExpectError({c.text.substr(0, 40), [&] { ParseTable(c.text, "t.csv"); }, typeid(DataError), c.message});
    }
    test::ExpectError({"missing file", [] { ReadTable("/nonexistent/data.csv"); }, typeid(DataError),
                       "cannot open /nonexistent/data.csv: No such file or directory"});
}

// A cell in a message is shown as brelvik::Quoted shows it (quoted_text_test
// holds its cases): escaped, and cut after 32 characters, never inside one.
TEST(Table, CellsInMessagesAreEscapedAndCutAtWholeCharacters)
{
    std::string euros;
    for (int n = 0; n < 40; ++n) {
        euros += "\u20ac";
    }
    const std::string twenty = euros.substr(0, 20 * 3);
    const std::string kept = euros.substr(0, 32 * 3);
    const std::string tail =
        " is not a number, while the first row's other cells above numbers are: mend the cell, "
        "or say --header if the first row names the columns";
    const struct {
        std::string cell;
        std::string shown;
    } cases[] = {
        {"a\tb\x01", "'a\\tb\\x01'"},
        {std::string(40, 'x'), "'" + std::string(32, 'x') + "...'"},
        // 60 bytes, 20 characters: the whole cell, where bytes cut the eleventh character in two.
        {twenty, "'" + twenty + "'"},
        {euros, "'" + kept + "...'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        try {
            ParseTable("1," + c.cell + ",3\n4,5,6\n", "t.csv");
            ADD_FAILURE() << "no error raised";
        } catch (const DataError& error) {
            EXPECT_EQ("t.csv line 1, column 2: " + c.shown + tail, error.what());
            EXPECT_TRUE(test::IsUtf8(error.what()));
        }
    }
}

// A data error is one of the library's errors: one catch serves a program,
// and its detail is its message, which says where already.
TEST(Table, DataErrorsAreBrelvikErrors)
{
    try {
        ParseTable("a,b\n1\n", "t.csv");
        ADD_FAILURE() << "no error raised";
    } catch (const brelvik::Error& error) {
        EXPECT_EQ(typeid(DataError), typeid(error));
        EXPECT_STREQ("t.csv line 2: 1 cells, the header has 2", error.what());
        EXPECT_STREQ(error.what(), error.Detail());
    }
}

TEST(Table, ReadingStopsWhenTheCallerSaysSo)
{
    ReadOptions options;
    int asked = 0;
    options.interrupted = [&asked] { return ++asked > 1; };
    std::string text = "a,b\n";
    while (text.size() < (std::size_t{3} << 20)) {
        text += "1,2\n";
    }
    test::ExpectError({"interrupted", [&] { ParseTable(text, "t.csv", options); }, typeid(Interrupted),
                       "reading t.csv was interrupted"});
}

// Numbers are kept two bytes a value while a piece holds only small whole
// numbers and NaN, and widened when another value comes: every value must
// read back with its bits, whichever way its piece went. The first piece
// starts narrow and widens at `widenAt` (never, at kPiece), the second stays
// narrow, the third starts wide and takes small numbers after.
TEST(NumberPieces, EveryValueReadsBackWithItsBits)
{
    constexpr std::size_t kPiece = NumberPieces::kPiece;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> narrow = {0.0, 1.0, -1.0, 32767.0, -32767.0, nan, 7.0};
    const std::vector<double> wide = {-0.0, 0.5, 32768.0, -32768.0, 1e300, 4.9e-324, -2.5, 65536.0 + 3.0};
    // 15 to 17 and 100 widen the first piece while it still grows from its first 16 values.
    for (const std::size_t widenAt : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17},
                                      std::size_t{100}, std::size_t{5000}, kPiece - 1, kPiece}) {
        SCOPED_TRACE(widenAt);
        std::vector<double> values;
        for (std::size_t n = 0; n < 3 * kPiece + 10; ++n) {
            const bool isWide = (n < kPiece && n >= widenAt && n % 3 == widenAt % 3) || n == 2 * kPiece;
            const std::vector<double>& from = isWide ? wide : narrow;
            values.push_back(from[n % from.size()]);
        }
        NumberPieces pieces;
        for (const double value : values) {
            pieces.push_back(value);
        }
        ASSERT_EQ(values.size(), pieces.size());
        for (std::size_t n = 0; n < values.size(); ++n) {
            ASSERT_EQ(std::bit_cast<std::uint64_t>(values[n]), std::bit_cast<std::uint64_t>(pieces[n])) << n;
        }
    }
}

// What a file of short rows becomes: "-0" keeps its sign among small whole
// numbers, a fraction after them is kept whole.
TEST(Table, ShortWholeNumbersReadBackAsTheyWere)
{
    const Table table = ParseTable("a,b\n3,-0\n-4,7\nNA,0.25\n", "t.csv");
    EXPECT_EQ((std::vector<std::string>{"3", "-4", "<NA>"}), Cells(table.columns[0]));
    EXPECT_EQ((std::vector<std::string>{"-0", "7", "0.25"}), Cells(table.columns[1]));
    EXPECT_TRUE(std::signbit(table.columns[1].Number(0)));
}

// A table of many columns and few rows takes room for the cells it holds: a
// column's first piece starts small, where a whole piece a column (32 KiB of
// numbers, 64 KiB more of text codes) once made 3,000 columns of three rows
// take over 100 MB, and a million columns 4.4 GB.
TEST(Table, WideTablesTakeRoomForTheirCellsNotAPieceAColumn)
{
    const auto row = [](const std::string& cell, int columns, const char* delimiter = ",") {
        std::string text = cell;
        for (int n = 1; n < columns; ++n) {
            text += delimiter + cell;
        }
        return text + "\n";
    };
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"small whole numbers", row("1", 3000) + row("2", 3000) + row("3", 3000)},
        {"fractions", row("0.5", 3000) + row("1.5", 3000) + row("2.5", 3000)},
        {"a header, text and gaps", row("a", 3000) + row("x", 3000) + row("", 3000)},
        {"FANN's format", "2 3000 1\n" + row("1", 3000, " ") + "1\n" + row("2", 3000, " ") + "0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::AllocationCounter counter;
        const Table table = ParseTable(c.text, "t.csv");
        EXPECT_EQ(3000u, table.ColumnCount() - (table.fann ? 1 : 0));
        // A column's own room (its name, its storage, its first pieces, its
        // first text) is some 200 to 700 bytes; a cell's, 2 to 8 bytes and its
        // text. Everything obtained while reading counts, freed or not.
        EXPECT_LT(counter.BytesObtained(), 1024 * 3000 + 16 * c.text.size() + (std::size_t{1} << 20));
    }
}

}  // namespace
}  // namespace brelvik::fitting
