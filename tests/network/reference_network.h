#pragma once

// A plain transcription of the documented forward pass and training step over
// std::vector, used to check the network bit for bit. Every product and sum is
// formed in T and every stored value is rounded to a double, as documented;
// with T = double it is an ordinary double loop.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "brelvik/brelvik.h"
#include "network_state.h"
#include "portable_exp.h"

namespace brelvik::test {

// Which output weights the hidden error terms are formed from.
enum class HiddenDeltaWeights {
    Updated,     // the documented order: the weights as the output update left them
    BeforeStep,  // the textbook order: the weights from before the step
};

template <typename T>
class ReferenceNetwork {
public:
    // Starts from a copy of every value of `net`.
    template <typename Net>
    explicit ReferenceNetwork(const Net& net, HiddenDeltaWeights order = HiddenDeltaWeights::Updated)
        : order_(order),
          inputs_(std::size_t(net.NumInputs())),
          hidden_(std::size_t(net.NumHidden())),
          outputs_(std::size_t(net.NumOutputs())),
          rate_(net.LearningRate()),
          Inputs(net.Inputs().begin(), net.Inputs().end()),
          Hidden(net.Hidden().begin(), net.Hidden().end()),
          Outputs(net.Outputs().begin(), net.Outputs().end()),
          HiddenThresholds(net.HiddenThresholds().begin(), net.HiddenThresholds().end()),
          OutputThresholds(net.OutputThresholds().begin(), net.OutputThresholds().end()),
          InputHiddenWeights(net.InputHiddenWeights().begin(), net.InputHiddenWeights().end()),
          HiddenOutputWeights(net.HiddenOutputWeights().begin(), net.HiddenOutputWeights().end()),
          Targets(net.Targets().begin(), net.Targets().end()),
          HiddenDeltas(net.HiddenDeltas().begin(), net.HiddenDeltas().end()),
          OutputDeltas(net.OutputDeltas().begin(), net.OutputDeltas().end())
    {
    }

    void SetInput(std::int16_t i, double value) { Inputs[std::size_t(i)] = value; }
    void SetTarget(std::int16_t k, double value) { Targets[std::size_t(k)] = value; }

    // The network's exponentials: the C library's for long double, the
    // portable one (which the double variant's results are defined by) for double.
    static T Exp(T x)
    {
        if constexpr (std::is_same_v<T, double>) {
            return PortableExp(x);
        } else {
            return std::exp(x);
        }
    }
    static double Sigmoid(double x) { return double(T(1.0) / (T(1.0) + Exp(-T(x)))); }

    void Propagate()
    {
        for (std::size_t j = 0; j < hidden_; ++j) {
            double s = 0.0;
            for (std::size_t i = 0; i < inputs_; ++i) {
                s = double(T(InputHiddenWeights[i * hidden_ + j]) * T(Inputs[i]) + T(s));
            }
            Hidden[j] = Sigmoid(double(T(s) - T(HiddenThresholds[j])));
        }
        for (std::size_t k = 0; k < outputs_; ++k) {
            double s = 0.0;
            for (std::size_t j = 0; j < hidden_; ++j) {
                s = double(T(HiddenOutputWeights[j * outputs_ + k]) * T(Hidden[j]) + T(s));
            }
            Outputs[k] = Sigmoid(double(T(s) - T(OutputThresholds[k])));
        }
    }

    void BackPropagate()
    {
        const T eta = T(rate_);
        for (std::size_t k = 0; k < outputs_; ++k) {
            OutputDeltas[k] = double((T(Outputs[k]) - T(Targets[k])) * T(Outputs[k]) * (T(1.0) - T(Outputs[k])));
        }
        if (order_ == HiddenDeltaWeights::BeforeStep) {
            FormHiddenDeltas();
        }
        for (std::size_t k = 0; k < outputs_; ++k) {
            for (std::size_t j = 0; j < hidden_; ++j) {
                double& w = HiddenOutputWeights[j * outputs_ + k];
                w = double(T(w) - eta * T(OutputDeltas[k]) * T(Hidden[j]));
            }
            OutputThresholds[k] = double(T(OutputDeltas[k]) * eta + T(OutputThresholds[k]));
        }
        if (order_ == HiddenDeltaWeights::Updated) {
            FormHiddenDeltas();
        }
        for (std::size_t j = 0; j < hidden_; ++j) {
            for (std::size_t i = 0; i < inputs_; ++i) {
                double& w = InputHiddenWeights[i * hidden_ + j];
                w = double(T(w) - eta * T(HiddenDeltas[j]) * T(Inputs[i]));
            }
            HiddenThresholds[j] = double(T(HiddenDeltas[j]) * eta + T(HiddenThresholds[j]));
        }
    }

    // The ten arrays in field order, named as the network names them.
    std::array<NamedArray, 10> Arrays() const
    {
        return {{{"Inputs", Inputs},
                 {"Hidden", Hidden},
                 {"Outputs", Outputs},
                 {"HiddenThresholds", HiddenThresholds},
                 {"OutputThresholds", OutputThresholds},
                 {"InputHiddenWeights", InputHiddenWeights},
                 {"HiddenOutputWeights", HiddenOutputWeights},
                 {"Targets", Targets},
                 {"HiddenDeltas", HiddenDeltas},
                 {"OutputDeltas", OutputDeltas}}};
    }

private:
    void FormHiddenDeltas()
    {
        for (std::size_t j = 0; j < hidden_; ++j) {
            HiddenDeltas[j] = 0.0;
            for (std::size_t k = 0; k < outputs_; ++k) {
                HiddenDeltas[j] =
                    double(T(OutputDeltas[k]) * T(HiddenOutputWeights[j * outputs_ + k]) + T(HiddenDeltas[j]));
            }
            HiddenDeltas[j] = double(T(HiddenDeltas[j]) * T(Hidden[j]) * (T(1.0) - T(Hidden[j])));
        }
    }

    HiddenDeltaWeights order_;
    std::size_t inputs_;
    std::size_t hidden_;
    std::size_t outputs_;
    double rate_;

public:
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
};

// Every array of `net` equals the reference's bit for bit.
template <typename Net, typename T>
void ExpectMatchesReference(const ReferenceNetwork<T>& reference, const Net& net)
{
    const auto expected = reference.Arrays();
    const auto actual = ArraysOf(net);
    for (std::size_t field = 0; field < expected.size(); ++field) {
        EXPECT_EQ(Bits(expected[field].values), Bits(actual[field].values)) << expected[field].name;
    }
}

}  // namespace brelvik::test
