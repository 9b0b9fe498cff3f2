#include "brelvik/brelvik.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

#include "extended_sigmoid.h"
#include "layer_kernel.h"
#include "pair.h"
#include "portable_exp.h"

namespace brelvik {

// ---------------------------------------------------------------------------
// The lifecycle: sizes, the ten arrays, their initial values.

namespace {

// Blocks are aligned for vector loads.
constexpr std::align_val_t kBlockAlignment{64};

std::int32_t CheckedProduct(std::int32_t a, std::int32_t b)
{
    std::int32_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) {
        throw IntegerOverflow();
    }
    return product;
}

}  // namespace

template <typename T>
void TBrelvikOf<T>::BlockRelease::operator()(double* block) const noexcept
{
    ::operator delete(block, kBlockAlignment);
}

template <typename T>
TBrelvikOf<T>::TBrelvikOf(std::int16_t NumInputs, std::int16_t NumHidden, std::int16_t NumOutputs,
                          double LearningRate, Unfilled)
    : numInputs_(NumInputs),
      numHidden_(NumHidden),
      numOutputs_(NumOutputs),
      learningRate_(LearningRate),
      weightBound_(std::numeric_limits<double>::infinity())
{
    // Checked before any block is obtained, so that a refused network has
    // neither obtained memory nor drawn from a source.
    if (NumInputs < 0 || NumHidden < 0 || NumOutputs < 0 || !std::isfinite(LearningRate)) {
        throw RangeError();
    }
    AllocateArrays();
}

template <typename T>
TBrelvikOf<T>::TBrelvikOf(std::int16_t NumInputs, std::int16_t NumHidden, std::int16_t NumOutputs,
                          double LearningRate, RandomSource& source)
    : TBrelvikOf(NumInputs, NumHidden, NumOutputs, LearningRate, Unfilled{})
{
    Reset(source);
}

template <typename T>
TBrelvikOf<T>::~TBrelvikOf()
{
    FreeArrays();
}

template <typename T>
TBrelvikOf<T>::TBrelvikOf(const TBrelvikOf& other)
    : TBrelvikOf(other.numInputs_, other.numHidden_, other.numOutputs_, other.learningRate_, Unfilled{})
{
    for (std::size_t field = 0; field < kFieldCount; ++field) {
        const auto from = other.View(Field(field));
        std::copy(from.begin(), from.end(), Data(Field(field)));
    }
    weightBound_ = other.weightBound_;
}

template <typename T>
TBrelvikOf<T>& TBrelvikOf<T>::operator=(const TBrelvikOf& other)
{
    if (this != &other) {
        TBrelvikOf copy(other);
        *this = std::move(copy);
    }
    return *this;
}

template <typename T>
TBrelvikOf<T>::TBrelvikOf(TBrelvikOf&& other) noexcept
    : numInputs_(std::exchange(other.numInputs_, 0)),
      numHidden_(std::exchange(other.numHidden_, 0)),
      numOutputs_(std::exchange(other.numOutputs_, 0)),
      learningRate_(other.learningRate_),
      blocks_(std::move(other.blocks_)),
      weightBound_(other.weightBound_)
{
}

template <typename T>
TBrelvikOf<T>& TBrelvikOf<T>::operator=(TBrelvikOf&& other) noexcept
{
    if (this != &other) {
        FreeArrays();
        numInputs_ = std::exchange(other.numInputs_, 0);
        numHidden_ = std::exchange(other.numHidden_, 0);
        numOutputs_ = std::exchange(other.numOutputs_, 0);
        learningRate_ = other.learningRate_;
        blocks_ = std::move(other.blocks_);
        weightBound_ = other.weightBound_;
    }
    return *this;
}

template <typename T>
std::size_t TBrelvikOf<T>::Count(Field field) const noexcept
{
    const std::size_t inputs = std::size_t(numInputs_);
    const std::size_t hidden = std::size_t(numHidden_);
    const std::size_t outputs = std::size_t(numOutputs_);
    switch (field) {
    case kInputs:
        return inputs;
    case kHidden:
    case kHiddenThresholds:
    case kHiddenDeltas:
        return hidden;
    case kOutputs:
    case kOutputThresholds:
    case kTargets:
    case kOutputDeltas:
        return outputs;
    case kInputHiddenWeights:
        return inputs * hidden;
    case kHiddenOutputWeights:
        return hidden * outputs;
    case kFieldCount:
        break;
    }
    return 0;
}

