// Fitting, saving, loading and predicting through the library.
#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brelvik/fingerprint.h"
#include "brelvik/fitting/evaluation.h"
#include "brelvik/fitting/fit.h"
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

std::uint64_t NetworkFingerprint(const Model& model)
{
    return std::visit([](const auto& net) { return Fingerprint(net); }, model.network);
}

// Bit patterns of every output and value predicted for every row.
std::vector<std::uint64_t> PredictedBits(Model& model, const Table& table)
{
    std::vector<std::uint64_t> bits;
    Prediction prediction;
    for (std::size_t row = 0; row < table.rows; ++row) {
        Predict(model, {table.InputRow(row), table.InputCount()}, prediction);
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
    EXPECT_EQ((std::vector<std::string>{"high", "low", "middle"}), model.classes);
    EXPECT_EQ(4u, model.classColumn);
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
    std::string text = "x,y,price\n";
    for (int i = 0; i < 200; ++i) {
        const double x = (i % 20) / 19.0;
        const double y = (i / 20) / 9.0;
        text += std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(1000.0 + 400.0 * x + 100.0 * y) + "\n";
    }
    ReadOptions numbers;
    numbers.target = TargetKind::Numbers;
    const Table table = ParseTable(text, "prices.csv", numbers);
    Model model = Fit(table, Options());
    const Evaluation evaluation = Evaluate(model, table);
    ASSERT_EQ(1u, evaluation.meanAbsoluteError.size());
    EXPECT_LT(evaluation.meanAbsoluteError[0], 25.0);  // 5% of the range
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

INSTANTIATE_TEST_SUITE_P(Fit, Variants, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& variant) { return variant.param ? "Double" : "Extended"; });

TEST(Model, NetworkAloneIsAModelWithoutScaling)
{
    RandomSource source(7);
    TBrelvik net(2, 3, 2, 0.5, source);
    std::ostringstream out;
    SaveNetwork(out, net);
    std::istringstream in(out.str());
    Model model = LoadModel(in, "net.txt");
    EXPECT_FALSE(model.IsClassifier());
    EXPECT_EQ("input2", model.inputs[1].name);
    EXPECT_EQ("output1", model.targets[0].name);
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
        {"", "m.txt: neither a model (\"brelvik-model 1\") nor a network (\"brelvik-network 1\")"},
        {"brelvik-model 1\nvariant quad\n", "m.txt line 2: expected \"variant double\" or \"variant extended\""},
        {"brelvik-model 1\nvariant double\ninput x 1 a\n", "m.txt line 3: 'x' is not a number"},
        {"brelvik-model 1\nvariant double\nfoo 1\n", "m.txt line 3: unknown line 'foo'"},
        {"brelvik-model 1\nvariant double\ninput 1 0 a\n", "m.txt line 3: a scale must be finite and its spread not zero"},
        {"brelvik-model 1\nvariant double\ntarget nan 1 a\n", "m.txt line 3: a scale must be finite and its spread not zero"},
        {"brelvik-model 1\nvariant double\nclass a\\b\n", "m.txt line 3: a name holds a backslash that stands for nothing"},
        {"brelvik-model 1\nvariant double\n", "m.txt line 3: the file ends before the network"},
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

}  // namespace
}  // namespace brelvik::fitting
