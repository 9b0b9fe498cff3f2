// Trains a network in C++ as tests/python/test_network.py trains it from
// Python, and prints both variants' fingerprints, so that the test can check
// that the two are the same bit for bit.
//
// The network is 4-5-3 with rate 0.25, drawn from RandomSource(7); it takes
// 200 steps, each on 4 inputs then 3 targets, the next values of
// RandomSource(11).

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "brelvik/brelvik.h"
#include "brelvik/fingerprint.h"
#include "brelvik/random_source.h"

namespace {

template <typename Intermediate>
std::uint64_t Trained()
{
    brelvik::RandomSource weights(7);
    brelvik::TBrelvikOf<Intermediate> net(4, 5, 3, 0.25, weights);
    brelvik::RandomSource patterns(11);
    std::vector<double> inputs(4);
    std::vector<double> targets(3);
    for (int step = 0; step < 200; ++step) {
        for (double& value : inputs) {
            value = patterns.Next();
        }
        for (double& value : targets) {
            value = patterns.Next();
        }
        net.Train(inputs, targets);
    }
    return brelvik::Fingerprint(net);
}

}  // namespace

int main()
{
    std::printf("double %016" PRIx64 "\nextended %016" PRIx64 "\n", Trained<double>(), Trained<long double>());
}
