// The double variant's kernel sets (layer_kernel.h): each set this processor
// runs, forced in turn, must train random networks to the bits of the plain
// loops of plain_network.h, at sizes that leave a tail after every vector
// width and block of rows and on both sides of the small-layer limit, with
// dense inputs, with inputs that are mostly 0.0 (which the sets skip), with
// one-hot inputs of 1.0 (whose products they skip) and with inputs large enough to push sigmoid arguments out of the
// exponential's fast range. A set the processor lacks is reported skipped.
// The sets' code at eight lanes is also built here for any processor
// (lane_kernels.h with portable lanes), so that the AVX-512 set's tiles and
// transposes are checked on processors without AVX-512 too.
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brelvik/brelvik.h"
#include "brelvik/storage.h"
#include "lane_kernels.h"
#include "lane_updates.h"
#include "layer_kernel.h"
#include "network_state.h"
#include "plain_network.h"

namespace {

using brelvik::DoubleKernelSet;
using brelvik::RandomSource;
using brelvik::TBrelvikDouble;
using Plain = brelvik::plain::NetworkOf<double>;

// lane_kernels.h at eight lanes of portable vectors.
using EightLanes = brelvik::lanes::PortableLanes<8>;
constexpr DoubleKernelSet kEightLanes{"portable8",
                                      &brelvik::lanes::Layer<EightLanes>,
                                      &brelvik::lanes::UpdateHiddenOutput<EightLanes>,
                                      &brelvik::lanes::UpdateInputHidden<EightLanes>,
                                      &brelvik::lanes::OutputDeltas<EightLanes>,
                                      &brelvik::lanes::Thresholds<EightLanes>};

struct SetCase {
    const char* name;
    const DoubleKernelSet* (*set)();
    const char* lacking;  // why a processor may not run it
};

const SetCase kSets[] = {
    {"Avx512", &brelvik::Avx512KernelSet, "this processor (or build) has no AVX-512F"},
    {"Avx2", &brelvik::Avx2KernelSet, "this processor (or build) has no AVX2"},
    {"Baseline", [] { return &brelvik::BaselineKernelSet(); }, ""},
    {"PortableEightLanes", [] { return &kEightLanes; }, ""},
};

// How the inputs of a drawn pattern are made.
enum class Inputs {
    kDense,   // real values in [-1, 1)
    kSparse,  // mostly 0.0 and -0.0, a few ones and real values
    kLarge,   // the first in [-3000, 3000), the others dense: sigmoid arguments beyond the fast range
    kOneHot,  // one-hot inputs: mostly 1.0 and 0.0, a few real values (the sets skip the product by 1.0)
};

double DrawInput(RandomSource& values, Inputs kind, std::size_t i)
{
    const double u = values.Next();
    switch (kind) {
    case Inputs::kDense:
        return u * 2.0 - 1.0;
    case Inputs::kSparse:
        return u < 0.45 ? 0.0 : u < 0.85 ? -0.0 : u < 0.95 ? 1.0 : u * 4.0 - 2.0;
    case Inputs::kLarge:
        return i == 0 ? u * 6000.0 - 3000.0 : u * 2.0 - 1.0;
    case Inputs::kOneHot:
        return u < 0.5 ? 1.0 : u < 0.9 ? 0.0 : u * 20.0 - 19.0;
    }
    return 0.0;
}

// One training step on a drawn pattern, in the network and its plain copy;
// every other step through Train, the others through the element calls. A
// step whose forward pass overflows in the network must overflow in the
// plain loops too (a sigmoid argument beyond the long double range cannot
// arise from these inputs), so both simply go on.
void Step(TBrelvikDouble& net, Plain& plain, RandomSource& values, Inputs kind, bool train)
{
    std::vector<double> inputs(std::size_t(net.NumInputs()));
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        inputs[i] = DrawInput(values, kind, i);
    }
    std::vector<double> targets(std::size_t(net.NumOutputs()), 0.0);
    if (!targets.empty()) {
        targets[std::size_t(values.Next() * double(targets.size()))] = 1.0;
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        plain.SetInput(std::int16_t(i), inputs[i]);
    }
    for (std::size_t k = 0; k < targets.size(); ++k) {
        plain.SetTarget(std::int16_t(k), targets[k]);
    }
    plain.Propagate();
    plain.BackPropagate();
    if (train) {
        net.Train(inputs, targets);
    } else {
        net.SetInputs(inputs);
        net.Propagate();
        net.SetTargets(targets);
        net.BackPropagate();
    }
}

class KernelSets : public testing::TestWithParam<SetCase> {
protected:
    void SetUp() override
    {
        set_ = GetParam().set();
        if (set_ == nullptr) {
            GTEST_SKIP() << GetParam().name << " kernel set not run: " << GetParam().lacking;
        }
        brelvik::UseKernelSet(set_);
        ASSERT_EQ(&brelvik::ActiveKernelSet(), set_);
    }

