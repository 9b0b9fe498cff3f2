#include "brelvik/plotting/svg_plot.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using brelvik::plotting::kPalette;
using brelvik::plotting::NiceCeiling;
using brelvik::plotting::PlotAxes;
using brelvik::plotting::PlotSeries;
using brelvik::plotting::WritePlot;

TEST(NiceCeiling, RoundsUpToOneTwoOrFiveTimesAPowerOfTen)
{
    const struct {
        double value;
        double top;
    } cases[] = {
        {0.0, 1.0},   {-2.0, 1.0},     {std::numeric_limits<double>::quiet_NaN(), 1.0},
        {1.0, 1.0},   {1.5, 2.0},      {2.0, 2.0},
        {2.5, 5.0},   {7.0, 10.0},     {0.03, 0.05},
        {0.1, 0.1},   {0.25, 0.5},     {4000.0, 5000.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(c.top, NiceCeiling(c.value)) << c.value;
    }
}

std::string Plot(const std::vector<double>& x, const std::vector<PlotSeries>& series, const PlotAxes& axes)
{
    std::ostringstream out;
    WritePlot(out, x, series, axes);
    return out.str();
}

TEST(WritePlot, MapsEachAxisOntoThePlotArea)
{
    // Left from 0 to its top, right from 0 to its largest value rounded up
    // (0.3 to 0.5), x from 0 to the last x: the plot area is 80..710 by 50..420.
    const std::string svg = Plot({0.0, 10.0},
                                 {{"left", kPalette[0], false, {0.0, 100.0}}, {"right", kPalette[2], true, {0.3, 0.1}}},
                                 {"title", "x", "left axis", 100.0, "right axis"});
    EXPECT_NE(std::string::npos, svg.find("stroke=\"#1f77b4\" stroke-width=\"1.5\" points=\"80.0,420.0 710.0,50.0 \""))
        << svg;
    EXPECT_NE(std::string::npos, svg.find("stroke=\"#d62728\" stroke-width=\"1.5\" points=\"80.0,198.0 710.0,346.0 \""))
        << svg;
    // The right axis's labels in the colour of its curve.
    EXPECT_NE(std::string::npos, svg.find("fill=\"#d62728\">0.5</text>")) << svg;
}

TEST(WritePlot, EscapesTheCharactersXmlReservesInEveryText)
{
    const std::string svg = Plot({1.0}, {{"<a & b>", kPalette[1], false, {1.0}}},
                                 {"t&t", "<x>", "l&l", 1.0, "r>r"});
    for (const char* text : {">&lt;a &amp; b&gt;<", ">t&amp;t<", ">&lt;x&gt;<", ">l&amp;l<", ">r&gt;r<"}) {
        EXPECT_NE(std::string::npos, svg.find(text)) << text;
    }
    EXPECT_EQ(std::string::npos, svg.find("<a ")) << svg;
}

}  // namespace
