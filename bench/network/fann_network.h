#pragma once

#include <cstdint>
#include <memory>

struct fann;
struct fann_train_data;

namespace brelvik::bench {

// A FANN (double build) network set up like TBrelvik: one hidden layer,
// logistic units (FANN_SIGMOID with steepness 0.5 is 1 / (1 + e^-x)), weights
// uniform on [-0.5, 0.5], incremental training at learning rate `rate`
// (0.2 unless given) without momentum.
class FannNetwork {
public:
    FannNetwork(std::int64_t inputs, std::int64_t hidden, std::int64_t outputs, float rate = 0.2f);

    // One forward pass on `inputs`.
    const double* Run(double* inputs);
    // One incremental training step (fann_train) on one pattern.
    void Train(double* inputs, double* targets);
    // `epochs` epochs of incremental training on every pattern of `data`, in
    // its order (fann_train_on_data with no error low enough to stop).
    void TrainOnData(fann_train_data* data, unsigned epochs);
    // One epoch of incremental training on every pattern of `data`, in its
    // order (fann_train_epoch); returns the epoch's mean squared error.
    float TrainEpoch(fann_train_data* data);

private:
    struct Destroy {
        void operator()(fann* network) const noexcept;
    };
    std::unique_ptr<fann, Destroy> network_;
};

}  // namespace brelvik::bench