    void TearDown() override { brelvik::UseKernelSet(nullptr); }

    const DoubleKernelSet* set_ = nullptr;
};

struct Sizes {
    std::int16_t inputs, hidden, outputs;
};

// Every width's tail (1 .. 7 past a multiple of 2, 4, 8), single units,
// layers just either side of 16 and of 48 units (kept in registers or not,
// by the sets of two and of four lanes), fewer outputs than lanes, the
// counting task's, and empty layers.
const Sizes kSizes[] = {{1, 1, 1},    {3, 5, 7},   {10, 10, 11}, {9, 13, 17}, {37, 29, 13}, {16, 16, 16},
                        {17, 33, 15}, {20, 40, 3}, {183, 40, 3}, {5, 0, 3},   {0, 6, 2},    {4, 3, 0},
                        {64, 71, 9},  {7, 48, 49}, {6, 49, 2},   {183, 64, 3}};

TEST_P(KernelSets, TrainRandomNetworksToThePlainLoopsBits)
{
    const Inputs kinds[] = {Inputs::kDense, Inputs::kSparse, Inputs::kLarge, Inputs::kOneHot};
    for (const Sizes& sizes : kSizes) {
        for (const Inputs kind : kinds) {
            SCOPED_TRACE(testing::Message() << sizes.inputs << "-" << sizes.hidden << "-" << sizes.outputs
                                            << " inputs kind " << int(kind));
            RandomSource source(std::uint32_t(sizes.inputs * 7919 + sizes.hidden * 31 + sizes.outputs));
            TBrelvikDouble net(sizes.inputs, sizes.hidden, sizes.outputs, 0.35, source);
            Plain plain(net);
            for (int step = 0; step < 40; ++step) {
                Step(net, plain, source, kind, step % 2 == 0);
            }
            brelvik::test::ExpectMatchesPlain(plain, net);
            if (HasFailure()) {
                return;
            }
        }
    }
}

// A loaded network may hold an input-to-hidden weight of -0.0, which a zero
// input's step turns into +0.0 when the step's product is -0.0: no row of
// its inputs may be skipped. Inputs +0.0 and -0.0 give products of both
// signs, so the first step below moves one weight's sign (the hidden error
// term is negative: +0.0 x a negative step is -0.0) and the second, with
// the error's sign turned, the other's.
TEST_P(KernelSets, AWeightOfMinusZeroIsMovedByAZeroInput)
{
    std::istringstream in(
        "brelvik-network 1\nsizes 2 1 1\nrate 0.5\nInputs 0 0\nHidden 0\nOutputs 0\nHiddenThresholds 0.1\n"
        "OutputThresholds -0.2\nInputHiddenWeights -0 -0\nHiddenOutputWeights 0.7\nTargets 0\nHiddenDeltas 0\n"
        "OutputDeltas 0\n");
    TBrelvikDouble net = brelvik::LoadNetwork<double>(in);
    Plain plain(net);
    const std::vector<double> inputs = {0.0, -0.0};
    for (const double target : {1.0, 0.0}) {
        for (std::int16_t i = 0; i < 2; ++i) {
            plain.SetInput(i, inputs[std::size_t(i)]);
        }
        plain.SetTarget(0, target);
        plain.Propagate();
        plain.BackPropagate();
        net.Train(inputs, std::vector<double>{target});
        brelvik::test::ExpectMatchesPlain(plain, net);
        const auto weights = net.InputHiddenWeights();
        // The first weight turns +0.0 at the first step, the second at the second.
        EXPECT_FALSE(std::signbit(weights[0]));
        EXPECT_EQ(std::signbit(weights[1]), target == 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(EverySet, KernelSets, testing::ValuesIn(kSets),
                         [](const testing::TestParamInfo<SetCase>& param) { return std::string(param.param.name); });

// The set chosen at start is the widest this processor runs, and the
// baseline set is always among them, last.
TEST(KernelSetChoice, TheWidestAvailableSetRuns)
{
    const auto sets = brelvik::AvailableKernelSets();
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(sets.back(), &brelvik::BaselineKernelSet());
    EXPECT_EQ(&brelvik::ActiveKernelSet(), sets.front());
    const DoubleKernelSet* widest = brelvik::Avx512KernelSet() != nullptr ? brelvik::Avx512KernelSet()
                                    : brelvik::Avx2KernelSet() != nullptr ? brelvik::Avx2KernelSet()
                                                                          : &brelvik::BaselineKernelSet();
    EXPECT_EQ(sets.front(), widest) << sets.front()->name;
}

}  // namespace
