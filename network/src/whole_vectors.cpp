// The calls on whole vectors: SetInputs and SetTargets, which check every
// value, and Propagate on a vector and Train, which run the pattern through
// where the caller holds it and check its values only when the pass fails;
// and the checks and messages of the element calls. Apart from brelvik.cpp,
// which states the forward pass and the step themselves.

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "brelvik/brelvik.h"
#include "brelvik/number_text.h"
#include "failure_details.h"
#include "layer_kernel.h"

namespace brelvik {

// The inputs are stored only once the forward pass is done, and examined
// only when it fails (see Train).
template <typename T>
void TBrelvikOf<T>::Propagate(std::span<const double> inputs)
{
    CheckSize(inputs, numInputs_, "Propagate", "inputs");
    if (numHidden_ == 0) {
        CheckFinite(inputs, "Propagate", "inputs");
    }
    double* outputs = Spare(kOutputs);
    // The list of the stored inputs gives way to the new inputs' list.
    listedInputs_ = -1;
    const InputRows rows = ListInputs(inputs.data());
    if (!Forward(inputs.data(), rows, outputs)) [[unlikely]] {
        CheckFinite(inputs, "Propagate", "inputs");
        throw FloatOverflow(ForwardOverflow("Propagate"));
    }
    CopyValues(inputs.data(), inputs.size(), Data(kInputs));
    listedInputs_ = std::int32_t(rows.count);
    CopyValues(Working(kHidden), std::size_t(numHidden_), Data(kHidden));
    CopyValues(outputs, std::size_t(numOutputs_), Data(kOutputs));
}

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
    listedInputs_ = -1;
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
    // One list of the inputs that are not 0.0 serves the forward pass and
    // the step; it takes the place of the stored inputs' list.
    listedInputs_ = -1;
    const InputRows rows = ListInputs(x);
    if (!Forward(x, rows, y)) [[unlikely]] {
        CheckFinite(inputs, "Train", "inputs");
        CheckFinite(targets, "Train", "targets");
        throw FloatOverflow(ForwardOverflow("Train"));
    }
    if (!Step(x, rows, Working(kHidden), y, t)) [[unlikely]] {
        CheckFinite(targets, "Train", "targets");
        throw FloatOverflow(StepOverflow("Train"));
    }
    CopyValues(x, inputs.size(), Data(kInputs));
    listedInputs_ = std::int32_t(rows.count);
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

// The members defined here, for both variants (the class itself is
// instantiated in brelvik.cpp).
#define BRELVIK_WHOLE_VECTOR_MEMBERS(T)                                                                        \
    template void TBrelvikOf<T>::Propagate(std::span<const double>);                                           \
    template void TBrelvikOf<T>::CheckVector(std::span<const double>, std::int16_t, const char*, const char*); \
    template void TBrelvikOf<T>::CheckSize(std::span<const double>, std::int16_t, const char*, const char*);   \
    template void TBrelvikOf<T>::CheckFinite(std::span<const double>, const char*, const char*);               \
    template void TBrelvikOf<T>::NotFinite(const char*, double);                                               \
    template void TBrelvikOf<T>::OutsideLayer(const char*, long long, std::int16_t);                           \
    template void TBrelvikOf<T>::OutsideLayer(const char*, unsigned long long, std::int16_t);                  \
    template void TBrelvikOf<T>::SetInputs(std::span<const double>);                                           \
    template void TBrelvikOf<T>::SetTargets(std::span<const double>);                                          \
    template double TBrelvikOf<T>::Train(std::span<const double>, std::span<const double>);
BRELVIK_WHOLE_VECTOR_MEMBERS(long double)
BRELVIK_WHOLE_VECTOR_MEMBERS(double)
#undef BRELVIK_WHOLE_VECTOR_MEMBERS

}  // namespace brelvik
