#include "brelvik/brelvik.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "extended_sigmoid.h"
#include "layer_kernel.h"
#include "brelvik/number_text.h"
#include "portable_exp.h"
#include "step_bound.h"

namespace brelvik {

// ---------------------------------------------------------------------------
// The lifecycle: sizes, the ten arrays, their initial values.

namespace {

// Blocks are aligned for vector loads.
constexpr std::align_val_t kBlockAlignment{64};

// The name of a field, for error details.
template <typename T>
std::string NameOf(std::size_t field)
{
    return std::string(kNetworkArrays<T>[field].name);
}

}  // namespace

template <typename T>
void TBrelvikOf<T>::BlockRelease::operator()(double* block) const noexcept
{
    ::operator delete(block, kBlockAlignment);
}

template <typename T>
TBrelvikOf<T>::TBrelvikOf(std::int16_t NumInputs, std::int16_t NumHidden, std::int16_t NumOutputs, double LearningRate,
                          Unfilled)
    : numInputs_(NumInputs),
      numHidden_(NumHidden),
      numOutputs_(NumOutputs),
      learningRate_(LearningRate),
      weightBound_(std::numeric_limits<double>::infinity()),
      zeroInputsSkipped_(false)
{
    // Checked before any block is obtained, so that a refused network has
    // neither obtained memory nor drawn from a source.
    const std::pair<const char*, std::int16_t> sizes[] = {
        {"NumInputs", NumInputs}, {"NumHidden", NumHidden}, {"NumOutputs", NumOutputs}};
    for (const auto& [name, size] : sizes) {
        if (size < 0) {
            throw RangeError("TBrelvik: " + std::string(name) + " " + std::to_string(size) + " is negative");
        }
    }
    if (!std::isfinite(LearningRate)) {
        throw RangeError("TBrelvik: LearningRate " + NumberText(LearningRate) + " is not finite");
    }
    AllocateArrays();
}

template <typename T>
TBrelvikOf<T>::TBrelvikOf(std::int16_t NumInputs, std::int16_t NumHidden, std::int16_t NumOutputs, double LearningRate,
                          RandomSource& source)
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
    zeroInputsSkipped_ = other.zeroInputsSkipped_;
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
      weightBound_(other.weightBound_),
      zeroInputsSkipped_(other.zeroInputsSkipped_)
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
        zeroInputsSkipped_ = other.zeroInputsSkipped_;
    }
    return *this;
}

template <typename T>
std::size_t TBrelvikOf<T>::Count(Field field) const noexcept
{
    return std::size_t(CountOf(kNetworkArrays<T>[field].length, numInputs_, numHidden_, numOutputs_));
}

