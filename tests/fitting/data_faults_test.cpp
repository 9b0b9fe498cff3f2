// Data that once gave wrong results without a word: a decimal mark that is
// also the delimiter, columns named alike, values at the far ends of the
// double range, rows the network overflows on, impossible dates, and tables
// of very many columns. Each is now read right or refused naming the cell.
#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brelvik/fitting/dates.h"
#include "brelvik/fitting/evaluation.h"
#include "brelvik/fitting/fit.h"
#include "brelvik/fitting/model_file.h"
#include "expect_error.h"
#include "made_table.h"

namespace brelvik::fitting {
namespace {

FitOptions Quick()
{
    FitOptions options;
    options.epochs = 30;
    return options;
}

TEST(DataFaults, DecimalMarkThatIsAlsoTheDelimiterIsRefused)
{
    ReadOptions commas;
    commas.decimal = ',';
    ReadOptions semicolons;
    semicolons.delimiter = ';';
    semicolons.decimal = ';';
    test::ExpectError({"detected commas", [&] { ParseTable("a,b\n1,5,2\n", "t.csv", commas); }, typeid(DataError),
                       "t.csv: the decimal mark ',' is also the delimiter between cells (detected from the first "
                       "lines): a fraction could not be told from two cells; name another delimiter or decimal mark"});
    test::ExpectError({"told semicolons", [&] { ParseTable("a;b\n1;2\n", "t.csv", semicolons); }, typeid(DataError),
                       "t.csv: the decimal mark ';' is also the delimiter between cells: a fraction could not be "
                       "told from two cells; name another delimiter or decimal mark"});
    // A model fitted on semicolons and decimal commas, told to read commas.
    const Model model = Fit(ParseTable("a;b;k\n1,5;2;x\n2,5;1;y\n3,5;2;x\n4,5;1;y\n", "t.csv"), Quick());
    test::ExpectError(
        {"the model's decimal comma",
         [&] { ParseTable("a,b,k\n1,2,x\n", "new.csv", ReadOptionsFor(model, ',', 0, HeaderMode::Detect)); },
         typeid(DataError),
         "new.csv: the decimal mark ',' is also the delimiter between cells: a fraction could not be "
         "told from two cells; name another delimiter or decimal mark"});
}

TEST(DataFaults, ColumnsNamedAlikeAreToldApartAsPandasNamesThem)
{
    const struct {
        std::vector<std::string> names;
        std::vector<std::string> apart;
        std::string said;
    } cases[] = {
        {{"a", "b", "y"}, {"a", "b", "y"}, ""},
        {{"a", "a", "y"},
         {"a", "a.1", "y"},
         "columns named alike are told apart by position, as pandas names them: column 2 'a' is 'a.1'"},
        {{"a", "a", "a"},
         {"a", "a.1", "a.2"},
         "columns named alike are told apart by position, as pandas names them: column 2 'a' is 'a.1', column 3 'a' "
         "is 'a.2'"},
        {{"a", "a", "a.1"}, {"a", "a.1", "a.1.1"}, ""},
        {{"a.1", "a", "a"}, {"a.1", "a", "a.1.1"}, ""},
        {{"", "", "", "", "", ""},
         {"", ".1", ".2", ".3", ".4", ".5"},
         "columns named alike are told apart by position, as pandas names them: column 2 '' is '.1', column 3 '' is "
         "'.2', column 4 '' is '.3' (5 in all)"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names = c.names;
        const std::string said = NameApart(names);
        EXPECT_EQ(c.apart, names);
        if (!c.said.empty() || c.names == c.apart) {
            EXPECT_EQ(c.said, said);
        }
    }
    // The class follows the second 'a' alone: fitted, evaluated and told apart by name alike.
    std::string text = "a,a,y\n";
    for (int i = 0; i < 200; ++i) {
        text += std::to_string((i * 7) % 5) + "," + std::to_string(i % 3) + "," + (i % 3 == 0 ? "one" : "other") + "\n";
    }
    const Table table = ParseTable(text, "dup.csv");
    EXPECT_EQ("columns named alike are told apart by position, as pandas names them: column 2 'a' is 'a.1'",
              table.renamed);
    FitSummary summary;
    Model model = Fit(table, FitOptions{}, {}, &summary);
    EXPECT_EQ((std::vector<std::string>{"a", "a.1", "y"}), model.Names());
    EXPECT_EQ(1.0, summary.heldOutAccuracy);
    const Evaluation evaluation = Evaluate(model, table);
    EXPECT_EQ(evaluation.rows, evaluation.correct);
    // The saved model reads the file again with the same names, as a header.
    std::stringstream file;
    SaveModel(file, model);
    Model loaded = LoadModel(file, "dup.model");
    const Table again = ParseTable(text, "dup.csv", ReadOptionsFor(loaded, 0, 0, HeaderMode::Detect));
    EXPECT_EQ("its names are the model's columns", again.headerReason);
    EXPECT_EQ(evaluation.correct, Evaluate(loaded, again).correct);
    // Options name either column.
    FitOptions options = Quick();
    options.ignore = {"a.1"};
    options.kinds = {{"a", ColumnKind::Category}};
    const Model told = Fit(table, options);
    EXPECT_EQ(ColumnKind::Category, told.columns[0].kind);
    EXPECT_EQ(ColumnKind::Ignored, told.columns[1].kind);
    const Table cells = TableFromCells({"a", "a"}, {{"1"}, {"2"}}, "cells");
    EXPECT_EQ("a.1", cells.columns[1].name);
}

// Mean and standard deviation at any scale: the values k x s for k = 1..4
// have the mean 2.5 s and the deviation sqrt(1.25) s.
TEST(DataFaults, SpreadsAtAnyScaleNeitherOverflowNorUnderflow)
{
    std::string text = "tiny,small,large,huge,kind\n";
    for (int k = 1; k <= 4; ++k) {
        for (int repeat = 0; repeat < 5; ++repeat) {
            char line[160];
            std::snprintf(line, sizeof line, "%de-300,%de-200,%de160,%de300,%s\n", k, k, k, k, k <= 2 ? "low" : "high");
            text += line;
        }
    }
    FitOptions options = Quick();
    options.validation = 0.0;
    const Model model = Fit(ParseTable(text, "scales.csv"), options);
    const double scales[] = {1e-300, 1e-200, 1e160, 1e300};
    for (std::size_t column = 0; column < 4; ++column) {
        SCOPED_TRACE(model.columns[column].name);
        ASSERT_EQ(ColumnKind::Number, model.columns[column].kind);
        EXPECT_DOUBLE_EQ(2.5 * scales[column], model.columns[column].scales[0].offset);
        EXPECT_DOUBLE_EQ(std::sqrt(1.25) * scales[column], model.columns[column].scales[0].spread);
    }
    // A column at 1e160 with one outlier of 1e300 at line 51 trains; a value
    // farther out in new data is blamed on its own line.
    std::string outlier = "a,kind\n";
    for (int row = 2; row <= 60; ++row) {
        outlier += (row == 51 ? std::string("1e300") : std::to_string(row % 7) + "e160") + "," +
                   (row % 2 == 0 ? "x" : "y") + "\n";
    }
    Model fitted = Fit(ParseTable(outlier, "outlier.csv"), Quick());
    EXPECT_TRUE(std::isfinite(fitted.columns[0].scales[0].spread));
    EXPECT_GT(fitted.columns[0].scales[0].spread, 1e298);
    const Table fresh = ParseTable("a,kind\n3e160,x\n4e160,y\n-1.7e308,x\n", "new.csv");
    try {
        Evaluate(fitted, fresh);
        ADD_FAILURE() << "evaluated";
    } catch (const DataError& error) {
        EXPECT_EQ(0u, std::string(error.what())
                          .find("new.csv line 4, column 1 (a): '-1.7e+308' is too far from the "
                                "training values for the network"))
            << error.what();
    }
    // Numeric targets whose range is beyond a double are refused, not scaled by 1.
    options.targetChoice = TargetChoice::Numbers;
    test::ExpectError({"targets", [&] { Fit(ParseTable("a,t\n1,1e308\n2,-1e308\n3,5\n", "t.csv"), options); },
                       typeid(DataError), "t.csv: column 2 (t): the target's values span more than a double holds"});
    // So are targets whose range is a double but whose map, carried on to the
    // outputs 0 and 1, is not (a model of them could not be read back).
    test::ExpectError({"targets near the largest double",
                       [&] { Fit(ParseTable("a,t\n4,0.6\n5,1.7e308\n", "t.csv"), options); }, typeid(DataError),
                       "t.csv: column 2 (t): the target's values span more than a double holds"});
}

// A value within reach of the scaling that the network's sums still carry
// past its range names its cell, in English.
TEST(DataFaults, NetworkOverflowOnARowNamesTheCell)
{
    Model model = Fit(ParseTable(test::MadeTable(300, 1), "made.csv"), FitOptions{});
    const Table fresh = ParseTable("length,area,count,kind\n5,2500,3,low\n1e8,2500,3,low\n", "new.csv");
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.3g", std::fabs(model.columns[0].scales[0].ToNetwork(1e8)));
    const std::string message = std::string(
                                    "new.csv line 3, column 1 (length): '1e+08' is too far from the "
                                    "training values for the network: its sums overflow the network's "
                                    "arithmetic (") +
                                figure + " times the spread from the mean)";
    test::ExpectError({"evaluate", [&] { Evaluate(model, fresh); }, typeid(DataError), message});
    const ColumnMap map = MapColumns(model, fresh);
    std::vector<double> inputs;
    Prediction prediction;
    Unseen unseen;
    PredictRow(model, fresh, map, 0, inputs, prediction, unseen);
    test::ExpectError(
        {"predict", [&] { PredictRow(model, fresh, map, 1, inputs, prediction, unseen); }, typeid(DataError), message});
}

TEST(DataFaults, ImpossibleDatesAreNoDatesAndNameTheirCell)
{
    const struct {
        const char* text;
        bool date;
    } cases[] = {
        {"2020-02-29", true},  {"2000-02-29", true},  {"2020-12-31", true},  {"2020-04-30", true},
        {"2021-02-29", false}, {"1900-02-29", false}, {"2020-02-31", false}, {"2020-04-31", false},
        {"2020-06-31", false}, {"2020-13-01", false}, {"2020-00-10", false}, {"2020-01-00", false},
    };
    for (const auto& c : cases) {
        double days = 0.0;
        EXPECT_EQ(c.date, ParseDate(c.text, days)) << c.text;
    }
    const std::string text = "day,kind\n2020-02-27,x\n2020-02-28,y\n2020-02-31,x\n2020-03-01,y\n2020-03-02,x\n";
    ReadOptions header;
    header.header = HeaderMode::Present;
    test::ExpectError({"fit", [&] { Fit(ParseTable(text, "days.csv", header), Quick()); }, typeid(DataError),
                       "days.csv line 4, column 1 (day): '2020-02-31' is no date: February 2020 has 29 days, and "
                       "the column is taken as dates YYYY-MM-DD, ISO 8601"});
    Model model = Fit(
        ParseTable("day,kind\n2020-02-27,x\n2020-02-28,y\n2020-03-01,x\n2020-03-02,y\n", "days.csv", header), Quick());
    ASSERT_EQ(ColumnKind::Date, model.columns[0].kind);
    test::ExpectError({"evaluate", [&] { Evaluate(model, ParseTable("day,kind\n2020-02-31,x\n", "new.csv", header)); },
                       typeid(DataError),
                       "new.csv line 2, column 1 (day): '2020-02-31' is no date: February 2020 has 29 days, and the "
                       "model takes this column as dates"});
}

// The bytes malloc holds in use, small blocks and mapped ones.
std::size_t BytesInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A table of many columns and three rows takes memory of the order of its
// file, not a piece of room per column (a page each, some 20,000 times the
// cells).
TEST(DataFaults, ManyColumnsTakeMemoryOfTheOrderOfTheFile)
{
    constexpr int kColumns = 20000;
    std::string text;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            if (column != 0) {
                text += ',';
            }
            if (row == 0) {
                text += 'c';
            }
            text += std::to_string(row == 0 ? column : column % 9);
        }
        text += '\n';
    }
    const std::size_t before = BytesInUse();
    const Table table = ParseTable(text, "wide.csv");
    const std::size_t taken = BytesInUse() - before;
    ASSERT_EQ(3u, table.rows);
    EXPECT_LT(taken, 20 * text.size()) << taken << " bytes for a file of " << text.size();
}

}  // namespace
}  // namespace brelvik::fitting
