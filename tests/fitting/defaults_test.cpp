// The defaults that must hold beyond the tables they were chosen on: a
// numeric target's map into the output units (its bulk kept apart from far
// tails, inverted for predictions in the data's units, saved and read back),
// the rate chosen from the inputs, and models written before these rules,
// which still load and predict the same bits.
#include <bit>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brelvik/fitting/encoding.h"
#include "brelvik/fitting/fit.h"
#include "brelvik/fitting/model_file.h"

namespace brelvik::fitting {
namespace {

std::string Saved(const Model& model)
{
    std::ostringstream out;
    SaveModel(out, model);
    return out.str();
}

// Every row's predicted values, as bit patterns.
std::vector<std::uint64_t> PredictedBits(Model& model, const Table& table)
{
    std::vector<std::uint64_t> bits;
    const ColumnMap map = MapColumns(model, table);
    std::vector<double> inputs(model.InputCount());
    Unseen unseen;
    Prediction prediction;
    for (std::size_t row = 0; row < table.rows; ++row) {
        EncodeRow(model, table, map, row, inputs.data(), unseen);
        Predict(model, inputs, prediction);
        for (const double value : prediction.values) {
            bits.push_back(std::bit_cast<std::uint64_t>(value));
        }
    }
    return bits;
}

// 0 .. 98, then 500 and 10000: the 1st to 99th percentile (1 .. 500) spans
// a twentieth of the range, which a line would squeeze into 0.04 of the
// outputs; the map gives it 0.4, the tails 0.4 in proportion to their
// lengths (1 and 9500 of 9501).
std::string HeavyTailed()
{
    std::ostringstream text;
    text << "x,y\n";
    for (int i = 0; i < 99; ++i) {
        text << i << ',' << i << '\n';
    }
    text << "99,500\n100,10000\n";
    return text.str();
}

TEST(TargetMap, KeepsTheBulkApartFromFarTailsAndInvertsInTheDataUnits)
{
    FitOptions options;
    options.validation = 0.0;
    options.epochs = 3;
    Model model = Fit(ParseTable(HeavyTailed(), "heavy.csv"), options);
    const ModelColumn& target = model.columns[1];
    ASSERT_EQ(6u, target.knots.values.size());
    const std::vector<double> values = {0.0, 1.0, 500.0, 10000.0};
    const std::vector<double> outputs = {0.1, 0.10004210083149142, 0.50004210083149142, 0.9};
    for (std::size_t k = 0; k < values.size(); ++k) {
        EXPECT_EQ(values[k], target.knots.values[k + 1]);
        EXPECT_NEAR(outputs[k], target.knots.outputs[k + 1], 1e-15);
    }
    EXPECT_EQ(0.0, target.knots.outputs.front());
    EXPECT_EQ(1.0, target.knots.outputs.back());
    // Every value there and back, and between the knots and beyond them.
    for (const double y : {0.0, 1.0, 37.0, 98.0, 499.5, 500.0, 7777.0, 10000.0, -3.0, 10100.0}) {
        SCOPED_TRACE(y);
        const double output = target.TargetToNetwork(y);
        EXPECT_NEAR(y, target.TargetFromNetwork(output), 1e-12 * 10000.0);
    }
    for (const double y : values) {
        EXPECT_EQ(y, target.TargetFromNetwork(target.TargetToNetwork(y)));  // exact at the knots
    }
    // Predictions are the outputs through the inverse, the whole reach of
    // an output unit within the knots at 0 and 1.
    const Table table = ParseTable(HeavyTailed(), "heavy.csv");
    std::vector<double> inputs(model.InputCount());
    Unseen unseen;
    Prediction prediction;
    EncodeRow(model, table, MapColumns(model, table), 100, inputs.data(), unseen);
    Predict(model, inputs, prediction);
    EXPECT_EQ(target.TargetFromNetwork(prediction.outputs[0]), prediction.values[0]);
    EXPECT_GT(prediction.values[0], target.knots.values.front());
    EXPECT_LT(prediction.values[0], target.knots.values.back());
    // Saved as a target-map line and read back to the same bits.
    const std::string text = Saved(model);
    EXPECT_NE(std::string::npos, text.find("\ntarget-map 6 ")) << text;
    std::istringstream in(text);
    Model loaded = LoadModel(in, "heavy.model");
    EXPECT_EQ(target.knots.values, loaded.columns[1].knots.values);
    EXPECT_EQ(target.knots.outputs, loaded.columns[1].knots.outputs);
    EXPECT_EQ(PredictedBits(model, table), PredictedBits(loaded, table));
}

// A target without far tails is on one line: low to 0.1, high to 0.9.
TEST(TargetMap, ATargetWithoutFarTailsIsOnALine)
{
    FitOptions options;
    options.validation = 0.0;
    options.epochs = 1;
    const Model model = Fit(ParseTable("x,y\n1,2.5\n2,4.5\n3,3.5\n4,10.5\n5,6.5\n", "t.csv"), options);
    const KnotMap& map = model.columns[1].knots;
    EXPECT_EQ((std::vector<double>{1.5, 2.5, 10.5, 11.5}), map.values);  // 0.1 of output is 1 of value
    EXPECT_EQ((std::vector<double>{0.0, 0.1, 0.9, 1.0}), map.outputs);
    EXPECT_DOUBLE_EQ(0.5, model.columns[1].TargetToNetwork(6.5));
}

// A category of 183 values (6 rows each) is 184 one-hot inputs (one for a
// missing cell): the rate
// falls to 0.5 × 64 / 184; a narrow table keeps 0.5, and a rate told is kept.
TEST(Rate, WideOneHotInputsTakeSmallerSteps)
{
    std::ostringstream rows;
    rows << "place,kind\n";
    for (int row = 0; row < 6 * 183; ++row) {
        rows << 'p' << row % 183 << ',' << (row % 2 == 0 ? 'a' : 'b') << '\n';
    }
    const std::string wide = rows.str();
    const struct {
        std::string text;
        double told;
        double rate;
    } cases[] = {
        {wide, 0.0, 0.5 * (64.0 / 184.0)},
        {wide, 0.3, 0.3},
        {"x,y,kind\n1,2,a\n2,1,b\n3,3,a\n4,1,b\n", 0.0, 0.5},
    };
    for (const auto& c : cases) {
        FitOptions options;
        options.epochs = 1;
        options.rate = c.told;
        const Model model = Fit(ParseTable(c.text, "t.csv"), options);
        EXPECT_EQ(c.rate, model.options.rate);
        EXPECT_EQ(c.rate, std::visit([](const auto& net) { return net.LearningRate(); }, model.network));
    }
    EXPECT_EQ(0.5, RateFor(64));
    EXPECT_EQ(0.25, RateFor(128));
}

// A model saved before the map and the relative tolerance (committed in
// data/, with the predictions brelvik-trainer predict gave then): it loads,
// predicts the same bits and keeps its lines as they were.
TEST(OlderModels, LoadAndPredictAsBefore)
{
    const std::string folder = BRELVIK_FITTING_DATA;
    Model model = LoadModel(folder + "/old-area.model");
    EXPECT_TRUE(model.columns[model.TargetColumns().front()].knots.empty());
    EXPECT_FALSE(model.options.relativeTolerance);
    EXPECT_EQ(1e-4, model.options.tolerance);
    const Table fresh = ReadTable(folder + "/old-area-new.csv");
    std::ifstream expected(folder + "/old-area-predicted.csv");
    std::string line;
    std::getline(expected, line);  // the header
    std::vector<std::uint64_t> bits;
    while (std::getline(expected, line)) {
        double value = 0.0;
        std::from_chars(line.data(), line.data() + line.size(), value);
        bits.push_back(std::bit_cast<std::uint64_t>(value));
    }
    ASSERT_EQ(5u, bits.size());
    EXPECT_EQ(bits, PredictedBits(model, fresh));
    const std::string text = Saved(model);
    EXPECT_NE(std::string::npos, text.find("\ntarget -602.025 6202.25 area_m2\n"));
    EXPECT_NE(std::string::npos, text.find("\ntolerance 1e-04\n"));
}

}  // namespace
}  // namespace brelvik::fitting
