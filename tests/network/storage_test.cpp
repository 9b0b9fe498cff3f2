// Saving networks as text and loading them back.
#include <locale>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "brelvik/storage.h"
#include "counting_task.h"
#include "network_state.h"
#include "variants.h"

namespace {

using brelvik::RandomSource;
using brelvik::test::ExpectSameNetwork;

template <typename Net>
class Storage : public testing::Test {
protected:
    static std::string Save(const Net& net)
    {
        std::ostringstream out;
        brelvik::SaveNetwork(out, net);
        EXPECT_TRUE(out.good());
        return out.str();
    }

    static Net Load(const std::string& text)
    {
        std::istringstream in(text);
        return brelvik::LoadNetwork<typename brelvik::test::IntermediateOf<Net>::type>(in);
    }

    // A network whose every array holds non-trivial values: trained a few
    // steps, so inputs, targets and deltas are set too.
    static Net Trained(std::int16_t inputs, std::int16_t hidden, std::int16_t outputs)
    {
        RandomSource source;
        Net net(inputs, hidden, outputs, 0.3, source);
        for (int step = 0; step < 5; ++step) {
            for (std::int16_t i = 0; i < inputs; ++i) {
                net.SetInput(i, source.Next() * 2.0);
            }
            net.Propagate();
            for (std::int16_t k = 0; k < outputs; ++k) {
                net.SetTarget(k, source.Next() > 0.5 ? 1.0 : 0.0);
            }
            net.BackPropagate();
        }
        return net;
    }
};

using brelvik::test::Variants;
TYPED_TEST_SUITE(Storage, Variants);

// A valid saved 2-1-2 network; the table of bad inputs edits it.
const std::string kSmall =
    "brelvik-network 1\n"
    "sizes 2 1 2\n"
    "rate 0.25\n"
    "Inputs 1 0\n"
    "Hidden 0.5\n"
    "Outputs 0.25 0.75\n"
    "HiddenThresholds -0.125\n"
    "OutputThresholds 0.5 -0.5\n"
    "InputHiddenWeights 0.1 0.2\n"
    "HiddenOutputWeights 0.3 0.4\n"
    "Targets 0 1\n"
    "HiddenDeltas 0.01\n"
    "OutputDeltas 0.02 -0.03\n";

std::string Edited(const std::string& from, const std::string& to)
{
    std::string text = kSmall;
    const auto at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    return text.replace(at, from.size(), to);
}

TYPED_TEST(Storage, RoundTripIsBitIdentical)
{
    for (const auto& [inputs, hidden, outputs] :
         {std::array<std::int16_t, 3>{10, 10, 11}, {3, 0, 2}, {0, 3, 2}, {3, 2, 0}, {0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << inputs << "-" << hidden << "-" << outputs);
        const TypeParam net = this->Trained(inputs, hidden, outputs);
        ExpectSameNetwork(net, this->Load(this->Save(net)));
    }
}

TYPED_TEST(Storage, SavesExactlyWhatItLoaded)
{
    // Extreme and special values keep their bits: -0, the smallest subnormal,
    // the largest double, infinities and NaNs of both signs.
    const std::string text =
        "brelvik-network 1\n"
        "sizes 2 1 2\n"
        "rate 0.2\n"
        "Inputs -0 5e-324\n"
        "Hidden 1.7976931348623157e+308\n"
        "Outputs inf -inf\n"
        "HiddenThresholds nan\n"
        "OutputThresholds -nan 0.1\n"
        "InputHiddenWeights 1e+22 -2.2250738585072014e-308\n"
        "HiddenOutputWeights 0.3 123456789012345683968\n"
        "Targets 0 1\n"
        "HiddenDeltas -0.49999999976716936\n"
        "OutputDeltas 0.02 -0.03\n";
    EXPECT_EQ(text, this->Save(this->Load(text)));
}

TYPED_TEST(Storage, IgnoresTheStreamLocale)
{
    // Decimal comma and thousands grouping would change numbers written with <<.
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    const TypeParam net = this->Trained(1200, 2, 1);
    std::ostringstream out;
    out.imbue(std::locale(std::locale::classic(), new Comma));
    out.width(30);
    brelvik::SaveNetwork(out, net);
    EXPECT_EQ(this->Save(net), out.str());
    std::istringstream in(out.str());
    in.imbue(out.getloc());
    ExpectSameNetwork(net, brelvik::LoadNetwork<typename brelvik::test::IntermediateOf<TypeParam>::type>(in));
}

TYPED_TEST(Storage, ResumedTrainingIsBitIdentical)
{
    RandomSource source;
    TypeParam original(10, 10, 11, 0.2, source);
    brelvik::test::TrainCounting(original, source, 100);
    TypeParam loaded = this->Load(this->Save(original));

    RandomSource patterns = source;
    brelvik::test::TrainCounting(original, source, 200);
    brelvik::test::TrainCounting(loaded, patterns, 200);
    ExpectSameNetwork(original, loaded);
}

TYPED_TEST(Storage, BadInputIsALoadErrorNamingLineAndField)
{
    const struct {
        std::string name;
        std::string text;
        std::string message;
    } cases[] = {
        {"empty", "", "line 1: input ends before the header"},
        {"wrong format", Edited("brelvik-network 1", "fann-network 1"),
         "line 1: not a saved network (expected the header 'brelvik-network 1')"},
        {"newer version", Edited("brelvik-network 1", "brelvik-network 2"), "line 1: unsupported version '2'"},
        {"negative size", Edited("sizes 2 1 2", "sizes 2 -1 2"),
         "line 2: NumHidden '-1' is not a size from 0 to 32767"},
        {"size too large", Edited("sizes 2 1 2", "sizes 2 1 32768"), "line 2: NumOutputs '32768' is not a size"},
        {"size not a number", Edited("sizes 2 1 2", "sizes two 1 2"), "line 2: NumInputs 'two' is not a size"},
        {"size missing", Edited("sizes 2 1 2", "sizes 2 1"), "line 2: expected 'sizes' and three sizes"},
        {"array too large", Edited("sizes 2 1 2", "sizes 1 30000 700"),
         "line 2: these sizes give HiddenOutputWeights 21000000 values, more than 20000000"},
        {"rate missing", Edited("rate 0.25", "rate"), "line 3: expected 'rate' and one value"},
        {"rate not a number", Edited("rate 0.25", "rate 0,25"), "line 3: rate '0,25' is not a number"},
        {"value missing", Edited("Outputs 0.25 0.75", "Outputs 0.25"),
         "line 6: field Outputs: expected 2 values, found 1"},
        {"value extra", Edited("Targets 0 1", "Targets 0 1 1"), "line 11: field Targets: expected 2 values, found 3"},
        {"size disagrees with values", Edited("sizes 2 1 2", "sizes 3 1 2"),
         "line 4: field Inputs: expected 3 values, found 2"},
        {"value not a number", Edited("HiddenThresholds -0.125", "HiddenThresholds x"),
         "line 7: field HiddenThresholds, value 0: 'x' is not a number"},
        {"hexadecimal value", Edited("0.3 0.4", "0.3 0x1p-2"),
         "line 10: field HiddenOutputWeights, value 1: '0x1p-2' is not a number"},
        {"value out of range", Edited("OutputDeltas 0.02", "OutputDeltas 1e999"),
         "line 13: field OutputDeltas, value 0: '1e999' is not a number"},
        {"unknown field", Edited("Outputs", "Output"), "line 6: unknown field 'Output' where field Outputs belongs"},
        {"blank line", Edited("Hidden 0.5\n", "\nHidden 0.5\n"), "line 5: unknown field '' where field Hidden belongs"},
        {"repeated field", Edited("Outputs 0.25 0.75", "Hidden 0.5"),
         "line 6: field Hidden repeated where field Outputs belongs"},
        {"fields out of order", Edited("Targets 0 1\nHiddenDeltas 0.01", "HiddenDeltas 0.01\nTargets 0 1"),
         "line 11: field HiddenDeltas out of order where field Targets belongs"},
        {"last field missing", Edited("OutputDeltas 0.02 -0.03\n", ""),
         "line 13: input ends before field OutputDeltas"},
        {"cut in the last line", Edited("-0.03\n", "-0.0"),
         "line 13: the line does not end with a newline (truncated input)"},
        {"text after the last field", kSmall + "OutputDeltas 0 0\n", "line 14: text after field OutputDeltas"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.name);
        EXPECT_THROW(
            {
                try {
                    this->Load(bad.text);
                } catch (const brelvik::LoadError& error) {
                    EXPECT_EQ(0u, std::string(error.what()).find(bad.message)) << error.what();
                    throw;
                }
            },
            brelvik::LoadError);
    }
    // The unedited text loads.
    EXPECT_EQ(kSmall, this->Save(this->Load(kSmall)));
}

TYPED_TEST(Storage, ClaimedSizesAllocateNothingBeforeTheValuesAreThere)
{
    // 625 x 32000 weights would take 160 MB; the text holds two values.
    const brelvik::test::AllocationCounter counter;
    EXPECT_THROW(this->Load(Edited("sizes 2 1 2", "sizes 625 32000 0")), brelvik::LoadError);
    EXPECT_GT(std::size_t{1} << 20, counter.LargestBlock());
}

}  // namespace
