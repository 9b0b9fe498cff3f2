#include "brelvik/brelvik.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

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

void CheckIndex(std::int16_t index, std::int16_t size)
{
    if (index < 0 || index >= size) {
        throw RangeError();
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
void TBrelvikOf<T>::SetInput(std::int16_t Index, double Value)
{
    CheckIndex(Index, numInputs_);
    Data(kInputs)[Index] = Value;
}

template <typename T>
void TBrelvikOf<T>::SetTarget(std::int16_t Index, double Value)
{
    CheckIndex(Index, numOutputs_);
    Data(kTargets)[Index] = Value;
}

template <typename T>
double TBrelvikOf<T>::GetOutput(std::int16_t Index) const
{
    CheckIndex(Index, numOutputs_);
    return View(kOutputs)[std::size_t(Index)];
}

template <typename T>
double TBrelvikOf<T>::Sigmoid(double x)
{
    if (-x > kLargestExponent) {
        throw FloatOverflow();
    }
    const T e = std::exp(-T(x));
    return double(T(1.0) / (T(1.0) + e));
}

template <typename T>
void TBrelvikOf<T>::Propagate()
{
    const std::size_t inputs = std::size_t(numInputs_);
    const std::size_t hidden = std::size_t(numHidden_);
    const std::size_t outputs = std::size_t(numOutputs_);
    const double* in = Data(kInputs);
    const double* inputHidden = Data(kInputHiddenWeights);
    const double* hiddenOutput = Data(kHiddenOutputWeights);
    const double* hiddenThresholds = Data(kHiddenThresholds);
    const double* outputThresholds = Data(kOutputThresholds);
    double* act = Data(kHidden);
    double* out = Data(kOutputs);

    // Hidden layer; each sum is rounded to a double after every addition.
    for (std::size_t j = 0; j < hidden; ++j) {
        double s = 0.0;
        for (std::size_t i = 0; i < inputs; ++i) {
            s = double(T(inputHidden[i * hidden + j]) * T(in[i]) + T(s));
        }
        act[j] = Sigmoid(double(T(s) - T(hiddenThresholds[j])));
    }
    // Output layer, from the finished hidden layer.
    for (std::size_t k = 0; k < outputs; ++k) {
        double s = 0.0;
        for (std::size_t j = 0; j < hidden; ++j) {
            s = double(T(hiddenOutput[j * outputs + k]) * T(act[j]) + T(s));
        }
        out[k] = Sigmoid(double(T(s) - T(outputThresholds[k])));
    }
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

    // Output error terms: (y - t) y (1 - y).
    for (std::size_t k = 0; k < outputs; ++k) {
        const T y = T(out[k]);
        outputDeltas[k] = double((y - T(targets[k])) * y * (T(1.0) - y));
    }
    // Output layer update.
    for (std::size_t k = 0; k < outputs; ++k) {
        const T delta = T(outputDeltas[k]);
        for (std::size_t j = 0; j < hidden; ++j) {
            double& w = hiddenOutput[j * outputs + k];
            w = double(T(w) - eta * delta * T(act[j]));
        }
        outputThresholds[k] = double(delta * eta + T(outputThresholds[k]));
    }
    // Hidden error terms, from the output weights as already updated.
    for (std::size_t j = 0; j < hidden; ++j) {
        double d = 0.0;
        for (std::size_t k = 0; k < outputs; ++k) {
            d = double(T(outputDeltas[k]) * T(hiddenOutput[j * outputs + k]) + T(d));
        }
        const T h = T(act[j]);
        hiddenDeltas[j] = double(T(d) * h * (T(1.0) - h));
    }
    // Hidden layer update.
    for (std::size_t j = 0; j < hidden; ++j) {
        const T delta = T(hiddenDeltas[j]);
        for (std::size_t i = 0; i < inputs; ++i) {
            double& w = inputHidden[i * hidden + j];
            w = double(T(w) - eta * delta * T(in[i]));
        }
        hiddenThresholds[j] = double(delta * eta + T(hiddenThresholds[j]));
    }
}

template class TBrelvikOf<long double>;
template class TBrelvikOf<double>;

}  // namespace brelvik
