#include "brelvik/brelvik.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "extended_sigmoid.h"
#include "layer_kernel.h"
#include "portable_exp.h"
#include "row_blocks.h"

namespace brelvik {
namespace {

// Blocks are aligned for vector loads.
constexpr std::align_val_t kBlockAlignment{64};

// Largest x for which the long double e^x is finite (x just below 16384 ln 2).
constexpr double kLargestExponent = 0x1.62e42fefa39efp+13;

std::int32_t CheckedProduct(std::int32_t a, std::int32_t b)
{
    std::int32_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) {
        throw IntegerOverflow();
    }
    return product;
}

// 1 / (1 + e^-x) in T, rounded to double; inline so that the units of a
// layer overlap.
template <typename T>
[[gnu::always_inline]] inline double Logistic(double x)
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

}  // namespace

template <typename T>
void TBrelvikOf<T>::BlockRelease::operator()(double* block) const noexcept
{
    ::operator delete(block, kBlockAlignment);
}

template <typename T>
TBrelvikOf<T>::TBrelvikOf(std::int16_t NumInputs, std::int16_t NumHidden, std::int16_t NumOutputs,
                          double LearningRate, Unfilled)
    : numInputs_(NumInputs), numHidden_(NumHidden), numOutputs_(NumOutputs), learningRate_(LearningRate)
{
    if (NumInputs < 0 || NumHidden < 0 || NumOutputs < 0) {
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
      blocks_(std::move(other.blocks_))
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

// Obtains one block of count x 8 bytes per array, in field order. Sizes are
// 32-bit signed products, so a block of 2^31 bytes or more overflows.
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
    for (std::size_t field = 0; field < kFieldCount; ++field) {
        std::fill_n(Data(Field(field)), Count(Field(field)), 0.0);
    }
    // Each array is indexed 0 .. MaxElements - 1; drawing element MaxElements
    // of a larger array is a range error.
    const auto draw = [&source](double* values, std::size_t count) {
        for (std::size_t e = 0; e < count; ++e) {
            if (e >= std::size_t(MaxElements)) {
                throw RangeError();
            }
            values[e] = source.Next() * 2.0 * 0.5 + -0.5;
        }
    };
    draw(Data(kHiddenThresholds), Count(kHiddenThresholds));
    draw(Data(kOutputThresholds), Count(kOutputThresholds));
    draw(Data(kInputHiddenWeights), Count(kInputHiddenWeights));
    draw(Data(kHiddenOutputWeights), Count(kHiddenOutputWeights));
}

template <typename T>
double TBrelvikOf<T>::Sigmoid(double x)
{
    return Logistic<T>(x);
}

// The loops below visit the weight matrices a few rows at a time (sending
// unit as the row, as they are stored) and keep one running value per
// receiving unit, so every unit's sum is still formed in ascending order of
// the sending units, exactly as a unit-by-unit loop forms it, while the
// weights stream through memory contiguously and independent units overlap
// (or share vector lanes in the double variant). Every running value is
// rounded to a double where the unit-by-unit loop stores it.
namespace {

// Two doubles in one SSE2 register, operated on lane by lane with the same
// IEEE operations as the scalar loops, so the lanes round exactly as they do.
using Lanes = double __attribute__((vector_size(16)));
constexpr std::size_t kLanes = 2;

// For Rows rows of weights: sums[c] := start + weights[b * cols + c] * x[b]
// for b ascending, rounded after every addition, where start is 0.0 for the
// first block of a layer and sums[c] otherwise.
template <typename T, std::size_t Rows>
void AccumulateRows(const double* __restrict x, const double* __restrict weights, std::size_t cols,
                    double* __restrict sums, bool first)
{
    T factor[Rows];
    for (std::size_t b = 0; b < Rows; ++b) {
        factor[b] = T(x[b]);
    }
    std::size_t c = 0;
    if constexpr (std::is_same_v<T, double>) {
        for (; c + kLanes <= cols; c += kLanes) {
            Lanes s{};
            if (!first) {
                std::memcpy(&s, sums + c, sizeof s);
            }
            for (std::size_t b = 0; b < Rows; ++b) {
                Lanes w;
                std::memcpy(&w, weights + b * cols + c, sizeof w);
                s = w * factor[b] + s;
            }
            std::memcpy(sums + c, &s, sizeof s);
        }
    }
    for (; c < cols; ++c) {
        double s = first ? 0.0 : sums[c];
        for (std::size_t b = 0; b < Rows; ++b) {
            s = double(T(weights[b * cols + c]) * factor[b] + T(s));
        }
        sums[c] = s;
    }
}

// sums[c] := sum over r ascending of weights[r * cols + c] * x[r].
template <typename T>
void Accumulate(const double* x, const double* weights, std::size_t rows, std::size_t cols, double* sums)
{
    if (rows == 0) {
        std::fill_n(sums, cols, 0.0);
    }
    InRowBlocks<4>(rows, [&]<std::size_t Rows>(std::size_t r) {
        AccumulateRows<T, Rows>(x + r, weights + r * cols, cols, sums, r == 0);
    });
}

// weights[b * cols + c] := weights[b * cols + c] - eta * deltas[c] * x[b]:
// the training step's move of every weight leaving Rows sending units.
template <typename T, std::size_t Rows>
void DescendRows(double* __restrict weights, const double* __restrict deltas, std::size_t cols, T eta,
                 const double* __restrict x)
{
    T factor[Rows];
    for (std::size_t b = 0; b < Rows; ++b) {
        factor[b] = T(x[b]);
    }
    std::size_t c = 0;
    if constexpr (std::is_same_v<T, double>) {
        for (; c + kLanes <= cols; c += kLanes) {
            Lanes step;
            std::memcpy(&step, deltas + c, sizeof step);
            step = eta * step;
            for (std::size_t b = 0; b < Rows; ++b) {
                Lanes w;
                std::memcpy(&w, weights + b * cols + c, sizeof w);
                w = w - step * factor[b];
                std::memcpy(weights + b * cols + c, &w, sizeof w);
            }
        }
    }
    for (; c < cols; ++c) {
        const T step = eta * T(deltas[c]);
        for (std::size_t b = 0; b < Rows; ++b) {
            weights[b * cols + c] = double(T(weights[b * cols + c]) - step * factor[b]);
        }
    }
}

// The output layer's share of the training step for Rows hidden units:
// weights[b * cols + c] := weights[b * cols + c] - eta * deltas[c] * x[b],
// and sums[b] := sum over c ascending of deltas[c] * weights[b * cols + c],
// each term formed from the weight just moved. The rows' sums are
// independent, which hides the latency of each addition.
template <typename T, std::size_t Rows>
void DescendAndDotRows(double* __restrict weights, const double* __restrict deltas, std::size_t cols, T eta,
                       const double* __restrict x, double (&sums)[Rows])
{
    T factor[Rows];
    for (std::size_t b = 0; b < Rows; ++b) {
        factor[b] = T(x[b]);
        sums[b] = 0.0;
    }
    std::size_t c = 0;
    if constexpr (std::is_same_v<T, double>) {
        for (; c + kLanes <= cols; c += kLanes) {
            Lanes delta;
            std::memcpy(&delta, deltas + c, sizeof delta);
            const Lanes step = eta * delta;
            for (std::size_t b = 0; b < Rows; ++b) {
                Lanes w;
                std::memcpy(&w, weights + b * cols + c, sizeof w);
                w = w - step * factor[b];
                std::memcpy(weights + b * cols + c, &w, sizeof w);
                const Lanes terms = delta * w;
                for (std::size_t lane = 0; lane < kLanes; ++lane) {
                    sums[b] = terms[lane] + sums[b];
                }
            }
        }
    }
    for (; c < cols; ++c) {
        const T delta = T(deltas[c]);
        const T step = eta * delta;
        for (std::size_t b = 0; b < Rows; ++b) {
            const double w = double(T(weights[b * cols + c]) - step * factor[b]);
            weights[b * cols + c] = w;
            sums[b] = double(delta * T(w) + T(sums[b]));
        }
    }
}

// One layer of the forward pass (see LayerKernel). With double
// intermediates two units share the lanes of each operation (the last unit
// of an odd layer takes both lanes).
template <typename T>
std::size_t Layer(const double* x, const double* weights, std::size_t rows, std::size_t cols,
                  const double* __restrict thresholds, double* __restrict values)
{
    Accumulate<T>(x, weights, rows, cols, values);
    std::size_t u = 0;
    if constexpr (std::is_same_v<T, double>) {
        for (; u < cols; u += kLanes) {
            const std::size_t second = std::min(u + 1, cols - 1);
            const Lanes s{values[u], values[second]};
            const Lanes t{thresholds[u], thresholds[second]};
            const Lanes minus = -(s - t);
            if (!portable_exp::BothFast(minus)) {
                return u;
            }
            const Lanes y = 1.0 / (1.0 + portable_exp::FastLanes(minus));
            values[u] = y[0];
            values[second] = y[1];
        }
    }
    return std::min(u, cols);
}

// The double variant takes the widest layer kernel the processor runs; all
// give the same bits.
template <typename T>
LayerKernel ChosenLayer()
{
    if constexpr (std::is_same_v<T, double>) {
        static const LayerKernel chosen = WideLayer() != nullptr ? WideLayer() : &Layer<T>;
        return chosen;
    } else {
        return &Layer<T>;
    }
}

// One layer of the forward pass, every unit; a unit whose argument overflows
// raises the error in unit order.
template <typename T>
void Forward(const double* x, const double* weights, std::size_t rows, std::size_t cols, const double* thresholds,
             double* values)
{
    for (std::size_t u = ChosenLayer<T>()(x, weights, rows, cols, thresholds, values); u < cols; ++u) {
        values[u] = Logistic<T>(double(T(values[u]) - T(thresholds[u])));
    }
}

}  // namespace

template <typename T>
void TBrelvikOf<T>::Propagate()
{
    const std::size_t inputs = std::size_t(numInputs_);
    const std::size_t hidden = std::size_t(numHidden_);
    const std::size_t outputs = std::size_t(numOutputs_);
    double* act = Data(kHidden);

    // Hidden holds the running sums until the sigmoid replaces them.
    Forward<T>(Data(kInputs), Data(kInputHiddenWeights), inputs, hidden, Data(kHiddenThresholds), act);
    // The output layer, from the finished hidden layer.
    Forward<T>(act, Data(kHiddenOutputWeights), hidden, outputs, Data(kOutputThresholds), Data(kOutputs));
}

template <typename T>
void TBrelvikOf<T>::BackPropagate()
{
    const std::size_t inputs = std::size_t(numInputs_);
    const std::size_t hidden = std::size_t(numHidden_);
    const std::size_t outputs = std::size_t(numOutputs_);
    const T eta = T(learningRate_);
    const double* in = Data(kInputs);
    const double* act = Data(kHidden);
    const double* out = Data(kOutputs);
    const double* targets = Data(kTargets);
    double* inputHidden = Data(kInputHiddenWeights);
    double* hiddenOutput = Data(kHiddenOutputWeights);
    double* hiddenThresholds = Data(kHiddenThresholds);
    double* outputThresholds = Data(kOutputThresholds);
    double* hiddenDeltas = Data(kHiddenDeltas);
    double* outputDeltas = Data(kOutputDeltas);

    // Output error terms: (y - t) y (1 - y). With double intermediates they
    // are stored in the pairs in which the output layer update reads them (a
    // pair read from two single stores waits for the stores to complete).
    std::size_t first = 0;
    if constexpr (std::is_same_v<T, double>) {
        for (; first + kLanes <= outputs; first += kLanes) {
            const Lanes y{out[first], out[first + 1]};
            const Lanes delta = (y - Lanes{targets[first], targets[first + 1]}) * y * (1.0 - y);
            std::memcpy(outputDeltas + first, &delta, sizeof delta);
        }
    }
    for (std::size_t k = first; k < outputs; ++k) {
        const T y = T(out[k]);
        outputDeltas[k] = double((y - T(targets[k])) * y * (T(1.0) - y));
    }
    // Output layer update and hidden error terms, a block of hidden units at
    // a time: each unit's outgoing weights are moved first, and its error term
    // is then summed from the weights as already updated.
    InRowBlocks<8>(hidden, [&]<std::size_t Rows>(std::size_t j) {
        double* rows = hiddenOutput + j * outputs;
        double sums[Rows];
        DescendAndDotRows<T, Rows>(rows, outputDeltas, outputs, eta, act + j, sums);
        // The error terms, in the pairs in which the hidden layer update reads them.
        std::size_t b = 0;
        if constexpr (std::is_same_v<T, double>) {
            for (; b + kLanes <= Rows; b += kLanes) {
                const Lanes h{act[j + b], act[j + b + 1]};
                const Lanes delta = Lanes{sums[b], sums[b + 1]} * h * (1.0 - h);
                std::memcpy(hiddenDeltas + j + b, &delta, sizeof delta);
            }
        }
        for (; b < Rows; ++b) {
            const T h = T(act[j + b]);
            hiddenDeltas[j + b] = double(T(sums[b]) * h * (T(1.0) - h));
        }
    });
    for (std::size_t k = 0; k < outputs; ++k) {
        outputThresholds[k] = double(T(outputDeltas[k]) * eta + T(outputThresholds[k]));
    }
    // Hidden layer update, a few inputs' outgoing weights at a time.
    InRowBlocks<4>(inputs, [&]<std::size_t Rows>(std::size_t i) {
        DescendRows<T, Rows>(inputHidden + i * hidden, hiddenDeltas, hidden, eta, in + i);
    });
    for (std::size_t j = 0; j < hidden; ++j) {
        hiddenThresholds[j] = double(T(hiddenDeltas[j]) * eta + T(hiddenThresholds[j]));
    }
}

template class TBrelvikOf<long double>;
template class TBrelvikOf<double>;

}  // namespace brelvik
