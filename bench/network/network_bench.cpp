// Times TBrelvik's forward pass and training step, in both variants, against
// FANN's double build on the same sizes and the same kind of patterns, and a
// plain read of the weight arrays as the floor of the forward pass, and the
// exponentials as the floor of the small network's step.
//
// Run with --benchmark_repetitions=N; the closing table lists each median
// and its ratio to FANN's median.
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "allocation_counter.h"
#include "brelvik/brelvik.h"
#include "fann_network.h"
#include "patterns.h"
#include "extended_sigmoid.h"
#include "portable_exp.h"
#include "ratio_reporter.h"

namespace {

using brelvik::RandomSource;
using brelvik::bench::FannNetwork;
using brelvik::bench::Patterns;
using brelvik::test::AllocationCounter;

constexpr double kLearningRate = 0.2;

struct Sizes {
    std::int16_t inputs;
    std::int16_t hidden;
    std::int16_t outputs;
};

Sizes SizesOf(const benchmark::State& state)
{
    return {std::int16_t(state.range(0)), std::int16_t(state.range(1)), std::int16_t(state.range(2))};
}

void AllSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Args({10, 10, 11})->Args({100, 100, 100})->Args({1000, 1000, 1000});
}

// Reports the allocations made inside the timed loop; there must be none.
void CheckNoAllocation(benchmark::State& state, std::int64_t allocations)
{
    state.counters["allocs"] = double(allocations);
    if (allocations != 0) {
        state.SkipWithError("the timed operation allocates");
    }
}

template <typename Net>
void LoadInputs(Net& net, const double* inputs)
{
    for (std::int16_t i = 0; i < net.NumInputs(); ++i) {
        net.SetInput(i, inputs[i]);
    }
}

template <typename Net>
void Propagate(benchmark::State& state)
{
    const Sizes sizes = SizesOf(state);
    RandomSource source;
    Net net(sizes.inputs, sizes.hidden, sizes.outputs, kLearningRate, source);
    Patterns patterns(sizes.inputs, sizes.outputs, source);
    LoadInputs(net, patterns.Inputs(0));
    const AllocationCounter counter;
    for (auto _ : state) {
        net.Propagate();
        benchmark::DoNotOptimize(net.Outputs().data());
        benchmark::ClobberMemory();
    }
    CheckNoAllocation(state, counter.Allocations());
    state.SetItemsProcessed(state.iterations());
}

