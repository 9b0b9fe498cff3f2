// The words of a fit's report (fit_report.h), against lines worked out by
// hand: the trainer's and the Python estimators' faces.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comma_locale.h"

#include "brelvik/fitting/fit_report.h"
#include "brelvik/fitting/table.h"

namespace brelvik::fitting {
namespace {

// A NaN stands for a figure the report does not have. The epoch cases below show such a figure,
// with its label, left out of the line instead of printed.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds a ModelColumn for the table tests. The scales vector is only sized, with default entries,
// because the report uses just how many there are. A number or date column gives one input per
// scale, plus one when indicator is set: a date with 3 scales and an indicator shows 4 inputs.
ModelColumn Column(const std::string& name, ColumnKind kind, std::size_t scales = 0, bool indicator = false,
                   std::vector<std::string> values = {}, const std::string& reason = {})
{
    ModelColumn column;
    column.name = name;
    column.kind = kind;
    column.scales.resize(scales);
    column.indicator = indicator;
    column.values = std::move(values);
    column.reason = reason;
    return column;
}

TEST(FitReport, DataLineSaysHowTheFileWasRead)
{
    // Each case pairs a file's text and read options with the data line expected for it.
    struct Case {
        const char* text;
        ReadOptions options;
        const char* line;
    };
    // Each ReadOptions changes one field from the defaults. With the header absent, the delimiter
    // and decimal mark are still detected: "1,5;2;3" is read as semicolon-separated with a decimal
    // comma.
    ReadOptions semicolons;
    semicolons.header = HeaderMode::Absent;
    ReadOptions space;
    space.delimiter = ' ';
    ReadOptions bar;
    bar.delimiter = '|';
    ReadOptions point;
    point.decimal = '.';
    ReadOptions tabComma;
    tabComma.decimal = ',';
    // In the last case the first row "2 2 1" gives 2 pairs of 2 inputs and 1 output, so the report
    // counts 2 rows and 3 columns.
    const Case cases[] = {
        {"a,b,kind\n1,2,x\n3,4,y\n",
         {},
         "fit d.csv: 2 rows, 3 columns (comma-separated, a header: it has text above numbers; --no-header if it is "
         "data)"},
        {"1,5;2;3\n4;5;6\n", semicolons,
         "fit d.csv: 2 rows, 3 columns (semicolon-separated, decimal comma, no header: --header if the first row "
         "names the columns)"},
        {"a;b\n1.5;x\n", point,
         "fit d.csv: 1 row, 2 columns (semicolon-separated, decimal point, a header: it has text above numbers; "
         "--no-header if it is data)"},
        {"a\tb\n1,5\tx\n2\ty\n", tabComma,
         "fit d.csv: 2 rows, 2 columns (tab-separated, decimal comma, a header: it has text above numbers; "
         "--no-header if it is data)"},
        // Detected where no other delimiter splits the lines alike, and told.
        {"a  b kind\n1 2   x\n3 4 y\n",
         {},
         "fit d.csv: 2 rows, 3 columns (space-separated, a run of spaces one delimiter, a header: it has text above "
         "numbers; --no-header if it is data)"},
        {"a,b kind\n1,2 3\n", space,
         "fit d.csv: 1 row, 2 columns (space-separated, a run of spaces one delimiter, a header: it has text above "
         "numbers; --no-header if it is data)"},
        {"a|b,c\n1|2,5\n", bar,
         "fit d.csv: 1 row, 2 columns ('|'-separated, a header: it has text above numbers; --no-header if it is "
         "data)"},
        {"2 2 1\n0 1\n1\n1 1\n0\n", {}, "fit d.csv: 2 rows, 3 columns (FANN's format, 2 inputs)"},
    };
    // Every case goes through ParseTable first, so these lines report what was detected, not the
    // options asked for; the streamed text names a failing case.
    for (const Case& c : cases) {
        EXPECT_EQ(c.line, DataLine(ParseTable(c.text, "d.csv", c.options))) << c.text;
    }
    // A count of 1 takes "row", any other count takes "rows".
    EXPECT_EQ("1 row without a target left out", SkippedLine(1));
    EXPECT_EQ("9 rows without a target left out", SkippedLine(9));
}

TEST(FitReport, ColumnTableAlignsTheColumnsAndShowsWholeNames)
{
    // A 200-character name is wider than any name cell, so it has a line of its own and its kind
    // starts on the next line after blank padding.
    const std::string sentence(200, 'n');
    const std::vector<ModelColumn> columns = {
        Column("id", ColumnKind::Ignored, 0, false, {}, "an id"),
        Column("", ColumnKind::Number, 1, true),
        Column("a_name_of_twenty_four_ch", ColumnKind::Number, 1, false, {}, "as told"),
        Column("a_name_of_more_than_twenty_four", ColumnKind::Date, 3, true, {}, "ISO 8601 dates"),
        Column(sentence, ColumnKind::Number, 1),
        Column("shop", ColumnKind::Category, 0, false, {"north", "south"}, "2 values"),
        Column("grower", ColumnKind::Ignored),
        Column("quality", ColumnKind::Class, 0, false, {"fair", "good", "poor"}),
    };
    // The name cell is 26 characters here: the 24-character name plus two spaces. The 31-character
    // name and the sentence each take a line of their own. An empty name shows as '', and the last
    // line lists the ignored columns in table order.
    const std::vector<std::string> expected = {
        "column                    kind      inputs  why",
        "id                        ignored   0       left out (an id)",
        "''                        number    2       the number, and 1 where missing",
        "a_name_of_twenty_four_ch  number    1       the number (as told)",
        "a_name_of_more_than_twenty_four",
        "                          date      4       years, day of the year as sine and cosine, and 1 where missing "
        "(ISO 8601 dates)",
        sentence,
        "                          number    1       the number",
        "shop                      category  2       one per value (2 values)",
        "grower                    ignored   0       left out",
        "quality                   class     0       the target: 3 classes",
        "left out: id, grower (--kind 'NAME=category' or 'NAME=number' uses one)",
    };
    // The class column shows 0 inputs and gives its class count from its 3 values.
    EXPECT_EQ(expected, ColumnTable(columns));
    // The estimators name every column that is not a plain number or a target, and any with a reason.
    const std::vector<std::string> estimator = {
        "column id: ignored (an id)",
        "column '': number, and 1 where missing",
        "column a_name_of_twenty_four_ch: number (as told)",
        "column a_name_of_more_than_twenty_four: date, and 1 where missing (ISO 8601 dates)",
        "column shop: category (2 values)",
        "column grower: ignored",
    };
    // The sentence column, a plain number without a reason, and the class target have no estimator
    // line.
    EXPECT_EQ(estimator, EstimatorColumnLines(columns));
}

// Widths here are counted in characters, not bytes and not display cells.
TEST(FitReport, ColumnTableAlignsUtf8NamesByCharactersAndEscapesControlCharacters)
{
    // "Ertrag in Kilogramm für März" is 28 characters in 30 bytes: a line of its own;
    // "Größe" 5 characters in 7 bytes, padded to the name cell by characters.
    const std::vector<ModelColumn> columns = {
        Column("Gr\u00f6\u00dfe", ColumnKind::Number, 1, true),
        Column("Ertrag in Kilogramm f\u00fcr M\u00e4rz", ColumnKind::Number, 1, true),
        Column("a\tb\n\x01", ColumnKind::Number, 1),
        Column("\u6e29\u5ea6", ColumnKind::Target, 1),
    };
    // A line break, tab or other control character in a name is escaped: the name keeps to its line.
    const std::vector<std::string> expected = {
        "column      kind      inputs  why",
        "Gr\u00f6\u00dfe       number    2       the number, and 1 where missing",
        "Ertrag in Kilogramm f\u00fcr M\u00e4rz",
        "            number    2       the number, and 1 where missing",
        "a\\tb\\n\\x01  number    1       the number",
        "\u6e29\u5ea6          target    0       the target",
    };
    // The name cell is 12 wide: the escaped "a\tb\n\x01" is 10 characters plus two spaces. The
    // two-character Chinese name is padded with 10 spaces. A target column shows 0 inputs even
    // though it has a scale.
    EXPECT_EQ(expected, ColumnTable(columns));
}

TEST(FitReport, PlainNumbersAreSaidInOneLine)
{
    // When every input column is a plain number, with no indicator and no reason, both faces give
    // one summary line instead of a table.
    const std::vector<ModelColumn> plain = {Column("x", ColumnKind::Number, 1), Column("z", ColumnKind::Number, 1),
                                            Column("y", ColumnKind::Target, 1)};
    const std::vector<std::string> line = {
        "columns: 2 numbers, each an input scaled to mean 0 and standard deviation 1"};
    EXPECT_EQ(line, ColumnTable(plain));
    EXPECT_EQ(line, EstimatorColumnLines(plain));
    // One number takes the singular wording, and a class target does not stop the summary line.
    const std::vector<ModelColumn> one = {Column("x", ColumnKind::Number, 1),
                                          Column("c", ColumnKind::Class, 0, false, {"a", "b"})};
    EXPECT_EQ((std::vector<std::string>{"columns: 1 number, an input scaled to mean 0 and standard deviation 1"}),
              ColumnTable(one));
    // A short name still takes the heading's width; a missing-cell input is worth the table.
    const std::vector<ModelColumn> gaps = {Column("x", ColumnKind::Number, 1, true)};
    // The cell never gets narrower than "column" plus two spaces, so the one-letter name is padded
    // to 8.
    EXPECT_EQ((std::vector<std::string>{"column  kind      inputs  why",
                                        "x       number    2       the number, and 1 where missing"}),
              ColumnTable(gaps));
    EXPECT_EQ((std::vector<std::string>{"column x: number, and 1 where missing"}), EstimatorColumnLines(gaps));
}

TEST(FitReport, EpochLinesGiveTheFiguresThereAre)
{
    struct Case {
        EpochReport report;
        const char* trainer;
        const char* estimator;
    };
    // Reading the expected lines, the trainer face rounds errors to 4 significant digits
    // (0.0448752 gives 0.04488, 0.00955989 gives 0.00956). The estimator face prints up to 6
    // significant digits. Accuracy is shown as a percentage, so 0.894 gives 89.4%.
    const Case cases[] = {
        {{10, 0.0448752, 0.894, 0.0491492, 0.875, true},
         "epoch 10 training error 0.04488 accuracy 89.4% validation error 0.04915 accuracy 87.5%",
         "epoch 10: training error 0.0448752 accuracy 89.4%, held-out error 0.0491492 accuracy 87.5%"},
        {{1, 0.0243849, kNaN, 0.00955989, kNaN, true},
         "epoch 1 training error 0.02438 validation error 0.00956",
         "epoch 1: training error 0.0243849, held-out error 0.00955989"},
        {{20, 0.00036992, kNaN, kNaN, kNaN, false},
         "epoch 20 training error 0.00037",
         "epoch 20: training error 0.00036992"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.trainer, EpochLine(c.report));
        EXPECT_EQ(c.estimator, EstimatorEpochLine(c.report));
    }
    // HeldOutNote repeats only the validation part in the trainer's rounding, and is empty when
    // the validation error is NaN.
    EXPECT_EQ("held-out error 0.04915 accuracy 87.5%", HeldOutNote(cases[0].report));
    EXPECT_EQ("held-out error 0.00956", HeldOutNote(cases[1].report));
    EXPECT_EQ("", HeldOutNote(cases[2].report));
    // The same in a locale whose decimal mark is a comma, as a program may have set it.
    const brelvik::testing_support::CommaLocale comma;
    // Without such a locale the test stops here instead of comparing against the default locale a
    // second time.
    ASSERT_TRUE(comma.Set()) << "no comma locale: localedef and Debian's locales make it";
    for (const Case& c : cases) {
        EXPECT_EQ(c.trainer, EpochLine(c.report));
        EXPECT_EQ(c.estimator, EstimatorEpochLine(c.report));
    }
}

TEST(FitReport, HeldOutLineNamesTheFigureOfTheTarget)
{
    // HeldOutLine reports accuracy when it is a number, otherwise r2, and an empty string when
    // both are NaN.
    FitSummary summary;
    summary.heldOutRows = 80;
    summary.heldOutAccuracy = 0.9125;
    summary.heldOutR2 = kNaN;
    EXPECT_EQ("held-out accuracy 91.2% (80 rows) of the network kept", HeldOutLine(summary));
    summary.heldOutAccuracy = kNaN;
    summary.heldOutR2 = 0.881349;
    // The r2 is printed to 4 significant digits: 0.881349 gives 0.8813.
    EXPECT_EQ("held-out r2 0.8813 (80 rows) of the network kept", HeldOutLine(summary));
    summary.heldOutR2 = kNaN;
    EXPECT_EQ("", HeldOutLine(summary));
}

TEST(FitReport, ModelAndDataLinesOfEitherFace)
{
    // Inputs and outputs as the columns take them, the hidden units as the network has them.
    Model model(TBrelvikDouble(4, 9, 3, 0.5));
    model.columns = {Column("x", ColumnKind::Number, 1), Column("d", ColumnKind::Date, 3),
                     Column("c", ColumnKind::Class, 0, false, {"a", "b", "c"})};
    // Rates print in a %g-like style: 0.25 stays as it is, and 1e-7 shows as 1e-07.
    model.options.rate = 0.25;
    // trained is the kept epoch. The epoch count passed to ModelLine is reported separately, as "1
    // epoch" or "N epochs".
    model.trained = 37;
    EXPECT_EQ("4-9-3", ModelShape(model));
    EXPECT_EQ("model 4-9-3, double, rate 0.25, trained 48 epochs, kept epoch 37", ModelLine(model, "double", 48));
    model.options.rate = 1e-7;
    EXPECT_EQ("model 4-9-3, TBrelvik (long double intermediates), rate 1e-07, trained 5 epochs, kept epoch 37",
              ModelLine(model, "TBrelvik (long double intermediates)", 5));
    EXPECT_EQ("model 4-9-3, double, rate 1e-07, trained 1 epoch, kept epoch 37", ModelLine(model, "double", 1));

    // The arguments are rows, columns, whether names come from a DataFrame, whether the target is
    // classes, and the number of classes or numeric targets. The singular and plural wording
    // follows that last count.
    EXPECT_EQ("fit: 133 rows, 13 columns (named 1 .. 13), 3 classes", EstimatorDataLine(133, 13, false, true, 3));
    EXPECT_EQ("fit: 400 rows, 4 columns (named as the DataFrame's columns), 1 numeric target",
              EstimatorDataLine(400, 4, true, false, 1));
    EXPECT_EQ("fit: 120 rows, 3 columns (named 1 .. 3), 2 numeric targets", EstimatorDataLine(120, 3, false, false, 2));
}

}  // namespace
}  // namespace brelvik::fitting
