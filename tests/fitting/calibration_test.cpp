// A classifier's probabilities: the worked values of both formulas, the
// temperature a fit chooses on a noisy table (the least held-out log loss,
// the order of the classes kept), and the temperature through the model
// file, older files without one reading as before.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brelvik/fitting/encoding.h"
#include "brelvik/fitting/fit.h"
#include "brelvik/fitting/model_file.h"

namespace brelvik::fitting {
namespace {

Model WithTemperature(double temperature)
{
    Model model(TBrelvikDouble(0, 0, 0, 0.5));
    model.temperature = temperature;
    return model;
}

std::vector<double> ProbabilitiesOf(double temperature, const std::vector<double>& outputs)
{
    std::vector<double> probabilities(outputs.size());
    Probabilities(WithTemperature(temperature), outputs, probabilities);
    return probabilities;
}

TEST(Calibration, ProbabilitiesOfWorkedOutputs)
{
    struct Case {
        double temperature;
        std::vector<double> outputs;
        std::vector<double> expected;
    };
    const Case cases[] = {
        // Logits ln 9 and -ln 9: halved, softmax gives 3 / (3 + 1/3) = 0.9.
        {2.0, {0.9, 0.1}, {0.9, 0.1}},
        {1.0, {0.9, 0.1}, {81.0 / 82.0, 1.0 / 82.0}},
        {1.0, {0.5, 0.5, 0.5}, {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0}},
        // Outputs of 0 and 1 have the logits -746 and 54 ln 2: a share next
        // to nothing (e^(-746 / 3)), and the whole shared by equal outputs.
        {3.0, {0.0, 0.5}, {0.0, 1.0}},
        {1.0, {1.0, 0.5, 1.0}, {0.5, 0.0, 0.5}},
        {3.0, {0.0, 0.0}, {0.5, 0.5}},
        // Without a temperature: the outputs divided by their sum.
        {0.0, {0.3, 0.1, 0.1}, {0.6, 0.2, 0.2}},
        {0.0, {0.0, 0.0}, {0.5, 0.5}},
    };
    for (const Case& c : cases) {
        const std::vector<double> got = ProbabilitiesOf(c.temperature, c.outputs);
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_NEAR(c.expected[k], got[k], 1e-15) << "temperature " << c.temperature << ", class " << k;
        }
    }
}

// 600 rows of two numbers and a class in 0..2 set by them, a third of the
// classes drawn at random: no network can be sure of a row.
Table NoisyTable()
{
    std::mt19937 engine(11);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::ostringstream text;
    text << "first,second,class\n";
    for (int row = 0; row < 600; ++row) {
        const double a = uniform(engine);
        const double b = uniform(engine);
        int label = a + b < 0.7 ? 0 : a + b < 1.3 ? 1 : 2;
        if (uniform(engine) < 0.33) {
            label = int(engine() % 3);
        }
        text << a << ',' << b << ",c" << label << '\n';
    }
    return ParseTable(text.str(), "noisy.csv");
}

// The mean log loss of the model's probabilities over the table's rows, at
// the model's temperature, and how many rows' likeliest class is not the
// network's largest output.
double LogLoss(Model& model, const Table& table, std::size_t& reordered)
{
    const ColumnMap map = MapColumns(model, table);
    const TargetReader targets(model, table, map);
    std::vector<double> inputs;
    Prediction prediction;
    Unseen unseen;
    double loss = 0.0;
    reordered = 0;
    for (std::size_t row = 0; row < table.rows; ++row) {
        PredictRow(model, table, map, row, inputs, prediction, unseen);
        std::vector<double> p(prediction.outputs.size());
        Probabilities(model, prediction.outputs, p);
        loss -= std::log(p[*targets.Read(row)]);
        reordered += std::size_t(std::max_element(p.begin(), p.end()) - p.begin()) != prediction.classIndex;
    }
    return loss / double(table.rows);
}

TEST(Calibration, FitChoosesTheTemperatureOfTheLeastLogLossAndKeepsTheOrder)
{
    const Table table = NoisyTable();
    FitOptions options;
    options.validation = 0.5;  // the held-out rows, on which the temperature is fitted, are half the table
    Model model = Fit(table, options);
    ASSERT_GT(model.temperature, 1.0);  // noisy classes: the network's own logits are too sure
    const double chosen = model.temperature;
    std::size_t reordered = 0;
    const double calibrated = LogLoss(model, table, reordered);
    EXPECT_EQ(0u, reordered);
    // Over the whole table (half of it the held-out rows) the chosen
    // temperature beats the plain outputs and a temperature far off either way.
    for (const double other : {0.0, 1.0, chosen / 2.0, chosen * 2.0}) {
        model.temperature = other;
        EXPECT_LT(calibrated, LogLoss(model, table, reordered)) << "temperature " << other;
    }
}

// A saved model's text as a version 2 file (no digest), its temperature line
// replaced by `line` (empty: none).
std::string Version2With(const std::string& text, const std::string& line)
{
    const std::string body = text.substr(16, text.rfind("digest ") - 16);
    const std::size_t at = body.find("temperature ");
    const std::size_t end = body.find('\n', at) + 1;
    return "brelvik-model 2\n" + body.substr(0, at) + line + body.substr(end);
}

TEST(Calibration, TheTemperatureGoesThroughTheModelFileAndOlderFilesHaveNone)
{
    FitOptions options;
    const Model model = Fit(NoisyTable(), options);
    std::ostringstream out;
    SaveModel(out, model);
    const std::string text = out.str();
    ASSERT_NE(std::string::npos, text.find("\ntemperature "));
    std::istringstream in(text);
    EXPECT_EQ(model.temperature, LoadModel(in, "m.model").temperature);

    // A version 2 file, older than the temperature, reads without one.
    std::istringstream oldIn(Version2With(text, ""));
    EXPECT_EQ(0.0, LoadModel(oldIn, "old.model").temperature);

    for (const char* bad : {"temperature 0\n", "temperature -2\n", "temperature inf\n"}) {
        std::istringstream badIn(Version2With(text, bad));
        try {
            LoadModel(badIn, "bad.model");
            ADD_FAILURE() << bad << " read";
        } catch (const DataError& error) {
            EXPECT_NE(nullptr, std::strstr(error.what(), "the temperature must be a positive finite number"))
                << error.what();
        }
    }
}

TEST(Calibration, NumericTargetsAndFitsWithoutHeldOutRowsHaveNoTemperature)
{
    FitOptions options;
    options.validation = 0.0;
    EXPECT_EQ(0.0, Fit(NoisyTable(), options).temperature);
    options.validation = 0.2;
    options.targetChoice = TargetChoice::Numbers;
    options.target = "first";
    options.ignore = {"class"};
    EXPECT_EQ(0.0, Fit(NoisyTable(), options).temperature);
}

}  // namespace
}  // namespace brelvik::fitting