// Obtains one block of count x 8 bytes per array, in field order, twice that
// for Hidden and Outputs (see Working). Sizes are 32-bit signed products, so
// a block of 2^31 bytes or more overflows.
template <typename T>
void TBrelvikOf<T>::AllocateArrays()
{
    for (std::size_t field = 0; field < kFieldCount; ++field) {
        std::int32_t count = 0;
        switch (Field(field)) {
        case kInputHiddenWeights:
            count = CheckedProduct(numInputs_, numHidden_);
            break;
        case kHiddenOutputWeights:
            count = CheckedProduct(numHidden_, numOutputs_);
            break;
        case kHidden:
        case kOutputs:
            count = CheckedProduct(std::int32_t(Count(Field(field))), 2);
            break;
        default:
            count = std::int32_t(Count(Field(field)));
            break;
        }
        const std::int32_t bytes = CheckedProduct(count, std::int32_t(sizeof(double)));
        if (bytes == 0) {
            continue;  // An empty layer owns no block.
        }
        void* block = ::operator new(std::size_t(bytes), kBlockAlignment, std::nothrow);
        if (block == nullptr) {
            throw OutOfMemory();
        }
        blocks_[field].reset(static_cast<double*>(block));
    }
}

template <typename T>
void TBrelvikOf<T>::FreeArrays() noexcept
{
    for (auto& block : blocks_) {
        block.reset();
    }
}

template <typename T>
void TBrelvikOf<T>::Reset(RandomSource& source)
{
    // Every array to 0.0.
    for (std::size_t field = 0; field < kFieldCount; ++field) {
        std::fill_n(Data(Field(field)), Count(Field(field)), 0.0);
    }
    // Each value of an array to u * 2.0 * 0.5 + -0.5 (exactly u - 0.5) for the
    // next value u of the source, in element order. An array is indexed
    // 0 .. MaxElements - 1, so element MaxElements of a larger one is a range
    // error, raised once the elements before it are drawn.
    const auto drawInto = [&source](double* values, std::size_t count) {
        for (std::size_t e = 0; e < count; ++e) {
            if (e >= std::size_t(MaxElements)) {
                throw RangeError();
            }
            values[e] = source.Next() * 2.0 * 0.5 + -0.5;
        }
    };
    drawInto(Data(kHiddenThresholds), Count(kHiddenThresholds));
    drawInto(Data(kOutputThresholds), Count(kOutputThresholds));
    drawInto(Data(kInputHiddenWeights), Count(kInputHiddenWeights));
    drawInto(Data(kHiddenOutputWeights), Count(kHiddenOutputWeights));
    weightBound_ = 0.5;
}

// ---------------------------------------------------------------------------
// The algorithm: the forward pass and the training step. Every product and
// sum is formed in T, left to right as written, and every stored value is
// rounded to a double; every loop ascends. The kernels of layer_kernel.h run
// the loops over the weight matrices, with the bits of the plain loops they
// document.

