// Fitting, saving, loading and predicting through the library.
#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brelvik/fingerprint.h"
#include "brelvik/fitting/evaluation.h"
#include "brelvik/fitting/fit.h"
#include "brelvik/fitting/model_file.h"
#include "brelvik/storage.h"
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

// A saved model's text without its last line, the digest of all before it.
std::string WithoutDigest(const std::string& text)
{
    return text.substr(0, text.rfind("digest fnv1a64 "));
}

// A saved model as version 2 wrote it, before model files carried a digest.
std::string AsVersion2(const std::string& text)
{
    EXPECT_TRUE(text.starts_with("brelvik-model 3\n"));
    return "brelvik-model 2\n" + WithoutDigest(text).substr(16);
}

std::uint64_t NetworkFingerprint(const Model& model)
{
    return std::visit([](const auto& net) { return Fingerprint(net); }, model.network);
}

// Bit patterns of every output and value predicted for every row.
std::vector<std::uint64_t> PredictedBits(Model& model, const Table& table)
{
    std::vector<std::uint64_t> bits;
    Prediction prediction;
    const ColumnMap map = MapColumns(model, table);
    std::vector<double> inputs(model.InputCount());
    Unseen unseen;
    for (std::size_t row = 0; row < table.rows; ++row) {
        EncodeRow(model, table, map, row, inputs.data(), unseen);
        Predict(model, inputs, prediction);
        bits.push_back(prediction.classIndex);
        for (const double value : prediction.outputs) {
            bits.push_back(std::bit_cast<std::uint64_t>(value));
        }
        for (const double value : prediction.values) {
            bits.push_back(std::bit_cast<std::uint64_t>(value));
        }
    }
    return bits;
}

class Variants : public testing::TestWithParam<bool> {
protected:
    FitOptions Options() const
    {
        FitOptions options;
        options.useDouble = GetParam();
        return options;
    }
};

// Features at scales from units to thousands; a model that left them
// unscaled, or mapped its outputs to the wrong classes, falls far below.
TEST_P(Variants, FitLearnsClassesFromFeaturesAtDifferentScales)
{
    const Table training = ParseTable(test::MadeTable(600, 1), "training.csv");
    const Table held = ParseTable(test::MadeTable(300, 2), "held.csv");
    Model model = Fit(training, Options());
    EXPECT_EQ((std::vector<std::string>{"high", "low", "middle"}), model.Classes());
    EXPECT_EQ(3u, model.ClassColumn());
    const Evaluation evaluation = Evaluate(model, held);
    EXPECT_GE(double(evaluation.correct) / double(evaluation.rows), 0.93);
    std::size_t total = 0;
    for (const auto& row : evaluation.confusion) {
        for (const std::size_t count : row) {
            total += count;
        }
    }
    EXPECT_EQ(300u, total);
}

TEST_P(Variants, NumericTargetsComeBackInTheDataUnits)
{
    const Table table = ParseTable(test::PriceTable(200), "prices.csv");
    FitSummary summary;
    Model model = Fit(table, Options(), {}, &summary);
    EXPECT_FALSE(model.IsClassifier());
    EXPECT_EQ(
        "column 3 (price) is the target: numbers, predicted in the data's units (numbers with fractions; "
        "--classes for classes)",
        summary.target);
    const Evaluation evaluation = Evaluate(model, table);
    ASSERT_EQ(1u, evaluation.meanAbsoluteError.size());
    EXPECT_LT(evaluation.meanAbsoluteError[0], 25.0);  // 5% of the range
    EXPECT_GT(evaluation.r2[0], 0.95);
    EXPECT_GE(evaluation.rootMeanSquaredError[0], evaluation.meanAbsoluteError[0]);
    EXPECT_GT(summary.heldOutR2, 0.9);
}

