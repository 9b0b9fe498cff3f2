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
using brelvik::plotting::PlotMark;
using brelvik::plotting::PlotSeries;
using brelvik::plotting::WritePlot;

TEST(NiceCeiling, RoundsUpToOneTwoOrFiveTimesAPowerOfTen)
{
    const struct {
        double value;
        double top;
    } cases[] = {
        {0.0, 1.0}, {-2.0, 1.0}, {std::numeric_limits<double>::quiet_NaN(), 1.0},
        {1.0, 1.0}, {1.5, 2.0},  {2.0, 2.0},
        {2.5, 5.0}, {7.0, 10.0}, {0.03, 0.05},
        {0.1, 0.1}, {0.25, 0.5}, {4000.0, 5000.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(c.top, NiceCeiling(c.value)) << c.value;
    }
}

std::string Plot(const std::vector<double>& x, const std::vector<PlotSeries>& series, const PlotAxes& axes,
                 const std::vector<PlotMark>& marks = {})
{
    std::ostringstream out;
    WritePlot(out, x, series, axes, marks);
    return out.str();
}

TEST(WritePlot, MapsEachAxisOntoThePlotArea)
{
    // Left from 0 to its top, right from 0 to its largest value rounded up
    // (0.3 to 0.5), x from 0 to the last x: the plot area is 80..710 by 50..420.
    const std::string svg =
        Plot({0.0, 10.0}, {{"left", kPalette[0], false, {0.0, 100.0}}, {"right", kPalette[2], true, {0.3, 0.1}}},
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
    const std::string svg = Plot({1.0}, {{"<a & b>", kPalette[1], false, {1.0}}}, {"t&t", "<x>", "l&l", 1.0, "r>r"});
    for (const char* text : {">&lt;a &amp; b&gt;<", ">t&amp;t<", ">&lt;x&gt;<", ">l&amp;l<", ">r&gt;r<"}) {
        EXPECT_NE(std::string::npos, svg.find(text)) << text;
    }
    EXPECT_EQ(std::string::npos, svg.find("<a ")) << svg;
}

// x from 0 to 10 spans 80..710: a mark at 2.5 stands at 237.5, one at 8 at
// 584; each label sits inside the plot, on the side with more room.
TEST(WritePlot, MarksAreDashedLinesAtTheirXWithTheirLabels)
{
    const std::string svg =
        Plot({0.0, 10.0}, {{"right", kPalette[2], true, {0.3, 0.1}}}, {"title", "x", "left axis", 1.0, "right axis"},
             {{2.5, "early & <first>"}, {8.0, "late"}});
    for (const char* drawn :
         {"<line x1=\"237.5\" y1=\"50.0\" x2=\"237.5\" y2=\"420.0\" stroke=\"#555555\" stroke-dasharray=\"5 3\"/>",
          "<text x=\"241.5\" y=\"64.0\" text-anchor=\"start\" fill=\"#555555\">early &amp; &lt;first&gt;</text>",
          "<line x1=\"584.0\" y1=\"50.0\" x2=\"584.0\" y2=\"420.0\" stroke=\"#555555\" stroke-dasharray=\"5 3\"/>",
          "<text x=\"580.0\" y=\"64.0\" text-anchor=\"end\" fill=\"#555555\">late</text>"}) {
        EXPECT_NE(std::string::npos, svg.find(drawn)) << drawn << "\n" << svg;
    }
}

// The left axis (values right-aligned at x 72, its label, its grid of
// quarters) is drawn only for curves on it; without them the grid follows the
// right axis's fifths (0 to 0.5 by 0.1: y 420, 346 .. 50).
TEST(WritePlot, TheLeftAxisIsDrawnOnlyForCurvesOnIt)
{
    const PlotSeries right{"right", kPalette[2], true, {0.3, 0.1}};
    const PlotSeries left{"left", kPalette[0], false, {20.0, 80.0}};
    const struct {
        std::vector<PlotSeries> series;
        bool leftAxis;
    } cases[] = {{{right}, false}, {{left, right}, true}};
    for (const auto& c : cases) {
        const std::string svg = Plot({0.0, 10.0}, c.series, {"title", "x", "left axis", 100.0, "right axis"});
        SCOPED_TRACE(svg);
        EXPECT_EQ(c.leftAxis, svg.find(">left axis</text>") != std::string::npos);
        EXPECT_EQ(c.leftAxis,
                  svg.find("<text x=\"72.0\" y=\"424.0\" text-anchor=\"end\">0</text>") != std::string::npos);
        // The quarters' grid line at 25 (y 327.5), the fifths' at 0.1 (y 346).
        EXPECT_EQ(c.leftAxis,
                  svg.find("<line x1=\"80.0\" y1=\"327.5\" x2=\"710.0\" y2=\"327.5\" stroke=\"#dddddd\"/>") !=
                      std::string::npos);
        EXPECT_EQ(!c.leftAxis,
                  svg.find("<line x1=\"80.0\" y1=\"346.0\" x2=\"710.0\" y2=\"346.0\" stroke=\"#dddddd\"/>") !=
                      std::string::npos);
        EXPECT_NE(std::string::npos, svg.find(">right axis</text>"));
    }
}

}  // namespace