namespace {

// Copies `count` values, two pairs a round and inline: a small network's
// layers are a few registers long, and a call to the C library's memmove
// would cost more than the copy. (The empty asm keeps GCC from turning the
// loop into that call.)
[[gnu::always_inline]] inline void CopyValues(const double* from, std::size_t count, double* to) noexcept
{
    std::size_t v = 0;
    for (; v + 4 <= count; v += 4) {
        Pair first = LoadPair(from + v);
        Pair second = LoadPair(from + v + 2);
#if defined(__x86_64__) || defined(__i386__)
        asm("" : "+x"(first), "+x"(second));
#endif
        StorePair(to + v, first);
        StorePair(to + v + 2, second);
    }
    if (v + 2 <= count) {
        StorePair(to + v, LoadPair(from + v));
        v += 2;
    }
    if (v < count) {
        to[v] = from[v];
    }
}

// Largest x for which the long double e^x is finite (x just below 16384 ln 2).
constexpr double kLargestExponent = 0x1.62e42fefa39efp+13;

// 1 / (1 + e^-x) in T, rounded to double; inline so that the units of a
// layer overlap. With long double, e^-x is the C library's (through a fast
// path that gives the same bits); with double, the portable exponential.
template <typename T>
[[gnu::always_inline]] inline double Sigmoid(double x)
{
    if (-x > kLargestExponent) {
        throw FloatOverflow();
    }
    if constexpr (std::is_same_v<T, double>) {
        return 1.0 / (1.0 + PortableExp(-x));
    } else {
        double result;
        if (extended_sigmoid::TrySigmoid(x, result)) {
            return result;
        }
        const T e = std::exp(-T(x));
        return double(T(1.0) / (T(1.0) + e));
    }
}

// One layer of the forward pass: for every receiving unit c,
//     s_c := 0.0, then s_c := weights[r * cols + c] * x[r] + s_c for r ascending,
//     values[c] := Sigmoid(s_c - thresholds[c]),
// all or nothing. The kernel forms every s_c in `sums` (working storage,
// which may be `values`) and, when every argument is in its fast range,
// every activation; otherwise every argument is formed and checked here,
// and then the units are finished in ascending order. Returns false,
// leaving values as they were, when a unit's argument overflows: one below
// the exponential's range (where Sigmoid raises FloatOverflow), or one that
// is not finite, which comes from a sum beyond the double range (or from a
// value that is not finite).
template <typename T>
[[nodiscard]] bool ForwardLayer(const double* x, const double* weights, std::size_t rows, std::size_t cols,
                                const double* thresholds, double* sums, double* values)
{
    static const LayerKernel kernel = ChooseLayerKernel<T>();
    if (kernel(x, weights, rows, cols, thresholds, sums, values)) {
        return true;
    }
    // The arguments replace the sums.
    for (std::size_t c = 0; c < cols; ++c) {
        const double argument = double(T(sums[c]) - T(thresholds[c]));
        if (!(std::isfinite(argument) && -argument <= kLargestExponent)) {
            return false;
        }
        sums[c] = argument;
    }
    for (std::size_t c = 0; c < cols; ++c) {
        values[c] = Sigmoid<T>(sums[c]);
    }
    return true;
}

// thresholds[u] := deltas[u] * eta + thresholds[u]. A threshold is
// subtracted in the forward pass, so it moves with the error term.
template <typename T>
[[gnu::always_inline]] inline double MovedThreshold(double threshold, double delta, T eta)
{
    return double(T(delta) * eta + T(threshold));
}

// With double intermediates, two units at a time.
template <typename T>
void UpdateThresholds(double* thresholds, const double* deltas, std::size_t count, T eta)
{
    std::size_t u = 0;
    if constexpr (std::is_same_v<T, double>) {
        for (; u + 2 <= count; u += 2) {
            StorePair(thresholds + u, LoadPair(deltas + u) * eta + LoadPair(thresholds + u));
        }
    }
    for (; u < count; ++u) {
        thresholds[u] = MovedThreshold<T>(thresholds[u], deltas[u], eta);
    }
}

// ---------------------------------------------------------------------------
// Keeping the training step finite.
//
// A training step stores nothing until it knows that every value it stores
// is finite. It knows this from magnitudes alone, in a few operations per
// unit: with every weight and threshold at most B in magnitude, the output
// error terms summing to at most D in magnitude, every activation in [0, 1],
// every input at most X in magnitude and the rate at most E,
//   - an output-layer weight or threshold moves by at most E D, so it ends at
//     most W1 = B + E D;
//   - a hidden error sum is at most D W1, and the error term a quarter of
//     that (h (1 - h) <= 1/4), Dh = D W1 / 4;
//   - an input-layer weight or hidden threshold moves by at most E Dh max(X, 1),
//     so it ends at most W2 = B + E Dh max(X, 1).
// Every product and partial sum the step forms is at most one of these. The
// bounds are computed in double, so rounded, and with sums of up to 32767
// terms the true values can exceed them by a factor of no more than
// 1 + 2^-34; a bound below 2^1000 therefore means every value is finite. B
// is carried from step to step as max(W1, W2) with room for that factor.
// It only grows, so every few thousand steps (every few hundred for
// networks of a thousand units) it reaches 2^1000 and is measured afresh
// from the weights. When even the measured bound is too large, the step is
// formed once without storing it, to tell exactly whether every value is
// finite, and only then taken.
//
// The inputs and activations need no check on this path: SetInput takes
// only finite values, every Propagate leaves Hidden in [0, 1], and B is
// carried only while both are known to hold. A network read by LoadNetwork,
// whose arrays may hold anything, starts with B unknown (infinite), and a
// step keeps the B it measures only where both hold.

// The largest magnitude of a weight or threshold in a block: magnitudes
// order as bit patterns without the sign, infinity above every finite value
// and NaN above infinity.
std::uint64_t LargestMagnitudeBits(const double* values, std::size_t count) noexcept
{
    constexpr std::uint64_t kMagnitude = ~(std::uint64_t{1} << 63);
    std::uint64_t largest = 0;
    for (std::size_t v = 0; v < count; ++v) {
        largest = std::max(largest, std::bit_cast<std::uint64_t>(values[v]) & kMagnitude);
    }
    return largest;
}

// Whether every value lies in [0, 1] (not a NaN).
bool AllInUnitRange(const double* values, std::size_t count) noexcept
{
    return std::all_of(values, values + count, [](double value) { return value >= 0.0 && value <= 1.0; });
}

// Whether every value is finite.
bool AllFinite(const double* values, std::size_t count) noexcept
{
    return std::all_of(values, values + count, [](double value) { return std::isfinite(value); });
}

// The largest magnitude among finite values, a pair at a time: every step
// takes it of the inputs.
double LargestMagnitude(const double* values, std::size_t count) noexcept
{
    Pair largest{};
    std::size_t v = 0;
    for (; v + 2 <= count; v += 2) {
        const Pair magnitude = Magnitude(LoadPair(values + v));
        largest = magnitude > largest ? magnitude : largest;
    }
    const double result = std::max(largest[0], largest[1]);
    return v < count ? std::max(result, std::fabs(values[v])) : result;
}

constexpr double kFiniteBound = 0x1p1000;

struct StepBound {
    // Every value the step forms is finite.
    bool finite;
    // The magnitude no weight or threshold exceeds after the step.
    double weights;
};

// The bounds above, from B = weights, D = outputDeltas, X = inputs, E = rate.
// A NaN or an infinity among them gives a bound that is not finite.
StepBound BoundStep(double weights, double outputDeltas, double inputs, double rate) noexcept
{
    const double outputLayer = weights + rate * outputDeltas;
    const double hiddenSums = outputDeltas * outputLayer;
    const double inputLayer = weights + rate * (hiddenSums * 0.25) * (inputs < 1.0 ? 1.0 : inputs);
    // Each compared on its own, so that a NaN anywhere fails.
    const bool finite = outputLayer <= kFiniteBound && hiddenSums <= kFiniteBound && inputLayer <= kFiniteBound;
    return {finite, std::max(outputLayer, inputLayer) * (1.0 + 0x1p-30)};
}

}  // namespace