// Each epoch's held-out r2 is that of its network: the kept epoch's is the
// one the summary works out again for the network kept. Classes, and fits
// without held-out rows, have none.
TEST_P(Variants, EpochReportsGiveTheHeldOutR2OfTheirNetwork)
{
    const Table prices = ParseTable(test::PriceTable(200), "prices.csv");
    const Table classes = ParseTable(test::MadeTable(300, 1), "classes.csv");
    const struct {
        const Table* table;
        double validation;
        bool numeric;
    } cases[] = {{&prices, 0.2, true}, {&prices, 0.0, false}, {&classes, 0.2, false}};
    for (const auto& one : cases) {
        SCOPED_TRACE(one.table->source + " validation " + std::to_string(one.validation));
        FitOptions options = Options();
        options.validation = one.validation;
        options.epochs = 60;
        std::vector<EpochReport> reports;
        FitSummary summary;
        const Model model = Fit(
            *one.table, options,
            [&](const EpochReport& report) {
                reports.push_back(report);
                return true;
            },
            &summary);
        ASSERT_FALSE(reports.empty());
        for (const EpochReport& report : reports) {
            EXPECT_EQ(one.numeric, !std::isnan(report.validationR2)) << report.epoch;
        }
        if (one.numeric) {
            const EpochReport& kept = reports[std::size_t(model.trained - 1)];
            EXPECT_TRUE(kept.best);
            EXPECT_NEAR(summary.heldOutR2, kept.validationR2, 1e-12);
            EXPECT_NE(reports.front().validationR2, kept.validationR2);
        }
    }
}

// A target whose held-out rows are all equal counts 0 (the network never
// meets it exactly) in the mean over the targets, not a ratio of what
// rounding leaves of its sum of squares.
TEST_P(Variants, EqualHeldOutTargetsCountZeroInTheR2)
{
    std::string text = "x,y,z,constant\n";
    for (int row = 0; row < 100; ++row) {
        text += std::to_string(row % 7) + "," + std::to_string(row % 11) + "," + std::to_string(row % 7 + row % 11) +
                ",0.3\n";
    }
    FitOptions options = Options();
    options.targetCount = 2;
    options.targetChoice = TargetChoice::Numbers;
    options.epochs = 30;
    options.patience = 30;
    std::vector<double> r2;
    Fit(ParseTable(text, "equal.csv"), options, [&](const EpochReport& report) {
        r2.push_back(report.validationR2);
        return true;
    });
    ASSERT_EQ(30u, r2.size());
    EXPECT_GT(r2.back(), 0.3);  // (r2 of z, near 1, + 0) / 2
    for (const double value : r2) {
        EXPECT_TRUE(value > -1.0 && value <= 0.5) << value;
    }
}

TEST_P(Variants, SameDataOptionsAndSeedGiveTheSameModelBitForBit)
{
    const Table table = ParseTable(test::MadeTable(200, 3), "t.csv");
    FitOptions options = Options();
    options.epochs = 30;
    const std::string first = Saved(Fit(table, options));
    EXPECT_EQ(first, Saved(Fit(table, options)));
    options.seed = 2;
    EXPECT_NE(first, Saved(Fit(table, options)));
}

TEST_P(Variants, LoadedModelPredictsAsTheSavedOneBitForBit)
{
    const Table table = ParseTable(test::MadeTable(200, 4), "t.csv");
    FitOptions options = Options();
    options.epochs = 20;
    Model model = Fit(table, options);
    std::istringstream in(Saved(model));
    Model loaded = LoadModel(in, "m.txt");
    EXPECT_EQ(Saved(model), Saved(loaded));
    EXPECT_EQ(PredictedBits(model, table), PredictedBits(loaded, table));
}

// Without rows held out a fit keeps its last epoch, so that a fit resumed
// from it goes on exactly as one that had run on.
TEST_P(Variants, ResumedFitEqualsAnUninterruptedOneBitForBit)
{
    const Table table = ParseTable(test::MadeTable(200, 5), "t.csv");
    FitOptions options = Options();
    options.validation = 0.0;
    options.epochs = 6;
    const Model whole = Fit(table, options);
    options.epochs = 3;
    std::istringstream in(Saved(Fit(table, options)));
    Model resumed = LoadModel(in, "m.txt");
    Resume(resumed, table, 3);
    EXPECT_EQ(6, resumed.trained);
    EXPECT_EQ(whole.randomState, resumed.randomState);
    EXPECT_EQ(NetworkFingerprint(whole), NetworkFingerprint(resumed));
}

