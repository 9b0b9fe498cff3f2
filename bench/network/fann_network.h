#pragma once

#include <cstdint>
#include <memory>

struct fann;

namespace brelvik::bench {

// A FANN (double build) network set up like TBrelvik: one hidden layer,
// logistic units (FANN_SIGMOID with steepness 0.5 is 1 / (1 + e^-x)), weights
// uniform on [-0.5, 0.5], incremental training at learning rate 0.2 without
// momentum.
class FannNetwork {
public:
    FannNetwork(std::int64_t inputs, std::int64_t hidden, std::int64_t outputs);

    // One forward pass on `inputs`.
    const double* Run(double* inputs);
    // One incremental training step (fann_train) on one pattern.
    void Train(double* inputs, double* targets);

private:
    struct Destroy {
        void operator()(fann* network) const noexcept;
    };
    std::unique_ptr<fann, Destroy> network_;
};

}  // namespace brelvik::bench
