// One epoch of fit's on-line training on large tables against FANN 2.2's
// on-line epoch (fann_train_epoch, FANN_TRAIN_INCREMENTAL) on the same
// values and network: a table of 1,000,000 rows by 20 numbers and 3 classes
// (20-40-3), the same on 20,000 rows that stay in the cache, and a one-hot
// table of 100,000 rows, 20 numbers and 8 text
// columns of 20 values each, 180 inputs of which 8 are 1.0 and 160 are 0.0
// in each row (180-40-3).
//
// Like with like: "Epoch" is one epoch of the fitting library's epoch loop
// (TrainEpochs) over the table as a fit prepares it, the inputs as doubles,
// a class index a row and a fifth of the rows held out: the training rows
// shuffled and a step each, then the held-out rows run through and scored,
// as every epoch of a fit does. FANN's epoch trains on the same training
// rows, in file order, and scores nothing. Both tables are made before the
// first timed epoch. "WholeFit" is a whole Fit of one epoch on the same
// table, which also decides the columns, scales and encodes the inputs and
// holds out the rows.
#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <doublefann.h>

#include "brelvik/fitting/fit.h"
#include "fann_network.h"
#include "fit_steps.h"

namespace {

namespace fitting = brelvik::fitting;

constexpr int kNumbers = 20;
constexpr int kClasses = 3;
constexpr int kHidden = 40;
constexpr float kRate = 0.3f;
constexpr int kTextColumns = 8;
constexpr int kTextValues = 20;
constexpr double kHeldOut = 0.2;

// `prefix` followed by `number` (appended: GCC 12 warns wrongly of "x" + std::string).
std::string Named(const char* prefix, int number)
{
    std::string name(prefix);
    name += std::to_string(number);
    return name;
}

// The table as it is read, the same values as the network sees them (the
// inputs as doubles, the class of each row, the rows held out as a fit
// holds them out), and FANN's copy of the training rows.
struct EpochData {
    fitting::Table table;
    fitting::detail::Prepared prepared;
    fann_train_data* fann = nullptr;
};

// The training rows of `prepared` in FANN's form, in file order.
fann_train_data* FannTrainingRows(const fitting::detail::Prepared& prepared)
{
    const std::size_t inputs = prepared.inputs;
    fann_train_data* data =
        fann_create_train(unsigned(prepared.training.size()), unsigned(inputs), unsigned(prepared.outputs));
    for (std::size_t n = 0; n < prepared.training.size(); ++n) {
        const std::size_t row = prepared.training[n];
        std::copy_n(prepared.x.begin() + std::ptrdiff_t(row * inputs), inputs, data->input[n]);
        for (std::size_t k = 0; k < prepared.outputs; ++k) {
            data->output[n][k] = prepared.Wanted(row, k);
        }
    }
    return data;
}

// `rows` rows of kNumbers numbers in [-1.7, 1.7) (and, with `texts`, the
// text columns), the class from the first four numbers. The network's
// inputs are the numbers as they are (fit scales them by their mean and
// deviation, which leaves them close to these) and the texts one-hot.
EpochData Make(int rows, bool texts)
{
    std::mt19937 engine(1);
    std::uniform_real_distribution<double> uniform(-1.7, 1.7);
    std::uniform_int_distribution<int> pick(0, kTextValues - 1);
    EpochData made;
    made.table.source = "made";
    made.table.header = true;
    const std::size_t inputs = kNumbers + (texts ? kTextColumns * kTextValues : 0);
    for (int i = 0; i < kNumbers; ++i) {
        made.table.columns.emplace_back(Named("x", i + 1));
    }
    for (int t = 0; texts && t < kTextColumns; ++t) {
        made.table.columns.emplace_back(Named("t", t + 1));
    }
    made.table.columns.emplace_back("class");
    fitting::detail::Prepared& prepared = made.prepared;
    prepared.inputs = inputs;
    prepared.outputs = kClasses;
    prepared.x.assign(std::size_t(rows) * inputs, 0.0);
    std::vector<std::size_t> labels;
    std::vector<std::string> words;
    for (int v = 0; v < kTextValues; ++v) {
        words.push_back(Named("w", v));
    }
    for (int row = 0; row < rows; ++row) {
        double sum = 0.0;
        double* input = prepared.x.data() + std::size_t(row) * inputs;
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
        labels.push_back(std::size_t(label));
        made.table.lines.push_back(row + 2);
    }
    made.table.rows = std::size_t(rows);
    prepared.label = labels;
    brelvik::RandomSource source(1);
    fitting::detail::Split(prepared, std::size_t(rows), kHeldOut, source);
    made.fann = FannTrainingRows(prepared);
    return made;
}

const EpochData& Numbers()
{
    static const EpochData data = Make(1'000'000, false);
    return data;
}

// Few enough rows (3.2 MB of inputs) to stay in the processor's cache: the
// epoch's arithmetic alone, without waiting on memory.
const EpochData& CachedRows()
{
    static const EpochData data = Make(20'000, false);
    return data;
}

const EpochData& OneHot()
{
    static const EpochData data = Make(100'000, true);
    return data;
}

// A model of a fresh network for the prepared table, as a fit makes it.
fitting::Model FreshModel(const fitting::detail::Prepared& prepared)
{
    brelvik::RandomSource source(7);
    fitting::Model model(
        brelvik::TBrelvikDouble(std::int16_t(prepared.inputs), kHidden, std::int16_t(prepared.outputs), kRate, source));
    model.options.hidden = kHidden;
    model.options.rate = kRate;
    model.options.validation = kHeldOut;
    return model;
}

// One epoch of the fitting library's loop, each from a fresh network (made
// outside the timed part).
void PreparedEpoch(benchmark::State& state, const EpochData& (*data)())
{
    const fitting::detail::Prepared& prepared = data().prepared;
    const fitting::Model fresh = FreshModel(prepared);
    for (auto _ : state) {
        state.PauseTiming();
        fitting::Model model = fresh;
        state.ResumeTiming();
        fitting::detail::TrainEpochs(model, prepared, 1, {});
        benchmark::DoNotOptimize(model.trained);
    }
}

void WholeFit(benchmark::State& state, const EpochData& (*data)())
{
    fitting::FitOptions options;
    options.hidden = kHidden;
    options.rate = kRate;
    options.epochs = 1;
    options.validation = kHeldOut;
    const EpochData& made = data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(fitting::Fit(made.table, options));
    }
}

// FANN's on-line epoch over the training rows, each from a fresh network.
void FannEpoch(benchmark::State& state, const EpochData& (*data)())
{
    const EpochData& made = data();
    for (auto _ : state) {
        state.PauseTiming();
        brelvik::bench::FannNetwork network(made.fann->num_input, kHidden, kClasses, kRate);
        state.ResumeTiming();
        benchmark::DoNotOptimize(network.TrainEpoch(made.fann));
    }
}

BENCHMARK_CAPTURE(PreparedEpoch, Double, &Numbers)->Name("EpochMillionRows/Epoch")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FannEpoch, FANN, &Numbers)->Name("EpochMillionRows/FANN")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeFit, Double, &Numbers)->Name("EpochMillionRows/WholeFit")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PreparedEpoch, Double, &CachedRows)->Name("EpochCachedRows/Epoch")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FannEpoch, FANN, &CachedRows)->Name("EpochCachedRows/FANN")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PreparedEpoch, Double, &OneHot)->Name("EpochOneHot/Epoch")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FannEpoch, FANN, &OneHot)->Name("EpochOneHot/FANN")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeFit, Double, &OneHot)->Name("EpochOneHot/WholeFit")->Unit(benchmark::kMillisecond);

}  // namespace