// Obtains one block of count x 8 bytes per array, in field order, three
// times that for Hidden and Outputs (see Working) and twice that for Inputs
// (see InputList). Block sizes are 32-bit signed, so a block of 2^31 bytes
// or more overflows.
template <typename T>
void TBrelvikOf<T>::AllocateArrays()
{
    for (std::size_t field = 0; field < kFieldCount; ++field) {
        const std::int64_t copies = field == kHidden || field == kOutputs ? 3 : field == kInputs ? 2 : 1;
        const std::int64_t bytes = std::int64_t(Count(Field(field))) * copies * std::int64_t(sizeof(double));
        if (bytes > std::numeric_limits<std::int32_t>::max()) {
            throw IntegerOverflow("TBrelvik: " + NameOf<T>(field) + " needs " + std::to_string(bytes) +
                                  " bytes, 2^31 or more");
        }
        if (bytes == 0) {
            continue;  // An empty layer owns no block.
        }
        void* block = ::operator new(std::size_t(bytes), kBlockAlignment, std::nothrow);
        if (block == nullptr) {
            throw OutOfMemory("TBrelvik: cannot obtain " + std::to_string(bytes) + " bytes for " + NameOf<T>(field));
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
    // Each threshold and weight to u - 0.5 for the next value u of the source,
    // in element order (exact: u is a multiple of 2^-32 in [0, 1)). An array
    // is indexed 0 .. MaxElements - 1, so element MaxElements of a larger one
    // is a range error, raised once the elements before it are drawn.
    for (const Field field : {kHiddenThresholds, kOutputThresholds, kInputHiddenWeights, kHiddenOutputWeights}) {
        double* values = Data(field);
        for (std::size_t e = 0; e < Count(field); ++e) {
            if (e >= std::size_t(MaxElements)) {
                throw RangeError("Reset: " + NameOf<T>(field) + " has " + std::to_string(Count(field)) +
                                 " elements, more than MaxElements (" + std::to_string(MaxElements) + ")");
            }
            values[e] = source.Next() - 0.5;
        }
    }
    weightBound_ = 0.5;
    // The weights are u - 0.5, finite, and none is -0.0 (u = 0.5 gives +0.0);
    // a step keeps both (w - d is -0.0 only for w = -0.0).
    zeroInputsSkipped_ = true;
}

// ---------------------------------------------------------------------------
// The forward pass. Every product and sum is formed in T, left to right as
// written, and every stored value is rounded to a double; every loop
// ascends. The kernels of layer_kernel.h run the loops, with the bits of the
// plain loops they document.

namespace {

// Largest x for which the long double e^x is finite (x just below 16384 ln 2).
constexpr double kLargestExponent = 0x1.62e42fefa39efp+13;

[[noreturn, gnu::noinline, gnu::cold]] void SigmoidOverflow(double x)
{
    throw FloatOverflow("Sigmoid: argument " + NumberText(x) + " below -11356.52, beyond the exponential's range");
}

// 1 / (1 + e^-x) in T, rounded to double; inline so that the units of a
// layer overlap. With long double, e^-x is the C library's (through a fast
// path that gives the same bits); with double, the portable exponential.
template <typename T>
[[gnu::always_inline]] inline double Sigmoid(double x)
{
    if (-x > kLargestExponent) {
        SigmoidOverflow(x);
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

// A layer's units one at a time, from the sums of its kernel: the extended
// variant's every layer (its kernel forms the sums only), and the double
// variant's layer with an argument outside the exponential's fast range.
// Every argument s_c - thresholds[c] is formed and checked before any
// sigmoid, so that the layer is stored whole or not at all.
template <typename T>
[[nodiscard]] bool UnitByUnit(double* sums, const double* thresholds, std::size_t cols, double* values)
{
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

// One layer of the forward pass: for every receiving unit c,
//     s_c := 0.0, then s_c := weights[r * cols + c] * x[r] + s_c for r ascending,
//     values[c] := Sigmoid(s_c - thresholds[c]),
// all or nothing, with `sums` as working storage (which may be `values`).
// Returns false, leaving values as they were, when a unit's argument
// overflows: one below the exponential's range (where Sigmoid raises
// FloatOverflow), or one that is not finite, which comes from a sum beyond
// the double range (or from a value that is not finite).
//
// With `listed` not null, only the rows listed there are summed (`rows` of
// them): those whose x is not 0.0 (see LayerKernel).
template <typename T>
[[nodiscard]] bool ForwardLayer(const double* x, const double* weights, std::size_t rows, std::size_t cols,
                                const double* thresholds, double* sums, double* values,
                                const std::uint32_t* listed = nullptr)
{
    if constexpr (std::is_same_v<T, double>) {
        return ActiveKernelSet().layer(x, weights, rows, cols, thresholds, sums, values, listed) ||
               UnitByUnit<T>(sums, thresholds, cols, values);
    } else {
        static const LayerKernel kernel = ExtendedLayerKernel();
        return kernel(x, weights, rows, cols, thresholds, sums, values, nullptr) ||
               UnitByUnit<T>(sums, thresholds, cols, values);
    }
}

}  // namespace

namespace {

// The details of the overflows of the forward pass and the training step.
std::string ForwardOverflow(const char* operation)
{
    return std::string(operation) + ": a unit's sigmoid argument is below -11356.52 or not finite";
}

std::string StepOverflow(const char* operation)
{
    return std::string(operation) + ": an error term, weight or threshold of the step would not be finite";
}

}  // namespace

template <typename T>
double TBrelvikOf<T>::Sigmoid(double x)
{
    return brelvik::Sigmoid<T>(x);
}

template <typename T>
const std::uint32_t* TBrelvikOf<T>::NonZeroInputs(const double* x, std::size_t& rows) noexcept
{
    if (!std::is_same_v<T, double> || !zeroInputsSkipped_) {
        return nullptr;
    }
    auto* list = reinterpret_cast<std::uint32_t*>(Working(kInputs));
    rows = ListNonZero(x, rows, list);
    return rows < std::size_t(numInputs_) ? list : nullptr;
}

template <typename T>
bool TBrelvikOf<T>::Forward(const double* x, double* outputs)
{
    std::size_t inputs = std::size_t(numInputs_);
    const std::size_t hidden = std::size_t(numHidden_);
    // The double variant skips the inputs that are 0.0 (see NonZeroInputs).
    const std::uint32_t* listed = NonZeroInputs(x, inputs);
    // Hidden layer, from the inputs, into the working part of Hidden; then
    // the output layer, from there. Each layer is formed whole or not at all.
    return ForwardLayer<T>(x, Data(kInputHiddenWeights), inputs, hidden, Data(kHiddenThresholds), Working(kHidden),
                           Working(kHidden), listed) &&
           ForwardLayer<T>(Working(kHidden), Data(kHiddenOutputWeights), hidden, std::size_t(numOutputs_),
                           Data(kOutputThresholds), Working(kOutputs), outputs);
}

template <typename T>
void TBrelvikOf<T>::Propagate()
{
    // The hidden layer is stored only once the output layer is done too: so
    // a unit that overflows leaves both layers as they were.
    if (!Forward(Data(kInputs), Data(kOutputs))) [[unlikely]] {
        throw FloatOverflow(ForwardOverflow("Propagate"));
    }
    CopyValues(Working(kHidden), std::size_t(numHidden_), Data(kHidden));
}

// ---------------------------------------------------------------------------
// The training step, in the same arithmetic as the forward pass.

template <typename T>
bool TBrelvikOf<T>::Step(const double* x, const double* h, const double* y, const double* t)
{
    const std::size_t inputs = std::size_t(numInputs_);
    const std::size_t hidden = std::size_t(numHidden_);
    const std::size_t outputs = std::size_t(numOutputs_);
    const T eta = T(learningRate_);

    // Output error terms: delta_k := (y_k - t_k) * y_k * (1 - y_k). They are
    // formed in the working part of Outputs and stored in OutputDeltas at
    // the end.
    double* outputDeltas = Working(kOutputs);
    const double deltaSum = FormOutputDeltas<T>(y, t, outputs, outputDeltas);

    // Nothing is stored before the step is known to stay finite (step_bound.h).
    const StepArrays arrays{{x, inputs},          {h, hidden},           HiddenThresholds(), OutputThresholds(),
                            InputHiddenWeights(), HiddenOutputWeights(), learningRate_};
    const StepBound bound = BoundStep<T>(arrays, weightBound_, outputDeltas, deltaSum, Spare(kHidden));
    if (!bound.finite) [[unlikely]] {
        return false;
    }

    // Hidden-to-output update with the hidden error sums: every weight from
    // hidden unit j to output k moves, w_jk := w_jk - eta * delta_k * h_j;
    // then, from the weights as already updated, s_j := 0.0, then
    // s_j := delta_k * w_jk + s_j for k ascending, and the hidden error term
    // delta_j := s_j * h_j * (1 - h_j). Then the output thresholds,
    // theta_k := delta_k * eta + theta_k.
    if constexpr (std::is_same_v<T, double>) {
        ActiveKernelSet().hiddenOutput(Data(kHiddenOutputWeights), hidden, outputs, outputDeltas, eta, h,
                                       Data(kHiddenDeltas));
    } else {
        UpdateHiddenOutputWeights<T>(Data(kHiddenOutputWeights), hidden, outputs, outputDeltas, eta, h,
                                     Data(kHiddenDeltas));
    }
    UpdateThresholds<T>(Data(kOutputThresholds), outputDeltas, outputs, eta);

    // Input-to-hidden update: every weight from input i to hidden unit j
    // moves, v_ij := v_ij - eta * delta_j * x_i. Then the hidden thresholds,
    // theta_j := delta_j * eta + theta_j.
    // The double variant moves only the rows of inputs that are not 0.0:
    // every value the step forms is now known to be finite, so a row left
    // out would have kept its bits (see NonZeroInputs).
    if constexpr (std::is_same_v<T, double>) {
        std::size_t rows = inputs;
        const std::uint32_t* listed = NonZeroInputs(x, rows);
        ActiveKernelSet().inputHidden(Data(kInputHiddenWeights), rows, hidden, Data(kHiddenDeltas), eta, x, listed);
    } else {
        UpdateInputHiddenWeights<T>(Data(kInputHiddenWeights), inputs, hidden, Data(kHiddenDeltas), eta, x);
    }
    UpdateThresholds<T>(Data(kHiddenThresholds), Data(kHiddenDeltas), hidden, eta);

    CopyValues(outputDeltas, outputs, Data(kOutputDeltas));
    weightBound_ = WeightBoundAfter(bound, arrays);
    return true;
}

template <typename T>
void TBrelvikOf<T>::BackPropagate()
{
    // From the inputs, the activations of the last Propagate and the targets.
    if (!Step(Data(kInputs), Data(kHidden), Data(kOutputs), Data(kTargets))) [[unlikely]] {
        throw FloatOverflow(StepOverflow("BackPropagate"));
    }
}

// ---------------------------------------------------------------------------
// Whole vectors.

template <typename T>
void TBrelvikOf<T>::CheckVector(std::span<const double> values, std::int16_t size, const char* operation,
                                const char* what)
{
    CheckSize(values, size, operation, what);
    CheckFinite(values, operation, what);
}

template <typename T>
void TBrelvikOf<T>::CheckSize(std::span<const double> values, std::int16_t size, const char* operation,
                              const char* what)
{
    if (values.size() != std::size_t(size)) {
        throw RangeError(std::string(operation) + ": " + std::to_string(values.size()) + " " + what + ", expected " +
                         std::to_string(size));
    }
}

template <typename T>
void TBrelvikOf<T>::CheckFinite(std::span<const double> values, const char* operation, const char* what)
{
    // Every value first, without a branch per value; the first bad one only
    // for the message.
    bool finite = true;
    for (const double value : values) {
        finite &= std::isfinite(value);
    }
    if (finite) [[likely]] {
        return;
    }
    const auto bad = std::find_if(values.begin(), values.end(), [](double value) { return !std::isfinite(value); });
    throw RangeError(std::string(operation) + ": " + what + " value " + NumberText(*bad) + " at index " +
                     std::to_string(bad - values.begin()) + " is not finite");
}

template <typename T>
void TBrelvikOf<T>::NotFinite(const char* operation, double value)
{
    throw RangeError(std::string(operation) + ": value " + NumberText(value) + " is not finite");
}

template <typename T>
void TBrelvikOf<T>::OutsideLayer(const char* operation, long long index, std::int16_t size)
{
    throw RangeError(std::string(operation) + ": index " + std::to_string(index) + " outside 0.." +
                     std::to_string(size - 1));
}

template <typename T>
void TBrelvikOf<T>::OutsideLayer(const char* operation, unsigned long long index, std::int16_t size)
{
    throw RangeError(std::string(operation) + ": index " + std::to_string(index) + " outside 0.." +
                     std::to_string(size - 1));
}

template <typename T>
void TBrelvikOf<T>::SetInputs(std::span<const double> values)
{
    CheckVector(values, numInputs_, "SetInputs", "inputs");
    CopyValues(values.data(), values.size(), Data(kInputs));
}

template <typename T>
void TBrelvikOf<T>::SetTargets(std::span<const double> values)
{
    CheckVector(values, numOutputs_, "SetTargets", "targets");
    CopyValues(values.data(), values.size(), Data(kTargets));
}

// The forward pass and the step read the pattern where the caller holds it
// and form the activations in working storage (the new outputs in the spare
// part of Outputs); the pattern and the activations are stored only once the
// step is taken, so that a step that overflows changes nothing.
//
// The values are examined only when the forward pass or the step fails: an
// input that is not finite makes every hidden unit's sum not finite, and a
// target that is not finite makes its output's error term not finite, so a
// bad value always ends in one of the two failures, and is then reported as
// SetInputs and SetTargets report it. Without hidden units the inputs reach
// nothing, and are examined first.
template <typename T>
double TBrelvikOf<T>::Train(std::span<const double> inputs, std::span<const double> targets)
{
    CheckSize(inputs, numInputs_, "Train", "inputs");
    CheckSize(targets, numOutputs_, "Train", "targets");
    if (numHidden_ == 0) {
        CheckFinite(inputs, "Train", "inputs");
    }
    const std::size_t outputs = std::size_t(numOutputs_);
    const double* x = inputs.data();
    const double* t = targets.data();
    double* y = Spare(kOutputs);
    if (!Forward(x, y)) [[unlikely]] {
        CheckFinite(inputs, "Train", "inputs");
        CheckFinite(targets, "Train", "targets");
        throw FloatOverflow(ForwardOverflow("Train"));
    }
    if (!Step(x, Working(kHidden), y, t)) [[unlikely]] {
        CheckFinite(targets, "Train", "targets");
        throw FloatOverflow(StepOverflow("Train"));
    }
    CopyValues(x, inputs.size(), Data(kInputs));
    CopyValues(Working(kHidden), std::size_t(numHidden_), Data(kHidden));
    // The outputs and targets are stored in the pass that sums the error.
    double* storedOutputs = Data(kOutputs);
    double* storedTargets = Data(kTargets);
    double error = 0.0;
    for (std::size_t k = 0; k < outputs; ++k) {
        const double output = y[k];
        const double target = t[k];
        storedOutputs[k] = output;
        storedTargets[k] = target;
        error += (output - target) * (output - target);
    }
    return error;
}

template class TBrelvikOf<long double>;
template class TBrelvikOf<double>;

}  // namespace brelvik
