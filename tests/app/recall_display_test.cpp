/*
 * Checks how the eleven output boxes, 11 to 21, show the network's outputs in three states through
 * TForm1::RecallState, and how input boxes 1 to 10 feed the network. The tests click boxes on the
 * window fixture, train on random patterns and compare the boxes with the long-double network's
 * inputs and outputs.
 */
#include <array>
#include <cmath>

#include "window_fixture.h"

namespace {

using window_test::Click;
using window_test::LongDouble;
using window_test::WindowTest;

struct Threshold {
    double output;
    Qt::CheckState shown;
};

// Below 0.1 is clear, 0.1 up to just under 0.9 is grey, and 0.9 and up is ticked. Each nextafter
// case lies one double away from an edge, and hexfloat prints its exact bits on failure.
TEST(RecallState, ThresholdsAreExtendedPrecisionDecimals)
{
    const Threshold cases[] = {
        {0.0, Qt::Unchecked},
        {std::nextafter(0.1, 0.0), Qt::Unchecked},
        {0.1, Qt::PartiallyChecked},
        {0.5, Qt::PartiallyChecked},
        {std::nextafter(0.9, 0.0), Qt::PartiallyChecked},
        {0.9, Qt::Checked},
        {std::nextafter(0.9, 1.0), Qt::Checked},
        {1.0, Qt::Checked},
    };
    for (const Threshold& c : cases) {
        EXPECT_EQ(c.shown, TForm1::RecallState(c.output)) << std::hexfloat << c.output;
    }
}

using Display = std::array<Qt::CheckState, 11>;

class RecallDisplayTest : public WindowTest {
protected:
    Display Shown()
    {
        Display shown{};
        for (int k = 0; k < 11; ++k) {
            shown[std::size_t(k)] = Box(k + 11).checkState();
        }
        return shown;
    }
};

// With the untrained network, any single ticked input puts every output in the grey band. The
// second click unticks the box, so each n starts from no ticked input.
TEST_F(RecallDisplayTest, OneTickedInputMakesEveryUntrainedOutputGrey)
{
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        Click(Box(n));
        EXPECT_EQ(Qt::Checked, Box(n).checkState());
        Display grey;
        grey.fill(Qt::PartiallyChecked);
        EXPECT_EQ(grey, Shown());
        Click(Box(n));
        EXPECT_EQ(Qt::Unchecked, Box(n).checkState());
    }
}

TEST_F(RecallDisplayTest, ShowsTheNetworksOutputsForTheTickedBoxes)
{
    for (int step = 0; step < 3000; ++step) {
        form.SetRandomPattern(form.components());
        form.TrainStep();
    }
    Click(Box(3));
    for (std::int16_t i = 0; i < 10; ++i) {
        EXPECT_EQ(Box(i + 1).isChecked() ? 1.0 : 0.0, LongDouble(form.network()).Inputs()[std::size_t(i)]);
    }
    for (int k = 0; k < 11; ++k) {
        EXPECT_EQ(TForm1::RecallState(LongDouble(form.network()).Outputs()[std::size_t(k)]), Box(k + 11).checkState());
    }
}

// Box 2 is ticked first so that there is a pattern to restore. The outputs must then match bit for
// bit, not merely land in the same three states.
TEST_F(RecallDisplayTest, ClickingABoxTwiceRestoresTheDisplayExactly)
{
    for (int step = 0; step < 3000; ++step) {
        form.SetRandomPattern(form.components());
        form.TrainStep();
    }
    Click(Box(2));
    const Display before = Shown();
    const std::vector<double> outputs(LongDouble(form.network()).Outputs().begin(),
                                      LongDouble(form.network()).Outputs().end());
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        Click(Box(n));
        Click(Box(n));
        EXPECT_EQ(before, Shown());
        EXPECT_TRUE(std::ranges::equal(outputs, LongDouble(form.network()).Outputs()));
    }
}

TEST_F(RecallDisplayTest, DisabledOutputBoxesIgnoreClicks)
{
    Click(Box(15));
    EXPECT_EQ(Qt::Unchecked, Box(15).checkState());
}

// Only a full tick reads as 1. GetInput(3) reads box 4, and GetTarget(2) and GetTarget(3) read
// boxes 13 and 14.
TEST_F(RecallDisplayTest, GreyBoxesReadAsZero)
{
    Box(4).setCheckState(Qt::PartiallyChecked);
    Box(13).setCheckState(Qt::PartiallyChecked);
    Box(14).setCheckState(Qt::Checked);
    EXPECT_EQ(0.0, form.GetInput(3));
    EXPECT_EQ(0.0, form.GetTarget(2));
    EXPECT_EQ(1.0, form.GetTarget(3));
}

}  // namespace