// With held-out rows too: a fit stopped at any epoch and resumed, through
// its saved model, goes on as the uninterrupted one, with the patience and
// tolerance it was fitted with, and never keeps a network worse on the
// held-out rows than the one it started from.
TEST_P(Variants, ResumedFitWithHeldOutRowsEqualsAnUninterruptedOne)
{
    const Table table = ParseTable(test::MadeTable(200, 5), "t.csv");
    for (const auto& [patience, tolerance] : {std::pair<std::int64_t, double>{20, 0.0}, {7, 0.0005}}) {
        SCOPED_TRACE(patience);
        FitOptions options = Options();
        options.validation = 0.2;
        options.rate = 2.0;  // a held-out error that rises and falls, so that patience decides
        options.epochs = 400;
        options.patience = patience;
        options.tolerance = tolerance;
        std::vector<double> errors;
        const Model whole = Fit(table, options, [&](const EpochReport& report) {
            errors.push_back(report.validationError);
            return true;
        });
        const auto reached = std::int64_t(errors.size());
        ASSERT_LT(reached, 400) << "patience never ended the fit";
        // The network kept is the first of the lowest error; the last
        // `patience` epochs never fell below the lowest before them by more
        // than the tolerance, and the one before them did.
        const auto lowest = std::min_element(errors.begin(), errors.end());
        EXPECT_EQ(whole.trained, lowest - errors.begin() + 1);
        const auto tail = errors.end() - patience;
        EXPECT_GE(*std::min_element(tail, errors.end()), *std::min_element(errors.begin(), tail) - tolerance);
        EXPECT_LT(*(tail - 1), *std::min_element(errors.begin(), tail - 1) - tolerance);
        for (const std::int64_t stop :
             {std::int64_t{1}, whole.trained - 1, whole.trained, whole.trained + 1, reached - patience, reached - 1}) {
            SCOPED_TRACE(stop);
            options.epochs = stop;
            const Model first = Fit(table, options);
            std::istringstream in(Saved(first));
            Model resumed = LoadModel(in, "m.txt");
            const double before = errors[std::size_t(first.trained - 1)];
            // One epoch more: the network kept is never worse than the one resumed.
            Model once = resumed;
            Resume(once, table, 1);
            EXPECT_LE(errors[std::size_t(once.trained - 1)], before);
            EXPECT_TRUE(once.trained == first.trained || once.trained == stop + 1) << once.trained;
            Resume(resumed, table, 400 - stop);
            EXPECT_EQ(whole.trained, resumed.trained);
            EXPECT_EQ(whole.randomState, resumed.randomState);
            EXPECT_EQ(NetworkFingerprint(whole), NetworkFingerprint(resumed));
            // The same from the seed on (the epochs asked for differ, and so do the digests).
            EXPECT_EQ(WithoutDigest(Saved(whole)).substr(Saved(whole).find("\nseed ")),
                      WithoutDigest(Saved(resumed)).substr(Saved(resumed).find("\nseed ")));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fit, Variants, testing::Values(true, false), [](const testing::TestParamInfo<bool>& variant) {
    return variant.param ? "Double" : "Extended";
});

TEST(Model, NetworkAloneIsAModelWithoutScaling)
{
    RandomSource source(7);
    TBrelvik net(2, 3, 2, 0.5, source);
    std::ostringstream out;
    SaveNetwork(out, net);
    std::istringstream in(out.str());
    Model model = LoadModel(in, "net.txt");
    EXPECT_FALSE(model.IsClassifier());
    EXPECT_EQ("input2", model.columns[1].name);
    EXPECT_EQ("output1", model.columns[2].name);
    EXPECT_EQ(ColumnKind::Target, model.columns[2].kind);
    Prediction prediction;
    const double row[] = {0.25, -3.0};
    Predict(model, row, prediction);
    net.SetInput(0, 0.25);
    net.SetInput(1, -3.0);
    net.Propagate();
    EXPECT_EQ(std::vector<double>(net.Outputs().begin(), net.Outputs().end()), prediction.values);
}

TEST(Model, BadModelFilesNameTheLine)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "m.txt: neither a model (\"brelvik-model 3\") nor a network (\"brelvik-network 1\")"},
        {"brelvik-model 1\nvariant quad\n", "m.txt line 2: expected \"variant double\" or \"variant extended\""},
        {"brelvik-model 1\nvariant double\ninput x 1 a\n", "m.txt line 3: 'x' is not a number"},
        {"brelvik-model 1\nvariant double\nfoo 1\n", "m.txt line 3: unknown line 'foo'"},
        {"brelvik-model 1\nvariant double\ninput 1 0 a\n",
         "m.txt line 3: a scale must be finite and its spread above zero"},
        {"brelvik-model 1\nvariant double\ntarget nan 1 a\n",
         "m.txt line 3: a scale must be finite and its spread above zero"},
        {"brelvik-model 1\nvariant double\nclass a\\b\n",
         "m.txt line 3: a name holds a backslash that stands for nothing"},
        {"brelvik-model 1\nvariant double\n", "m.txt line 3: the file ends before the network"},
        {"brelvik-model 2\nvariant double\ninput 0 1 a\n", "m.txt line 3: unknown line 'input'"},
        {"brelvik-model 2\nvariant double\ncategory 2 c\nvalue a\nnumber 0 1 0 x\n",
         "m.txt line 5: expected 2 lines \"value NAME\""},
    };
    for (const auto& c : cases) {
        test::ExpectError({c.text,
                           [&] {
                               std::istringstream in(c.text);
                               LoadModel(in, "m.txt");
                           },
                           typeid(DataError), c.message});
    }
}