void PropagateFann(benchmark::State& state)
{
    const Sizes sizes = SizesOf(state);
    RandomSource source;
    FannNetwork net(sizes.inputs, sizes.hidden, sizes.outputs);
    Patterns patterns(sizes.inputs, sizes.outputs, source);
    for (auto _ : state) {
        benchmark::DoNotOptimize(net.Run(patterns.Inputs(0)));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// One training step on a pattern, by one of three ways of calling: as the
// window takes it (every input, the forward pass, every target,
// back-propagation), on whole vectors (SetInputs, Propagate, SetTargets,
// BackPropagate), or all four in one Train. The first two also sum the
// pattern's squared error from the outputs, as a caller does who wants what
// Train returns.
enum class Calls { kElements, kVectors, kTrain };

// The sum over k ascending of (outputs[k] - targets[k])^2.
template <typename Net>
double SquaredError(const Net& net, std::span<const double> targets)
{
    const auto outputs = net.Outputs();
    double error = 0.0;
    for (std::size_t k = 0; k < targets.size(); ++k) {
        const double difference = outputs[k] - targets[k];
        error += difference * difference;
    }
    return error;
}

template <typename Net, Calls calls>
void TrainingStep(benchmark::State& state)
{
    const Sizes sizes = SizesOf(state);
    RandomSource source;
    Net net(sizes.inputs, sizes.hidden, sizes.outputs, kLearningRate, source);
    Patterns patterns(sizes.inputs, sizes.outputs, source);
    std::size_t p = 0;
    double error = 0.0;
    const AllocationCounter counter;
    for (auto _ : state) {
        const std::span<const double> inputs(patterns.Inputs(p), std::size_t(sizes.inputs));
        const std::span<const double> targets(patterns.Targets(p), std::size_t(sizes.outputs));
        if constexpr (calls == Calls::kElements) {
            LoadInputs(net, inputs.data());
            net.Propagate();
            error += SquaredError(net, targets);
            for (std::int16_t k = 0; k < sizes.outputs; ++k) {
                net.SetTarget(k, targets[std::size_t(k)]);
            }
            net.BackPropagate();
        } else if constexpr (calls == Calls::kVectors) {
            net.SetInputs(inputs);
            net.Propagate();
            error += SquaredError(net, targets);
            net.SetTargets(targets);
            net.BackPropagate();
        } else {
            error += net.Train(inputs, targets);
        }
        p = p + 1 == patterns.Size() ? 0 : p + 1;
    }
    CheckNoAllocation(state, counter.Allocations());
    benchmark::DoNotOptimize(error);
    benchmark::DoNotOptimize(net.HiddenThresholds().data());
    state.SetItemsProcessed(state.iterations());
}

void TrainingStepFann(benchmark::State& state)
{
    const Sizes sizes = SizesOf(state);
    RandomSource source;
    FannNetwork net(sizes.inputs, sizes.hidden, sizes.outputs);
    Patterns patterns(sizes.inputs, sizes.outputs, source);
    std::size_t p = 0;
    for (auto _ : state) {
        net.Train(patterns.Inputs(p), patterns.Targets(p));
        p = p + 1 == patterns.Size() ? 0 : p + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

// Reads both weight arrays of a double network once, as fast as a plain loop
// can: the memory traffic that Propagate cannot avoid.
void ReadWeights(benchmark::State& state)
{
    const Sizes sizes = SizesOf(state);
    RandomSource source;
    const brelvik::TBrelvikDouble net(sizes.inputs, sizes.hidden, sizes.outputs, kLearningRate, source);
    const auto fold = [](std::span<const double> weights) {
        std::uint64_t bits = 0;
        for (const double w : weights) {
            bits ^= std::bit_cast<std::uint64_t>(w);
        }
        return bits;
    };
    for (auto _ : state) {
        std::uint64_t bits = fold(net.InputHiddenWeights()) ^ fold(net.HiddenOutputWeights());
        benchmark::DoNotOptimize(bits);
    }
    state.SetItemsProcessed(state.iterations());
}

// The C library's long double exponential, which the extended variant's
// sigmoid falls back on for about one argument in 64.
long double LibraryExtendedExp(double x)
{
    return std::exp(-static_cast<long double>(x));
}

// The extended variant's own exponential.
long double ExtendedExp(double x)
{
    return brelvik::extended_sigmoid::Exp(-x);
}

double PortableExp(double x)
{
    return brelvik::PortableExp(-x);
}

// The C library's double exponential, which the double variant does not use
// (its results differ between libraries), for comparison.
double LibraryExp(double x)
{
    return std::exp(-x);
}

std::vector<double> ExponentArguments(std::size_t count)
{
    std::vector<double> arguments(count);
    RandomSource source;
    for (double& x : arguments) {
        x = source.Next() * 8.0 - 4.0;
    }
    return arguments;
}

// The exponentials one 10-10-11 step cannot avoid (one per hidden and output
// unit), as the sigmoid takes them: the floor under the small training step.
template <auto Exp>
void Exponentials(benchmark::State& state)
{
    const std::vector<double> arguments = ExponentArguments(std::size_t(state.range(0)));
    for (auto _ : state) {
        for (const double x : arguments) {
            benchmark::DoNotOptimize(Exp(x));
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// The same, two at a time in vector lanes, as the double variant's layers take them.
void ExponentialLanes(benchmark::State& state)
{
    const std::vector<double> arguments = ExponentArguments(std::size_t(state.range(0)));
    for (auto _ : state) {
        std::size_t i = 0;
        for (; i + 2 <= arguments.size(); i += 2) {
            const brelvik::Pair minus = -brelvik::Pair{arguments[i], arguments[i + 1]};
            benchmark::DoNotOptimize(brelvik::portable_exp::AllFast(minus) ? brelvik::portable_exp::FastExp(minus)
                                                                           : minus);
        }
        for (; i < arguments.size(); ++i) {
            benchmark::DoNotOptimize(PortableExp(arguments[i]));
        }
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_TEMPLATE(Exponentials, ExtendedExp)->Name("Exponentials/Extended")->Arg(21);
BENCHMARK_TEMPLATE(Exponentials, LibraryExtendedExp)->Name("Exponentials/LibmExtended")->Arg(21);
BENCHMARK_TEMPLATE(Exponentials, PortableExp)->Name("Exponentials/Double")->Arg(21);
BENCHMARK(ExponentialLanes)->Name("Exponentials/DoubleLanes")->Arg(21);
BENCHMARK_TEMPLATE(Exponentials, LibraryExp)->Name("Exponentials/Libm")->Arg(21);
BENCHMARK_TEMPLATE(Propagate, brelvik::TBrelvik)->Name("Propagate/Extended")->Apply(AllSizes);
BENCHMARK_TEMPLATE(Propagate, brelvik::TBrelvikDouble)->Name("Propagate/Double")->Apply(AllSizes);
BENCHMARK(PropagateFann)->Name("Propagate/FANN")->Apply(AllSizes);
BENCHMARK(ReadWeights)->Name("ReadWeights/Stream")->Apply(AllSizes);
BENCHMARK_TEMPLATE(TrainingStep, brelvik::TBrelvik, Calls::kElements)->Name("TrainingStep/Extended")->Apply(AllSizes);
BENCHMARK_TEMPLATE(TrainingStep, brelvik::TBrelvikDouble, Calls::kElements)
    ->Name("TrainingStep/Double")
    ->Apply(AllSizes);
BENCHMARK_TEMPLATE(TrainingStep, brelvik::TBrelvik, Calls::kVectors)
    ->Name("TrainingStep/ExtendedVectors")
    ->Apply(AllSizes);
BENCHMARK_TEMPLATE(TrainingStep, brelvik::TBrelvikDouble, Calls::kVectors)
    ->Name("TrainingStep/DoubleVectors")
    ->Apply(AllSizes);
BENCHMARK_TEMPLATE(TrainingStep, brelvik::TBrelvik, Calls::kTrain)->Name("TrainingStep/ExtendedTrain")->Apply(AllSizes);
BENCHMARK_TEMPLATE(TrainingStep, brelvik::TBrelvikDouble, Calls::kTrain)
    ->Name("TrainingStep/DoubleTrain")
    ->Apply(AllSizes);
BENCHMARK(TrainingStepFann)->Name("TrainingStep/FANN")->Apply(AllSizes);

}  // namespace

int main(int argc, char** argv)
{
    return brelvik::bench::RunWithRatios(argc, argv);
}
