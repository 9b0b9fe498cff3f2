#include "brelvik/brelvik.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <new>
#include <type_traits>
#include <utility>

#include "extended_sigmoid.h"
#include "layer_kernel.h"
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
}

// ---------------------------------------------------------------------------
// The algorithm: the forward pass and the training step. Every product and
// sum is formed in T, left to right as written, and every stored value is
// rounded to a double; every loop ascends. The kernels of layer_kernel.h run
// the loops over the weight matrices, with the bits of the plain loops they
// document.

namespace {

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
//     values[c] := Sigmoid(s_c - thresholds[c]).
// The kernel forms every s_c and the activations of the leading units whose
// arguments are in its fast range; the units after them are finished here in
// ascending order, so that the first unit whose argument overflows raises
// FloatOverflow, with the units before it finished.
template <typename T>
void ForwardLayer(const double* x, const double* weights, std::size_t rows, std::size_t cols,
                  const double* thresholds, double* values)
{
    static const LayerKernel kernel = ChooseLayerKernel<T>();
    const std::size_t finished = kernel(x, weights, rows, cols, thresholds, values);
    assert(finished <= cols);
    for (std::size_t c = finished; c < cols; ++c) {
        values[c] = Sigmoid<T>(double(T(values[c]) - T(thresholds[c])));
    }
}

// thresholds[u] := deltas[u] * eta + thresholds[u]. A threshold is
// subtracted in the forward pass, so it moves with the error term.
template <typename T>
void UpdateThresholds(double* thresholds, const double* deltas, std::size_t count, T eta)
{
    for (std::size_t u = 0; u < count; ++u) {
        thresholds[u] = double(T(deltas[u]) * eta + T(thresholds[u]));
    }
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

    // Hidden layer, from the inputs.
    ForwardLayer<T>(Data(kInputs), Data(kInputHiddenWeights), inputs, hidden, Data(kHiddenThresholds),
                    Data(kHidden));
    // Output layer, from the finished hidden layer.
    ForwardLayer<T>(Data(kHidden), Data(kHiddenOutputWeights), hidden, outputs, Data(kOutputThresholds),
                    Data(kOutputs));
}

template <typename T>
void TBrelvikOf<T>::BackPropagate()
{
    const std::size_t inputs = std::size_t(numInputs_);
    const std::size_t hidden = std::size_t(numHidden_);
    const std::size_t outputs = std::size_t(numOutputs_);
    const T eta = T(learningRate_);

    // Output error terms: delta_k := (y_k - t_k) * y_k * (1 - y_k), y_k the
    // output of the last Propagate and t_k its target.
    FormOutputDeltas<T>(Data(kOutputs), Data(kTargets), outputs, Data(kOutputDeltas));

    // Hidden-to-output update with the hidden error sums: every weight from
    // hidden unit j to output k moves, w_jk := w_jk - eta * delta_k * h_j;
    // then, from the weights as already updated, s_j := 0.0, then
    // s_j := delta_k * w_jk + s_j for k ascending, and the hidden error term
    // delta_j := s_j * h_j * (1 - h_j). Then the output thresholds.
    UpdateHiddenOutputWeights<T>(Data(kHiddenOutputWeights), hidden, outputs, Data(kOutputDeltas), eta,
                                 Data(kHidden), Data(kHiddenDeltas));
    UpdateThresholds<T>(Data(kOutputThresholds), Data(kOutputDeltas), outputs, eta);

    // Input-to-hidden update: every weight from input i to hidden unit j
    // moves, v_ij := v_ij - eta * delta_j * x_i. Then the hidden thresholds.
    UpdateInputHiddenWeights<T>(Data(kInputHiddenWeights), inputs, hidden, Data(kHiddenDeltas), eta, Data(kInputs));
    UpdateThresholds<T>(Data(kHiddenThresholds), Data(kHiddenDeltas), hidden, eta);
}

template class TBrelvikOf<long double>;
template class TBrelvikOf<double>;

}  // namespace brelvik