// A saved model edited by hand: each setting is stated once or checked
// against the network, every count is checked against its range, and errors
// in the network part name the file's own line.
TEST(Model, TamperedModelsAreRefusedAtTheirLine)
{
    FitOptions options;
    options.epochs = 2;
    options.validation = 0.0;
    std::ostringstream saved;
    SaveModel(saved, Fit(ParseTable("a,b,kind\n1,2,x\n3,4,y\n5,1,x\n2,2,y\n", "t.csv"), options));
    const std::string text = saved.str();
    // Lines 1-17 are the model's own, line 18 starts the network.
    ASSERT_EQ(17, std::count(text.begin(), text.begin() + std::ptrdiff_t(text.find("brelvik-network")), '\n')) << text;
    const std::string own = text.substr(0, text.find("brelvik-network"));
    EXPECT_EQ(std::string::npos, own.find("\nhidden ")) << "the network states the hidden units";
    EXPECT_EQ(std::string::npos, own.find("\nrate ")) << "the network states the rate";
    const auto edited = [&text](const std::string& from, const std::string& to) {
        std::string copy = text;
        const std::size_t at = copy.find(from);
        EXPECT_NE(std::string::npos, at) << from;
        return at == std::string::npos ? copy : copy.replace(at, from.size(), to);
    };
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {edited("\ntrained 2\n", "\ntrained 9223372036854775807\n"),
         "m.txt line 14: '9223372036854775807' is not a whole number from 0 to 1000000000000000"},
        {edited("\ntrained 2\n", "\ntrained -1\n"),
         "m.txt line 14: '-1' is not a whole number from 0 to 1000000000000000"},
        {edited("\nepochs 2\n", "\nepochs 0\n"), "m.txt line 9: '0' is not a whole number from 1 to 1000000000"},
        {edited("\nvalidation 0\n", "\nvalidation nan\n"),
         "m.txt line 11: the held-out fraction must be from 0 to 0.5"},
        {edited("\npatience 20\n", "\npatience 0\n"), "m.txt line 12: '0' is not a whole number from 1 to 1000000000"},
        {edited("\nrelative-tolerance 0.001\n", "\nrelative-tolerance 1\n"),
         "m.txt line 13: the tolerance must be from 0 to below 1"},
        {edited("\nnumber 2.75 ", "\nnumber 2.75 -"), "m.txt line 4: a scale must be finite and its spread above zero"},
        {edited("\nclass 2 kind", "\nclass 40000 kind"), "m.txt line 6: '40000' is not a whole number from 1 to 32767"},
        {edited("\nepochs 2\n", "\nhidden 9\nepochs 2\n"),
         "m.txt line 9: hidden 9, where the network has 8 hidden units"},
        {edited("\nepochs 2\n", "\nrate 5\nepochs 2\n"), "m.txt line 9: rate 5, where the network's rate is 0.5"},
        {edited("\nsizes 2 8 2\n", "\nsizes 2 8 x\n"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::istringstream in(c.text);
        try {
            LoadModel(in, "m.txt");
            ADD_FAILURE() << "loaded";
        } catch (const DataError& error) {
            if (c.message.empty()) {
                EXPECT_EQ(0u, std::string(error.what()).find("m.txt line 19: ")) << error.what();
            } else {
                EXPECT_EQ(c.message, error.what());
            }
        }
    }
}

// A table as downloaded: an id, dates, text of few values with gaps,
// numbers with gaps, names, and the class.
std::string MessyTable(int rows)
{
    std::string text = "id,day,colour,size,owner,kind\n";
    const char* colours[] = {"red", "green", "blue", ""};
    for (int i = 0; i < rows; ++i) {
        const int colour = (i * 7) % 4;
        const double size = (i * 37) % 100;
        char day[16];
        std::snprintf(day, sizeof day, "20%02d-%02d-%02d", 10 + i % 10, 1 + i % 12, 1 + i % 28);
        const std::string sizeCell = i % 13 == 0 ? "NA" : std::to_string(size);
        const char* kind = (size > 50) == (colour == 0) ? "yes" : "no";
        text += std::to_string(i + 1) + "," + day + "," + colours[colour] + "," + sizeCell + ",name" +
                std::to_string(i) + "," + kind + "\n";
    }
    return text;
}

TEST(Fit, ColumnKindsAreDecidedSavedAndAppliedAgain)
{
    const Table table = ParseTable(MessyTable(300), "messy.csv");
    FitOptions options;
    options.epochs = 200;
    FitSummary summary;
    Model model = Fit(table, options, {}, &summary);
    std::vector<ColumnKind> kinds;
    for (const ModelColumn& column : model.columns) {
        kinds.push_back(column.kind);
    }
    EXPECT_EQ((std::vector<ColumnKind>{ColumnKind::Ignored, ColumnKind::Date, ColumnKind::Category, ColumnKind::Number,
                                       ColumnKind::Ignored, ColumnKind::Class}),
              kinds);
    EXPECT_EQ((std::vector<std::string>{"", "blue", "green", "red"}), model.columns[2].values);
    EXPECT_TRUE(model.columns[3].indicator);
    EXPECT_EQ(3u + 2u + 4u, model.InputCount());
    EXPECT_EQ("column 6 (kind) is the target: 2 classes (text)", summary.target);
    EXPECT_GE(summary.heldOutAccuracy, 0.9);

    std::istringstream in(Saved(model));
    Model loaded = LoadModel(in, "m.txt");
    EXPECT_EQ(Saved(model), Saved(loaded));
    EXPECT_EQ(PredictedBits(model, table), PredictedBits(loaded, table));

    // New data: columns in another order, without the target, a colour never seen, a gap where training had none.
    const Table fresh = ParseTable("kind,owner,size,colour,day,id\n,x,20,purple,,1\n,y,70,red,2015-06-01,2\n",
                                   "new.csv", ReadOptionsFor(loaded, 0, 0, HeaderMode::Detect));
    const ColumnMap map = MapColumns(loaded, fresh);
    EXPECT_EQ((std::vector<std::size_t>{5, 4, 3, 2, 1, 0}), map.of);
    std::vector<double> inputs(loaded.InputCount());
    Unseen unseen;
    EncodeRow(loaded, fresh, map, 0, inputs.data(), unseen);
    EXPECT_EQ(1u, unseen.categories);
    EXPECT_EQ(1u, unseen.missing);
    EXPECT_EQ((std::vector<double>{0, 0, 0}), std::vector<double>(inputs.begin() + 3, inputs.begin() + 6));
}

// A held-out row whose value lies beyond every training row's can carry the
// network's sums past its range while the fit measures it: the cell is named,
// in English, as in new data; an overflow no such cell explains (a rate far
// too large) stays the network's own. Once, the first read "Überlauf bei
// Fließkommaoperation" and named nothing.
TEST(Fit, OverflowOnAHeldOutRowNamesItsCell)
{
    FitOptions far;
    far.seed = 67;
    far.validation = 0.1;
    far.hidden = 2;
    far.useDouble = false;
    far.kinds = {{"1", ColumnKind::Category}};
    FitOptions rate;
    rate.rate = 1e300;
    rate.epochs = 2;
    ReadOptions noHeader;
    noHeader.header = HeaderMode::Absent;
    const struct {
        std::string text;
        FitOptions options;
        const std::type_info& type;
        std::string message;
    } cases[] = {
        {",,33339,low\n,,,low\n.6,,3,low\n2,,,low\n.,,,high\n,,,low\n6,,,high\n", far, typeid(DataError),
         "t.csv line 1, column 3: '33339' is too far from the training values for the network: its sums overflow the "
         "network's arithmetic (3.33e+04 times the spread from the mean)"},
        {test::MadeTable(100, 1), rate, typeid(FloatOverflow), "\u00dcberlauf bei Flie\u00dfkommaoperation"},
    };
    for (const auto& c : cases) {
        const Table table = ParseTable(c.text, "t.csv", c.text.starts_with(",") ? noHeader : ReadOptions{});
        test::ExpectError({c.message, [&] { Fit(table, c.options); }, c.type, c.message});
    }
}

TEST(Fit, TheTargetIsClassesOrNumbersAndSaysWhy)
{
    const struct {
        std::string cells;  // the target's cells, cycled over 60 rows
        TargetChoice choice;
        bool classes;
        std::size_t outputs;
    } cases[] = {
        {"a b c", TargetChoice::Detect, true, 3},
        {"1 1.0 2 3", TargetChoice::Detect, true, 3},  // "1" and "1.0" are one class
        {"0.5 1.25 7", TargetChoice::Detect, false, 1},
        {"1 2 3", TargetChoice::Numbers, false, 1},
        {"0.5 1.25 7", TargetChoice::Classes, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cells);
        std::vector<std::string> values;
        std::istringstream words(c.cells);
        for (std::string word; words >> word;) {
            values.push_back(word);
        }
        std::string text = "x,Target\n";
        for (std::size_t i = 0; i < 60; ++i) {
            text += std::to_string(i % values.size()) + "," + values[i % values.size()] + "\n";
        }
        text += "1,NA\n";
        FitOptions options;
        options.epochs = 2;
        options.targetChoice = c.choice;
        options.target = "target";  // any case
        FitSummary summary;
        const Model model = Fit(ParseTable(text, "t.csv"), options, {}, &summary);
        EXPECT_EQ(c.classes, model.IsClassifier());
        EXPECT_EQ(c.outputs, model.OutputCount());
        EXPECT_EQ(1u, summary.skipped);
    }
}

TEST(Fit, ColumnProblemsAreErrorsThatSayWhatToDo)
{
    std::string numbers = "width,height,kind\n";
    for (int i = 0; i < 40; ++i) {
        numbers += std::to_string(i) + "," + (i == 17 ? std::string("+-3") : std::to_string(i % 5)) + ",k" +
                   std::to_string(i % 2) + "\n";
    }
    std::string ids = "x,label\n";
    for (int i = 0; i < 40; ++i) {
        ids += std::to_string(i) + ",row" + std::to_string(i) + "\n";
    }
    const struct {
        std::string text;
        std::string target;
        const char* message;
    } cases[] = {
        {numbers, "",
         "t.csv line 19, column 2 (height): '+-3' is not a number, where 39 of the column's 40 cells are; mend the "
         "cell, mark it missing (NA), or use --kind 'height=category'"},
        {numbers, "hieght",
         "t.csv: --target: no column 'hieght' (the columns: width, height, kind); did you mean 'height'?"},
        {ids, "",
         "t.csv: the target column 2 (label) has 40 different values in 40 rows: name the target with "
         "--target COLUMN, or --numeric for numbers"},
        {"a,b\n1,x\n2,x\n", "", "t.csv: only one class ('x') in column 2 (b)"},
    };
    for (const auto& c : cases) {
        FitOptions options;
        options.target = c.target;
        options.epochs = 1;
        test::ExpectError(
            {c.message, [&] { Fit(ParseTable(c.text, "t.csv"), options); }, typeid(DataError), c.message});
    }
}

// Models saved before the patience and tolerance were options stopped 20
// epochs after the lowest held-out error, every lower error counting as
// progress: resumed, they go on so, whatever today's defaults.
TEST(Model, ModelsWithoutStoppingLinesResumeAsTheyWereFitted)
{
    FitOptions options;
    options.epochs = 30;
    options.patience = 5;
    options.tolerance = 0.25;           // progress at the first epoch alone: the fit stops at the sixth
    options.relativeTolerance = false;  // a mean squared error, as those models' "tolerance" line
    std::ostringstream saved;
    const Model fitted = Fit(ParseTable(test::MadeTable(40, 3), "t.csv"), options);
    ASSERT_EQ(5, fitted.sinceProgress);
    SaveModel(saved, fitted);
    std::string text = AsVersion2(saved.str());
    for (const char* line : {"\npatience 5\n", "\ntolerance 0.25\n", "\nsince-progress 5\n"}) {
        const std::size_t at = text.find(line);
        ASSERT_NE(std::string::npos, at) << line;
        text.erase(at, std::string(line).size() - 1);
    }
    std::istringstream in(text);
    const Model model = LoadModel(in, "old.model");
    EXPECT_EQ(20, model.options.patience);
    EXPECT_EQ(0.0, model.options.tolerance);
    EXPECT_EQ(fitted.sinceBest, model.sinceProgress);
}

// Training, evaluating and resuming all take a row's targets from
// TargetReader: a class's output unit, a row left out when a target cell is
// missing, an error naming a cell the model cannot take.
TEST(TargetReader, ReadsEachRowsClassOrNumbersAndNamesTheCellsItCannotTake)
{
    FitOptions options;
    options.epochs = 1;
    options.validation = 0.0;
    const Model classes = Fit(ParseTable("x,kind\n1,b\n2,a\n3,b\n4,a\n", "t.csv"), options);
    options.targetChoice = TargetChoice::Numbers;
    options.targetCount = 2;
    const Model numbers = Fit(ParseTable("x,y,t\n1,2,0.5\n2,3,1.5\n3,1,2.25\n", "t.csv"), options);
    const Table classRows = ParseTable("x,kind\n5,b\n6,\n7,a\n8,c\n", "new.csv");
    const Table numberRows = ParseTable("x,y,t\n1,2,3\n1,,3\n1,2,NA\n1,w,3\n", "new.csv");
    const ColumnMap classMap = MapColumns(classes, classRows);
    const ColumnMap numberMap = MapColumns(numbers, numberRows);
    const TargetReader classReader(classes, classRows, classMap);
    const TargetReader numberReader(numbers, numberRows, numberMap);
    const struct {
        const TargetReader& reader;
        std::size_t row;
        std::optional<std::size_t> label;
    } cases[] = {
        {classReader, 0, 1},  {classReader, 1, std::nullopt},  {classReader, 2, 0},
        {numberReader, 0, 0}, {numberReader, 1, std::nullopt}, {numberReader, 2, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.label, c.reader.Read(c.row)) << "row " << c.row;
    }
    test::ExpectError({"unknown class", [&] { classReader.Read(3); }, typeid(DataError),
                       "new.csv line 5, column 2 (kind): the model knows no class 'c'"});
    test::ExpectError({"text in a numeric target", [&] { numberReader.Read(3); }, typeid(DataError),
                       "new.csv line 5, column 2 (y): 'w' is not a number"});
}

TEST(Model, VersionOneModelsStillLoad)
{
    // A 1-2-2 network whose class column sat first.
    RandomSource source(3);
    TBrelvikDouble net(1, 2, 2, 0.3, source);
    std::ostringstream out;
    out << "brelvik-model 1\nvariant double\ninput 5 2 width\nclass-column 1\nclass no\nclass yes\nhidden 2\nrate 0.3\n"
           "epochs 10\nseed 1\nvalidation 0.2\ntrained 4\nrandom-state 9\n";
    SaveNetwork(out, net);
    std::istringstream in(out.str());
    Model model = LoadModel(in, "old.model");
    ASSERT_EQ(2u, model.columns.size());
    EXPECT_EQ(ColumnKind::Class, model.columns[0].kind);
    EXPECT_EQ((std::vector<std::string>{"no", "yes"}), model.Classes());
    EXPECT_EQ(ColumnKind::Number, model.columns[1].kind);
    EXPECT_EQ(5.0, model.columns[1].scales[0].offset);
    EXPECT_EQ(4, model.trained);
    // Its columns are matched by position, with or without the class column.
    const Table table = ParseTable("kind,width\nyes,7\n", "new.csv", ReadOptionsFor(model, 0, 0, HeaderMode::Detect));
    const Evaluation evaluation = Evaluate(model, table);
    EXPECT_EQ(1u, evaluation.rows);
    std::vector<double> inputs(1);
    Unseen unseen;
    EncodeRow(model, table, MapColumns(model, table), 0, inputs.data(), unseen);
    EXPECT_EQ(1.0, inputs[0]);
}

}  // namespace
}  // namespace brelvik::fitting