template <typename T>
double TBrelvikOf<T>::Sigmoid(double x)
{
    return brelvik::Sigmoid<T>(x);
}

template <typename T>
void TBrelvikOf<T>::Propagate()
{
    const std::size_t inputs = std::size_t(numInputs_);
    const std::size_t hidden = std::size_t(numHidden_);
    const std::size_t outputs = std::size_t(numOutputs_);
    // Hidden layer, from the inputs; then the output layer, from the finished
    // hidden layer. Each layer is stored whole or not at all, and the hidden
    // layer is formed in the working half of Hidden, where the output layer
    // reads it, and stored only once the output layer is done too: so a unit
    // that overflows leaves both layers as they were.
    if (!ForwardLayer<T>(Data(kInputs), Data(kInputHiddenWeights), inputs, hidden, Data(kHiddenThresholds),
                         Working(kHidden), Working(kHidden)) ||
        !ForwardLayer<T>(Working(kHidden), Data(kHiddenOutputWeights), hidden, outputs, Data(kOutputThresholds),
                         Working(kOutputs), Data(kOutputs))) [[unlikely]] {
        throw FloatOverflow();
    }
    CopyValues(Working(kHidden), hidden, Data(kHidden));
}

template <typename T>
double TBrelvikOf<T>::LargestWeight() const noexcept
{
    std::uint64_t largest = 0;
    for (const Field field : {kHiddenThresholds, kOutputThresholds, kInputHiddenWeights, kHiddenOutputWeights}) {
        largest = std::max(largest, LargestMagnitudeBits(blocks_[field].get(), Count(field)));
    }
    return std::bit_cast<double>(largest);
}

