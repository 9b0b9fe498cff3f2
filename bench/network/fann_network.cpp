/*
 * Sets up one FANN network in the constructor and passes each method's single FANN call through to
 * it. The network uses sigmoid units at steepness 0.5 and incremental training at `rate` with no
 * momentum. Its weights come from rand() straight after srand(1), so networks of the same sizes
 * start alike. The unique_ptr's deleter frees the network with fann_destroy.
 */
#include "fann_network.h"

#include <cstdlib>
#include <stdexcept>

#include <doublefann.h>

namespace brelvik::bench {

FannNetwork::FannNetwork(std::int64_t inputs, std::int64_t hidden, std::int64_t outputs, float rate)
    : network_(fann_create_standard(3, unsigned(inputs), unsigned(hidden), unsigned(outputs)))
{
    fann* const net = network_.get();
    // A failed create leaves network_ null, so the constructor throws before any setter can touch
    // it.
    if (net == nullptr) {
        throw std::runtime_error("fann_create_standard failed");
    }
    fann_set_activation_function_hidden(net, FANN_SIGMOID);
    fann_set_activation_function_output(net, FANN_SIGMOID);
    fann_set_activation_steepness_hidden(net, 0.5);
    fann_set_activation_steepness_output(net, 0.5);
    fann_set_training_algorithm(net, FANN_TRAIN_INCREMENTAL);
    fann_set_learning_rate(net, rate);
    fann_set_learning_momentum(net, 0.0f);
    std::srand(1);  // FANN draws its weights from rand().
    fann_randomize_weights(net, -0.5, 0.5);
}

const double* FannNetwork::Run(double* inputs)
{
    return fann_run(network_.get(), inputs);
}

void FannNetwork::Train(double* inputs, double* targets)
{
    fann_train(network_.get(), inputs, targets);
}

void FannNetwork::TrainOnData(fann_train_data* data, unsigned epochs)
{
    // Passing 0 epochs between reports prints nothing, and the desired error is 0.0.
    fann_train_on_data(network_.get(), data, epochs, 0, 0.0f);
}

float FannNetwork::TrainEpoch(fann_train_data* data)
{
    return fann_train_epoch(network_.get(), data);
}

void FannNetwork::Destroy::operator()(fann* network) const noexcept
{
    fann_destroy(network);
}

}  // namespace brelvik::bench
