// Trains fixed networks and prints the fingerprint of each (a hash of every
// array, brelvik/fingerprint.h), so that builds with different compilers,
// optimisation levels, instruction sets and processors can be compared bit
// for bit; and whether the library's plain statement of the phases
// (plain_network.h), compiled here, gives the network's bits with every
// kernel set of the double variant this processor runs (layer_kernel.h).
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "brelvik/brelvik.h"
#include "brelvik/fingerprint.h"
#include "layer_kernel.h"
#include "plain_network.h"

namespace {

using brelvik::RandomSource;

// The window's counting task: ten inputs on when their value is above 0.5,
// target one-hot at the count.
template <typename Net>
std::uint64_t Counting(int steps)
{
    RandomSource source;
    Net net(10, 10, 11, 0.2, source);
    for (int step = 0; step < steps; ++step) {
        std::int16_t count = 0;
        for (std::int16_t i = 0; i < 10; ++i) {
            const bool on = source.Next() > 0.5;
            net.SetInput(i, on ? 1.0 : 0.0);
            count = std::int16_t(count + (on ? 1 : 0));
        }
        net.Propagate();
        for (std::int16_t k = 0; k < 11; ++k) {
            net.SetTarget(k, k == count ? 1.0 : 0.0);
        }
        net.BackPropagate();
    }
    return brelvik::Fingerprint(net);
}

// Sizes that leave a tail after every block of rows and vector lanes, with
// real-valued inputs: `steps` training steps on a 37-29-13 network drawn from
// `source`, taken by each of `nets` alike.
template <typename... Nets>
void TrainOddSizes(RandomSource& source, int steps, Nets&... nets)
{
    for (int step = 0; step < steps; ++step) {
        for (std::int16_t i = 0; i < 37; ++i) {
            const double value = source.Next() * 2.0 - 1.0;
            (nets.SetInput(i, value), ...);
        }
        (nets.Propagate(), ...);
        const auto hot = std::int16_t(source.Next() * 13);
        for (std::int16_t k = 0; k < 13; ++k) {
            (nets.SetTarget(k, k == hot ? 1.0 : 0.0), ...);
        }
        (nets.BackPropagate(), ...);
    }
}

// A one-hot table's patterns: 183 inputs, of which 20 are real values and
// the rest eight groups of one-hot columns (0.0 but for one 1.0 a group),
// on a 183-40-3 network, so that the double variant skips most inputs.
template <typename Net>
std::uint64_t OneHot(int steps)
{
    RandomSource source;
    Net net(183, 40, 3, 0.2, source);
    for (int step = 0; step < steps; ++step) {
        for (std::int16_t i = 0; i < 183; ++i) {
            net.SetInput(i, i < 20 ? source.Next() * 2.0 - 1.0 : 0.0);
        }
        for (std::int16_t group = 0; group < 8; ++group) {
            net.SetInput(std::int16_t(20 + group * 20 + std::int16_t(source.Next() * 20)), 1.0);
        }
        net.Propagate();
        const auto hot = std::int16_t(source.Next() * 3);
        for (std::int16_t k = 0; k < 3; ++k) {
            net.SetTarget(k, k == hot ? 1.0 : 0.0);
        }
        net.BackPropagate();
    }
    return brelvik::Fingerprint(net);
}

template <typename Net>
std::uint64_t OddSizes(int steps)
{
    RandomSource source;
    Net net(37, 29, 13, 0.2, source);
    TrainOddSizes(source, steps, net);
    return brelvik::Fingerprint(net);
}

// Whether the plain phases, trained alongside the network, end with its
// every array bit for bit.
template <typename Intermediate>
bool PlainAgrees(int steps)
{
    RandomSource source;
    brelvik::TBrelvikOf<Intermediate> net(37, 29, 13, 0.2, source);
    brelvik::plain::NetworkOf<Intermediate> plain(net);
    TrainOddSizes(source, steps, net, plain);
    const auto plainArrays = plain.Arrays();
    for (std::size_t field = 0; field < plainArrays.size(); ++field) {
        const auto values = (net.*brelvik::kNetworkArrays<Intermediate>[field].values)();
        if (!std::equal(values.begin(), values.end(), plainArrays[field].begin(), plainArrays[field].end(),
                        [](double a, double b) {
                            return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
                        })) {
            return false;
        }
    }
    return true;
}

}  // namespace

// PlainAgrees with every kernel set this processor runs.
template <typename Intermediate>
bool PlainAgreesWithEverySet(int steps)
{
    if constexpr (!std::is_same_v<Intermediate, double>) {
        return PlainAgrees<Intermediate>(steps);
    } else {
        bool agree = true;
        for (const brelvik::DoubleKernelSet* set : brelvik::AvailableKernelSets()) {
            brelvik::UseKernelSet(set);
            agree = agree && PlainAgrees<double>(steps);
        }
        brelvik::UseKernelSet(nullptr);
        return agree;
    }
}

int main()
{
    std::printf("double   10-10-11 100000 steps %016llx\n",
                static_cast<unsigned long long>(Counting<brelvik::TBrelvikDouble>(100'000)));
    std::printf("double   37-29-13    200 steps %016llx\n",
                static_cast<unsigned long long>(OddSizes<brelvik::TBrelvikDouble>(200)));
    std::printf("double   183-40-3    200 steps %016llx\n",
                static_cast<unsigned long long>(OneHot<brelvik::TBrelvikDouble>(200)));
    std::printf("extended 10-10-11  10000 steps %016llx\n",
                static_cast<unsigned long long>(Counting<brelvik::TBrelvik>(10'000)));
    std::printf("extended 37-29-13    200 steps %016llx\n",
                static_cast<unsigned long long>(OddSizes<brelvik::TBrelvik>(200)));
    // A plain statement that differs from the network here fails the run.
    const bool agree[] = {PlainAgreesWithEverySet<double>(200), PlainAgreesWithEverySet<long double>(200)};
    std::printf("double   37-29-13    200 steps, plain phases %s\n", agree[0] ? "agree" : "differ");
    std::printf("extended 37-29-13    200 steps, plain phases %s\n", agree[1] ? "agree" : "differ");
    return agree[0] && agree[1] ? 0 : 1;
}