// The training step formed exactly as BackPropagate forms it (the kernels
// give the bits of these plain loops), storing only the hidden error terms,
// into `hiddenDeltas`: whether every value it would store is finite.
template <typename T>
bool TBrelvikOf<T>::StepStaysFinite(const double* outputDeltas, double* hiddenDeltas) const noexcept
{
    const std::size_t inputs = std::size_t(numInputs_);
    const std::size_t hidden = std::size_t(numHidden_);
    const std::size_t outputs = std::size_t(numOutputs_);
    const T eta = T(learningRate_);
    const double* x = blocks_[kInputs].get();
    const double* h = blocks_[kHidden].get();
    bool finite = AllFinite(outputDeltas, outputs);
    for (std::size_t j = 0; j < hidden; ++j) {
        const double* weights = blocks_[kHiddenOutputWeights].get() + j * outputs;
        double sum = 0.0;
        for (std::size_t k = 0; k < outputs; ++k) {
            const T delta = T(outputDeltas[k]);
            const double w = double(T(weights[k]) - eta * delta * T(h[j]));
            finite = finite && std::isfinite(w);
            sum = double(delta * T(w) + T(sum));
        }
        hiddenDeltas[j] = double(T(sum) * T(h[j]) * (T(1.0) - T(h[j])));
        finite = finite && std::isfinite(hiddenDeltas[j]);
    }
    for (std::size_t k = 0; k < outputs; ++k) {
        finite = finite && std::isfinite(MovedThreshold<T>(blocks_[kOutputThresholds][k], outputDeltas[k], eta));
    }
    for (std::size_t i = 0; i < inputs; ++i) {
        const double* weights = blocks_[kInputHiddenWeights].get() + i * hidden;
        for (std::size_t j = 0; j < hidden; ++j) {
            finite = finite && std::isfinite(double(T(weights[j]) - eta * T(hiddenDeltas[j]) * T(x[i])));
        }
    }
    for (std::size_t j = 0; j < hidden; ++j) {
        finite = finite && std::isfinite(MovedThreshold<T>(blocks_[kHiddenThresholds][j], hiddenDeltas[j], eta));
    }
    return finite;
}

template <typename T>
void TBrelvikOf<T>::BackPropagate()
{
    const std::size_t inputs = std::size_t(numInputs_);
    const std::size_t hidden = std::size_t(numHidden_);
    const std::size_t outputs = std::size_t(numOutputs_);
    const T eta = T(learningRate_);

    // Output error terms: delta_k := (y_k - t_k) * y_k * (1 - y_k), y_k the
    // output of the last Propagate and t_k its target. They are formed in the
    // working half of Outputs and stored in OutputDeltas at the end.
    double* outputDeltas = Working(kOutputs);
    const double deltaSum = FormOutputDeltas<T>(Data(kOutputs), Data(kTargets), outputs, outputDeltas);

    // Whether the step stays finite, from magnitudes; failing that, from the
    // step itself. Nothing is stored before this.
    const double largestInput = LargestMagnitude(Data(kInputs), inputs);
    const double rate = std::fabs(learningRate_);
    StepBound bound = BoundStep(weightBound_, deltaSum, largestInput, rate);
    // Whether the inputs and activations are as the bound assumes, so that it
    // can be kept after the step; only a network read by LoadNetwork can fail.
    bool boundKeeps = true;
    if (!bound.finite) [[unlikely]] {
        boundKeeps = AllFinite(Data(kInputs), inputs) && AllInUnitRange(Data(kHidden), hidden);
        bound = BoundStep(LargestWeight(), deltaSum, largestInput, rate);
        if (!(bound.finite && boundKeeps)) {
            if (!StepStaysFinite(outputDeltas, Working(kHidden))) {
                throw FloatOverflow();
            }
            bound.weights = std::numeric_limits<double>::infinity();  // Measured after the step.
        }
    }

    // Hidden-to-output update with the hidden error sums: every weight from
    // hidden unit j to output k moves, w_jk := w_jk - eta * delta_k * h_j;
    // then, from the weights as already updated, s_j := 0.0, then
    // s_j := delta_k * w_jk + s_j for k ascending, and the hidden error term
    // delta_j := s_j * h_j * (1 - h_j). Then the output thresholds.
    UpdateHiddenOutputWeights<T>(Data(kHiddenOutputWeights), hidden, outputs, outputDeltas, eta, Data(kHidden),
                                 Data(kHiddenDeltas));
    UpdateThresholds<T>(Data(kOutputThresholds), outputDeltas, outputs, eta);

    // Input-to-hidden update: every weight from input i to hidden unit j
    // moves, v_ij := v_ij - eta * delta_j * x_i. Then the hidden thresholds.
    UpdateInputHiddenWeights<T>(Data(kInputHiddenWeights), inputs, hidden, Data(kHiddenDeltas), eta, Data(kInputs));
    UpdateThresholds<T>(Data(kHiddenThresholds), Data(kHiddenDeltas), hidden, eta);

    CopyValues(outputDeltas, outputs, Data(kOutputDeltas));
    if (!boundKeeps) [[unlikely]] {
        weightBound_ = std::numeric_limits<double>::infinity();
    } else {
        weightBound_ = std::isfinite(bound.weights) ? bound.weights : LargestWeight();
    }
}

template class TBrelvikOf<long double>;
template class TBrelvikOf<double>;

}  // namespace brelvik
