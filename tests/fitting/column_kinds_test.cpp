// What a fit makes of columns as public tables come: tables written by R and
// pandas (committed in data/, made by write.csv, write.table and to_csv),
// and small tables built here that show each decision's edge.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brelvik/fitting/encoding.h"
#include "brelvik/fitting/evaluation.h"
#include "brelvik/fitting/fit.h"
#include "brelvik/fitting/model_file.h"
#include "expect_error.h"

namespace brelvik::fitting {
namespace {

std::string Fixture(const std::string& name)
{
    return std::string(BRELVIK_FITTING_DATA) + "/" + name;
}

struct Decided {
    std::vector<ColumnKind> kinds;
    std::vector<std::string> reasons;
    FitSummary summary;
    Model model;
};

Decided FitOf(const Table& table, FitOptions options = {})
{
    options.epochs = options.epochs == 500 ? 2 : options.epochs;
    FitSummary summary;
    Model model = Fit(table, options, {}, &summary);
    Decided decided{{}, {}, summary, std::move(model)};
    for (const ModelColumn& column : decided.model.columns) {
        decided.kinds.push_back(column.kind);
        decided.reasons.push_back(column.reason);
    }
    return decided;
}

using enum ColumnKind;

// Tables as R and pandas write them, read and decided column by column.
TEST(ColumnKinds, TablesAsRAndPandasWriteThem)
{
    const struct {
        const char* file;
        std::vector<ColumnKind> kinds;
        std::vector<std::string> reasons;
    } cases[] = {
        // write.csv: row names under "" no longer in order, a factor of numbers and "rotary".
        {"r-factor.csv",
         {Ignored, Category, Number, Target},
         {"an id: distinct whole numbers under a header like an id",
          "6 values, numbers and text; --kind 'cyl=number' for numbers", "", ""}},
        // write.table: spaces, quoted text holding spaces, a header without the row names' name.
        {"r-table.txt",
         {Ignored, Ignored, Date, Number, Class},
         {"an id: distinct whole numbers under a header like an id", "48 different values in 48 rows: a name or an id",
          "dates Mon DD YYYY", "", ""}},
        // to_csv twice: the index under "", the first index under "Unnamed: 0" shuffled, 62 places.
        {"pandas-places.csv",
         {Ignored, Ignored, Category, Number, Target},
         {"an id: distinct whole numbers under a header like an id",
          "an id: distinct whole numbers under a header like an id", "62 values", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Decided decided = FitOf(ReadTable(Fixture(c.file)));
        EXPECT_EQ(c.kinds, decided.kinds);
        for (std::size_t n = 0; n < c.reasons.size(); ++n) {
            if (c.kinds[n] != Class && c.kinds[n] != Target) {
                EXPECT_EQ(c.reasons[n], decided.reasons[n]) << n;
            }
        }
    }
    const Table spaces = ReadTable(Fixture("r-table.txt"));
    EXPECT_EQ(' ', spaces.delimiter);
    std::vector<std::string> names;
    for (const Column& column : spaces.columns) {
        names.push_back(column.name);
    }
    EXPECT_EQ((std::vector<std::string>{"", "title", "Release Date", "sold", "hit"}), names);
}

// Whether text is a category or a name follows from its rows per value:
// kRowsPerCategory on average, most values repeated, however many values.
TEST(ColumnKinds, TextIsACategoryByItsRowsPerValue)
{
    const struct {
        int values;  // the values cycle over the rows
        int rows;
        int singletons;  // rows whose value is their own
        ColumnKind kind;
    } cases[] = {
        {62, 409, 0, Category},   // 6.6 rows a value: places
        {100, 300, 0, Category},  // exactly 3 rows a value
        {101, 300, 0, Ignored},   // just under 3
        {10, 300, 150, Ignored},  // most values met once: names beside a few repeats
        {40, 300, 10, Category},  // a few names among repeated values
        {300, 300, 0, Ignored},   // a value a row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.values) + " values, " + std::to_string(c.singletons) + " alone");
        std::string text = "where,size,kind\n";
        for (int i = 0; i < c.rows; ++i) {
            const std::string where =
                i < c.singletons ? "alone" + std::to_string(i) : "place" + std::to_string(i % c.values);
            text += where + "," + std::to_string(i % 17) + "," + (i % 2 ? "a" : "b") + "\n";
        }
        FitOptions options;
        options.validation = 0.0;
        EXPECT_EQ(c.kind, FitOf(ParseTable(text, "t.csv"), options).kinds[0]);
    }
}

// Ids by their header over distinct whole numbers in any order; the same
// numbers under another header, or repeated, are numbers.
TEST(ColumnKinds, IdsAreKnownByTheirHeaderAndDistinctWholeNumbers)
{
    const struct {
        std::string header;
        bool shuffled;
        bool repeated;
        ColumnKind kind;
    } cases[] = {
        {"", true, false, Ignored},   {"Unnamed: 0", true, false, Ignored}, {"X", true, false, Ignored},
        {"id", true, false, Ignored}, {"ID", false, false, Ignored},        {"x", true, false, Number},
        {"id", true, true, Number},   {"count", false, false, Number},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.header + "'");
        std::string text = c.header + ",size,kind\n";
        for (int i = 0; i < 60; ++i) {
            const int id = c.shuffled ? (i * 37) % 60 : i + 1;
            text += std::to_string(c.repeated ? id / 2 : id) + "," + std::to_string(i % 7) + "," + (i % 2 ? "a" : "b") +
                    "\n";
        }
        EXPECT_EQ(c.kind, FitOf(ParseTable(text, "t.csv")).kinds[0]);
    }
}

// A number column with text that is a level (met in more than one row) is a
// category; a single text among numbers a typo, refused; quoted numbers,
// padded as R writes numbers as text, numbers.
TEST(ColumnKinds, NumbersWithTextLevelsAreCategoriesAndTyposAreRefused)
{
    std::string levels = "cyl,kind\n";
    std::string typo = "cyl,kind\n";
    std::string padded = "cyl,kind\n";
    for (int i = 0; i < 100; ++i) {
        const char* cyl[] = {"3", "4", "5", "6", "8"};
        levels += std::string(i % 25 == 3 ? "rotary" : cyl[i % 5]) + "," + (i % 2 ? "a" : "b") + "\n";
        typo += std::string(i == 41 ? "rotary" : cyl[i % 5]) + "," + (i % 2 ? "a" : "b") + "\n";
        padded += i % 3 ? "\"  " : "\" ";
        padded += std::to_string(i * 7) + "\"," + (i % 2 ? "a" : "b") + "\n";
    }
    const Decided decided = FitOf(ParseTable(levels, "t.csv"));
    EXPECT_EQ(Category, decided.kinds[0]);
    EXPECT_EQ((std::vector<std::string>{"3", "4", "5", "6", "8", "rotary"}), decided.model.columns[0].values);
    EXPECT_EQ(Number, FitOf(ParseTable(padded, "t.csv")).kinds[0]);
    test::ExpectError({"a typo", [&] { FitOf(ParseTable(typo, "t.csv")); }, typeid(DataError),
                       "t.csv line 43, column 1 (cyl): 'rotary' is not a number, where 99 of the column's 100 cells "
                       "are; mend the cell, mark it missing (NA), or use --kind 'cyl=category'"});
}

// A level never met in training, in a category or in a column that training
// saw as numbers, is counted when new rows are encoded, not refused.
TEST(ColumnKinds, ValuesFirstMetInNewRowsAreCounted)
{
    std::string training = "cyl,part,kind\n";
    for (int i = 0; i < 60; ++i) {
        training += std::to_string(4 + 2 * (i % 3)) + "," + (i % 3 ? "p" : "q") + "," + (i % 2 ? "a" : "b") + "\n";
    }
    const Decided decided = FitOf(ParseTable(training, "train.csv"));
    ASSERT_EQ(Number, decided.kinds[0]);
    Model model = decided.model;
    const Table fresh = ParseTable("cyl,part,kind\nrotary,r,a\n6,p,b\nrotary,q,a\n", "test.csv",
                                   ReadOptionsFor(model, 0, 0, HeaderMode::Detect));
    const Evaluation evaluation = Evaluate(model, fresh);
    EXPECT_EQ(3u, evaluation.rows);
    EXPECT_EQ(2u, evaluation.unseen.texts);
    EXPECT_EQ(1u, evaluation.unseen.categories);
}

// Dates in their forms, day first or month first as a cell decides, told
// (--kind) or found; an impossible date is an error naming its cell.
TEST(ColumnKinds, DatesAreFoundInTheirFormsAndImpossibleOnesNamed)
{
    const struct {
        std::vector<std::string> dates;  // cycled over 40 rows
        bool told;
        std::string reason;  // empty: the message of the error
        std::string message;
    } cases[] = {
        {{"2020-06-12", "2021-01-30"}, false, "dates YYYY-MM-DD, ISO 8601", ""},
        {{"03/04/2020", "25/12/2020"}, false, "dates DD/MM/YYYY, day first as '25/12/2020' says", ""},
        {{"03/04/2020", "12/25/2020 10:30 PM"},
         false,
         "dates MM/DD/YYYY hh:mm, month first as '12/25/2020 10:30 PM' says",
         ""},
        {{"03/04/2020", "11/12/2020"}, false, "dates MM/DD/YYYY, month first: no day above 12 decides", ""},
        {{"Jun 12 1998", "12 June 1998"}, true, "as told: dates Mon DD YYYY", ""},
        {{"2020/06/12", "2020/02/31"},
         false,
         "",
         "t.csv line 3, column 1 (Release Date): '2020/02/31' is no date: February 2020 has 29 days, and the column "
         "is taken as dates YYYY/MM/DD"},
        {{"03/04/2020", "25/12/2020", "12/25/2020"},
         false,
         "",
         "t.csv line 4, column 1 (Release Date): '12/25/2020' is no date: there is no month 25, and the column is "
         "taken as dates DD/MM/YYYY, day first as '25/12/2020' says"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dates.back());
        std::string text = "Release Date,kind\n";
        for (std::size_t i = 0; i < 40; ++i) {
            text += '"';
            text += c.dates[i % c.dates.size()] + "\"," + (i % 2 ? "a" : "b") + "\n";
        }
        FitOptions options;
        options.validation = 0.0;
        if (c.told) {
            options.kinds.emplace_back("Release Date", Date);
        }
        if (c.reason.empty()) {
            test::ExpectError(
                {c.message, [&] { FitOf(ParseTable(text, "t.csv"), options); }, typeid(DataError), c.message});
            continue;
        }
        const Decided decided = FitOf(ParseTable(text, "t.csv"), options);
        EXPECT_EQ(Date, decided.kinds[0]);
        EXPECT_EQ(c.reason, decided.reasons[0]);
    }
}

// A day order decided in training holds for new rows, through the model file.
TEST(ColumnKinds, TheDayOrderIsSavedAndReadsNewRowsAlike)
{
    std::string text = "day,kind\n";
    for (int i = 0; i < 40; ++i) {
        text += std::to_string(1 + i % 28) + "/0" + std::to_string(1 + i % 9) + "/2020," + (i % 2 ? "a" : "b") + "\n";
    }
    const Decided decided = FitOf(ParseTable(text, "t.csv"));
    ASSERT_EQ(DayOrder::DayFirst, decided.model.columns[0].order);
    std::ostringstream out;
    SaveModel(out, decided.model);
    EXPECT_NE(std::string::npos, out.str().find(" day\ndate-order day-first\n")) << out.str();
    std::istringstream in(out.str());
    Model loaded = LoadModel(in, "m.model");
    EXPECT_EQ(DayOrder::DayFirst, loaded.columns[0].order);
    // 03/04/2020 is 3 April, as training read it: not the 4 March a month-first reading gives.
    const Table fresh = ParseTable("day,kind\n03/04/2020,a\n", "new.csv");
    std::vector<double> inputs(loaded.InputCount());
    Unseen unseen;
    EncodeRow(loaded, fresh, MapColumns(loaded, fresh), 0, inputs.data(), unseen);
    double features[3];
    DateFeatures(18355.0, loaded.columns[0].origin, features);  // 2020-04-03
    EXPECT_DOUBLE_EQ(loaded.columns[0].scales[0].ToNetwork(features[0]), inputs[0]);
}

// A missing marker that is a text column's commonest entry is a value, said
// in a note; --missing takes it as missing again.
TEST(ColumnKinds, AFrequentMarkerIsAValueUnlessToldMissing)
{
    std::string text = "wind,damage\n";
    for (int i = 0; i < 100; ++i) {
        text += std::to_string(i) + "," + (i < 89 ? "None" : i < 96 ? "Minor" : "Major") + "\n";
    }
    text += "50,\n";  // an empty cell is missing whatever the markers
    const Table table = ParseTable(text, "t.csv");
    const Decided valued = FitOf(table);
    EXPECT_EQ((std::vector<std::string>{"Major", "Minor", "None"}), valued.model.Classes());
    EXPECT_EQ(1u, valued.summary.skipped);
    EXPECT_EQ((std::vector<std::string>{"column 2 (damage): 'None' is taken as a value, not missing: it is the "
                                        "commonest entry (88% of the rows); --missing 'None' takes it as missing"}),
              valued.summary.notes);
    Model model = valued.model;
    const Evaluation evaluation = Evaluate(model, ParseTable("wind,damage\n3,None\n99,Major\n", "new.csv"));
    EXPECT_EQ(2u, evaluation.rows);

    FitOptions options;
    options.missing = {"none"};
    const Decided missing = FitOf(table, options);
    EXPECT_EQ((std::vector<std::string>{"Major", "Minor"}), missing.model.Classes());
    EXPECT_EQ(90u, missing.summary.skipped);
    EXPECT_TRUE(missing.summary.notes.empty());
}

}  // namespace
}  // namespace brelvik::fitting
