// One epoch of fit's on-line training on large tables against FANN 2.2's
// on-line epoch (fann_train_on_data, FANN_TRAIN_INCREMENTAL, one epoch) on
// the same values and network: a table of 1,000,000 rows by 20 numbers and
// 3 classes (20-40-3), and a one-hot table of 100,000 rows, 20 numbers and
// 8 text columns of 20 values each, which fit encodes as 180 inputs, 8 of
// them 1.0 and 160 of them 0.0 in each row (180-40-3). brelvik's figure is
// a whole Fit of one epoch, nothing held out: it also takes in the table,
// scales the inputs and shuffles the rows, which FANN's does not.
#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <doublefann.h>

#include "brelvik/fitting/fit.h"
#include "fann_network.h"

namespace {

namespace fitting = brelvik::fitting;

constexpr int kNumbers = 20;
constexpr int kClasses = 3;
constexpr int kHidden = 40;
constexpr float kRate = 0.3f;
constexpr int kTextColumns = 8;
constexpr int kTextValues = 20;

// `prefix` followed by `number` (appended: GCC 12 warns wrongly of "x" + std::string).
std::string Named(const char* prefix, int number)
{
    std::string name(prefix);
    name += std::to_string(number);
    return name;
}

struct EpochData {
    fitting::Table table;
    fann_train_data* fann = nullptr;
};

// `rows` rows of kNumbers numbers in [-1.7, 1.7) (and, with `texts`, the
// text columns), the class from the first four numbers; FANN's copy holds
// the inputs as fit scales them (numbers by their mean and deviation are
// close to these already; FANN takes them as they are) and one-hot texts.
EpochData Make(int rows, bool texts)
{
    std::mt19937 engine(1);
    std::uniform_real_distribution<double> uniform(-1.7, 1.7);
    std::uniform_int_distribution<int> pick(0, kTextValues - 1);
    EpochData made;
    made.table.source = "made";
    made.table.header = true;
    const int inputs = kNumbers + (texts ? kTextColumns * kTextValues : 0);
    for (int i = 0; i < kNumbers; ++i) {
        made.table.columns.emplace_back(Named("x", i + 1));
    }
    for (int t = 0; texts && t < kTextColumns; ++t) {
        made.table.columns.emplace_back(Named("t", t + 1));
    }
    made.table.columns.emplace_back("class");
    made.fann = fann_create_train(unsigned(rows), unsigned(inputs), kClasses);
    std::vector<std::string> words;
    for (int v = 0; v < kTextValues; ++v) {
        words.push_back(Named("w", v));
    }
    for (int row = 0; row < rows; ++row) {
        double sum = 0.0;
        double* input = made.fann->input[row];
        std::fill(input, input + inputs, 0.0);
        for (int i = 0; i < kNumbers; ++i) {
            const double value = uniform(engine);
            made.table.columns[std::size_t(i)].AddNumber(value);
            input[i] = value;
            sum += i < 4 ? value : 0.0;
        }
        for (int t = 0; texts && t < kTextColumns; ++t) {
            const int v = pick(engine);
            made.table.columns[std::size_t(kNumbers + t)].AddText(words[std::size_t(v)]);
            input[kNumbers + t * kTextValues + v] = 1.0;
        }
        const int label = std::clamp(int((sum + 3.0) / 2.0), 0, kClasses - 1);
        made.table.columns.back().AddText(words[std::size_t(label)]);
        for (int k = 0; k < kClasses; ++k) {
            made.fann->output[row][k] = k == label ? 1.0 : 0.0;
        }
        made.table.lines.push_back(row + 2);
    }
    made.table.rows = std::size_t(rows);
    return made;
}

const EpochData& Numbers()
{
    static const EpochData data = Make(1'000'000, false);
    return data;
}

const EpochData& OneHot()
{
    static const EpochData data = Make(100'000, true);
    return data;
}

void FitEpoch(benchmark::State& state, const EpochData& (*data)(), bool useDouble)
{
    fitting::FitOptions options;
    options.hidden = kHidden;
    options.rate = kRate;
    options.epochs = 1;
    options.validation = 0.0;
    options.useDouble = useDouble;
    const EpochData& made = data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(fitting::Fit(made.table, options));
    }
}

void FannEpoch(benchmark::State& state, const EpochData& (*data)())
{
    const EpochData& made = data();
    for (auto _ : state) {
        brelvik::bench::FannNetwork network(made.fann->num_input, kHidden, kClasses, kRate);
        network.TrainOnData(made.fann, 1);
    }
}

BENCHMARK_CAPTURE(FitEpoch, Double, &Numbers, true)->Name("EpochMillionRows/Double")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FannEpoch, FANN, &Numbers)->Name("EpochMillionRows/FANN")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FitEpoch, Double, &OneHot, true)->Name("EpochOneHot/Double")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FannEpoch, FANN, &OneHot)->Name("EpochOneHot/FANN")->Unit(benchmark::kMillisecond);

}  // namespace
