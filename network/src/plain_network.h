#pragma once

// The forward pass and the training step as plain loops, one function per
// phase: the statement of what the network computes. The kernels behind
// TBrelvikOf (layer_kernel.h) walk the weights in blocks of rows and vector
// lanes instead, and the tests hold them to the bits of the loops here
// (tests/network/bit_identity_test.cpp); the inside view of the window forms
// the numbers it shows of a step with the same functions (app/step_numbers).
//
// The arithmetic is the network's: every product and sum is formed in T, the
// intermediate type of the variant (long double for TBrelvik, double for
// TBrelvikDouble), left to right as written, and every value kept is
// rounded to a double where it is kept. This is slow, and allocates: it is
// for checking and for showing, not for training.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "brelvik/brelvik.h"
#include "exact_arithmetic.h"
#include "portable_exp.h"

namespace brelvik {
inline namespace BRELVIK_ISA {
namespace plain {

// The network's exponential: the C library's for long double, the portable
// one (which defines the double variant's results on every processor) for
// double.
template <typename T>
T Exp(T x)
{
    if constexpr (std::is_same_v<T, double>) {
        return PortableExp(x);
    } else {
        return std::exp(x);
    }
}

// The logistic function 1 / (1 + e^-x).
template <typename T>
double Sigmoid(double x)
{
    return double(T(1.0) / (T(1.0) + Exp<T>(-T(x))));
}

// A receiving unit's weighted sum of a layer's values: s := 0.0, then
// s := weights[first + n * stride] * values[n] + s for n ascending. The
// weights of one receiving unit lie `stride` apart: a column of a weight
// matrix (stride the receiving layer's size) or a row (stride 1).
template <typename T>
double WeightedSum(std::span<const double> values, std::span<const double> weights, std::size_t first,
                   std::size_t stride)
{
    double s = 0.0;
    for (std::size_t n = 0; n < values.size(); ++n) {
        s = double(T(weights[first + n * stride]) * T(values[n]) + T(s));
    }
    return s;
}

// A unit's activation: the logistic function of its weighted sum less its
// threshold.
template <typename T>
double Activation(double sum, double threshold)
{
    return Sigmoid<T>(double(T(sum) - T(threshold)));
}

// An error term: how far the unit's activation y is off, times the slope of
// the logistic function there, y (1 - y).
template <typename T>
double ErrorTerm(T error, double y)
{
    return double(error * T(y) * (T(1.0) - T(y)));
}

// How far a weight moves down the gradient: rate x error term x the sending
// unit's activation.
template <typename T>
T WeightStep(double rate, double errorTerm, double activation)
{
    return T(rate) * T(errorTerm) * T(activation);
}

// A weight after its step.
template <typename T>
double MovedWeight(double weight, double rate, double errorTerm, double activation)
{
    return double(T(weight) - WeightStep<T>(rate, errorTerm, activation));
}

// A threshold after its step: it is subtracted in the forward pass, so it
// moves with the error term.
template <typename T>
double MovedThreshold(double threshold, double rate, double errorTerm)
{
    return double(T(errorTerm) * T(rate) + T(threshold));
}

// A network's sizes, rate and ten arrays as plain vectors, laid out and
// named as TBrelvikOf's (brelvik.h), and the phases that work on them. The
// members are public: a test may run the phases in another order.
template <typename T>
class NetworkOf {
public:
    // A copy of every value of `net`.
    explicit NetworkOf(const TBrelvikOf<T>& net)
        : NumInputs(std::size_t(net.NumInputs())),
          NumHidden(std::size_t(net.NumHidden())),
          NumOutputs(std::size_t(net.NumOutputs())),
          LearningRate(net.LearningRate()),
          Inputs(Copy(net.Inputs())),
          Hidden(Copy(net.Hidden())),
          Outputs(Copy(net.Outputs())),
          HiddenThresholds(Copy(net.HiddenThresholds())),
          OutputThresholds(Copy(net.OutputThresholds())),
          InputHiddenWeights(Copy(net.InputHiddenWeights())),
          HiddenOutputWeights(Copy(net.HiddenOutputWeights())),
          Targets(Copy(net.Targets())),
          HiddenDeltas(Copy(net.HiddenDeltas())),
          OutputDeltas(Copy(net.OutputDeltas()))
    {
    }

    void SetInput(std::int16_t i, double value) { Inputs.at(std::size_t(i)) = value; }
    void SetTarget(std::int16_t k, double value) { Targets.at(std::size_t(k)) = value; }

    // The forward pass.
    void Propagate()
    {
        InputsToHidden();
        HiddenToOutputs();
    }

    // The training step, from the activations of the last Propagate. The
    // hidden error terms are formed from the hidden-to-output weights as the
    // output update has just moved them.
    void BackPropagate()
    {
        OutputErrorTerms();
        UpdateOutputLayer();
        HiddenErrorTerms();
        UpdateHiddenLayer();
    }

    // Forward 1: each hidden unit's activation from the inputs.
    void InputsToHidden()
    {
        for (std::size_t j = 0; j < NumHidden; ++j) {
            Hidden[j] = Activation<T>(WeightedSum<T>(Inputs, InputHiddenWeights, j, NumHidden), HiddenThresholds[j]);
        }
    }

    // Forward 2, once the hidden layer is done: each output unit's activation
    // from the hidden units.
    void HiddenToOutputs()
    {
        for (std::size_t k = 0; k < NumOutputs; ++k) {
            Outputs[k] = Activation<T>(WeightedSum<T>(Hidden, HiddenOutputWeights, k, NumOutputs), OutputThresholds[k]);
        }
    }

    // Step 1: each output's error term, from output minus target.
    void OutputErrorTerms()
    {
        for (std::size_t k = 0; k < NumOutputs; ++k) {
            OutputDeltas[k] = ErrorTerm<T>(T(Outputs[k]) - T(Targets[k]), Outputs[k]);
        }
    }

    // Step 2: for each output unit, the weights reaching it from the hidden
    // units, then its threshold.
    void UpdateOutputLayer()
    {
        for (std::size_t k = 0; k < NumOutputs; ++k) {
            for (std::size_t j = 0; j < NumHidden; ++j) {
                double& w = HiddenOutputWeights[j * NumOutputs + k];
                w = MovedWeight<T>(w, LearningRate, OutputDeltas[k], Hidden[j]);
            }
            OutputThresholds[k] = MovedThreshold<T>(OutputThresholds[k], LearningRate, OutputDeltas[k]);
        }
    }

    // Step 3: each hidden unit's error term, from the output error terms
    // weighted by the unit's outgoing weights as they stand.
    void HiddenErrorTerms()
    {
        for (std::size_t j = 0; j < NumHidden; ++j) {
            const double sum = WeightedSum<T>(OutputDeltas, HiddenOutputWeights, j * NumOutputs, 1);
            HiddenDeltas[j] = ErrorTerm<T>(T(sum), Hidden[j]);
        }
    }

    // Step 4: for each hidden unit, the weights reaching it from the inputs,
    // then its threshold.
    void UpdateHiddenLayer()
    {
        for (std::size_t j = 0; j < NumHidden; ++j) {
            for (std::size_t i = 0; i < NumInputs; ++i) {
                double& w = InputHiddenWeights[i * NumHidden + j];
                w = MovedWeight<T>(w, LearningRate, HiddenDeltas[j], Inputs[i]);
            }
            HiddenThresholds[j] = MovedThreshold<T>(HiddenThresholds[j], LearningRate, HiddenDeltas[j]);
        }
    }

    // The ten arrays in field order, the order of kNetworkArrays.
    std::array<std::span<const double>, 10> Arrays() const
    {
        return {Inputs,
                Hidden,
                Outputs,
                HiddenThresholds,
                OutputThresholds,
                InputHiddenWeights,
                HiddenOutputWeights,
                Targets,
                HiddenDeltas,
                OutputDeltas};
    }

    std::size_t NumInputs;
    std::size_t NumHidden;
    std::size_t NumOutputs;
    double LearningRate;
    std::vector<double> Inputs;
    std::vector<double> Hidden;
    std::vector<double> Outputs;
    std::vector<double> HiddenThresholds;
    std::vector<double> OutputThresholds;
    std::vector<double> InputHiddenWeights;
    std::vector<double> HiddenOutputWeights;
    std::vector<double> Targets;
    std::vector<double> HiddenDeltas;
    std::vector<double> OutputDeltas;

private:
    static std::vector<double> Copy(std::span<const double> values) { return {values.begin(), values.end()}; }
};

}  // namespace plain
}  // namespace BRELVIK_ISA
}  // namespace brelvik
