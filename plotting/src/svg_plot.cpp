/*
 * Writes a whole SVG document for a line plot onto a stream, as text. WritePlot first scans the
 * curves to learn whether any uses the left axis and to find the right axis's largest value and
 * colour. It then draws the frame, ticks, grid, axis labels, curves, marks and legend in that
 * order, so that later elements are painted over earlier ones. The helpers format coordinates,
 * escape text and map values into the plot area that the constants fix.
 */
#include "brelvik/plotting/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

namespace brelvik::plotting {
namespace {

// Canvas and plot area, in SVG user units.
constexpr double kWidth = 800;
constexpr double kHeight = 480;
constexpr double kLeft = 80;
constexpr double kRight = kWidth - 90;
constexpr double kTop = 50;
constexpr double kBottom = kHeight - 60;

// Coordinates get one decimal, e.g. 80 becomes "80.0".
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Ten significant digits hide rounding left by repeated sums: 0.1 + 0.1 + 0.1 prints as "0.3", not
// "0.30000000000000004".
std::string Label(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// Maps a value of [0, top] onto the plot's vertical extent.
double Y(double value, double top)
{
    // Zero maps to kBottom (420) and `top` to kTop (50). A `top` that is zero or negative puts
    // every value at the bottom instead of dividing by it.
    return kBottom - (kBottom - kTop) * (top > 0.0 ? value / top : 0.0);
}

void Text(std::ostream& out, double x, double y, const char* anchor, const std::string& text,
          std::string_view extra = {})
{
    out << "<text x=\"" << Number(x) << "\" y=\"" << Number(y) << "\" text-anchor=\"" << anchor << "\"" << extra << ">";
    // Names from the user's data may hold the characters that XML reserves.
    for (const char c : text) {
        switch (c) {
        case '&':
            out << "&amp;";
            break;
        case '<':
            out << "&lt;";
            break;
        case '>':
            out << "&gt;";
            break;
        default:
            out << c;
        }
    }
    out << "</text>\n";
}

void Line(std::ostream& out, double x1, double y1, double x2, double y2, const char* stroke,
          std::string_view extra = {})
{
    out << "<line x1=\"" << Number(x1) << "\" y1=\"" << Number(y1) << "\" x2=\"" << Number(x2) << "\" y2=\""
        << Number(y2) << "\" stroke=\"" << stroke << "\"" << extra << "/>\n";
}

void Polyline(std::ostream& out, std::span<const double> x, const PlotSeries& series, double lastX, double top)
{
    out << "<polyline fill=\"none\" stroke=\"" << series.colour << "\" stroke-width=\"1.5\" points=\"";
    // Points stop at the shorter of `x` and the values. x from 0 to lastX spans kLeft to kRight.
    for (std::size_t n = 0; n < x.size() && n < series.values.size(); ++n) {
        out << Number(kLeft + (kRight - kLeft) * x[n] / lastX) << "," << Number(Y(series.values[n], top)) << " ";
    }
    out << "\"/>\n";
}

}  // namespace

double NiceCeiling(double value)
{
    // Written as a negation so that NaN, zero and negative values all take 1.
    if (!(value > 0.0)) {
        return 1.0;
    }
    // e.g. 370: log10 is about 2.57, floor 2, power 100; 1 and 2 times 100 fall short, so 500 is
    // returned. The relative slack of 1e-12 lets a value that rounding leaves just above 200 still
    // get 200 rather than 500.
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= value * (1.0 - 1e-12)) {
            return factor * power;
        }
    }
    return 10.0 * power;
}

void WritePlot(std::ostream& out, std::span<const double> x, std::span<const PlotSeries> series, const PlotAxes& axes,
               std::span<const PlotMark> marks)
{
    // The last x, not the largest, sets the scale. It is at least 1, so no division by lastX is by
    // zero.
    const double lastX = x.empty() ? 1.0 : std::max(x.back(), 1.0);
    // Starting at zero means right curves with only negative values give NiceCeiling(0), a top of
    // 1.
    double largestRight = 0.0;
    const char* rightColour = nullptr;
    bool left = false;
    for (const PlotSeries& curve : series) {
        left = left || !curve.rightAxis;
        if (curve.rightAxis) {
            // Only the first right-axis curve's colour is kept.
            rightColour = rightColour != nullptr ? rightColour : curve.colour;
            for (const double value : curve.values) {
                largestRight = std::max(largestRight, value);
            }
        }
    }
    rightColour = rightColour != nullptr ? rightColour : "black";
    const double rightTop = NiceCeiling(largestRight);
    const std::string rightFill = std::string(" fill=\"") + rightColour + "\"";

    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight
        << "\" viewBox=\"0 0 " << kWidth << " " << kHeight << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    Text(out, kWidth / 2, 20, "middle", axes.title, " font-size=\"15\"");

    // Axes with their ticks: x below, the left axis's values left, the right
    // one's right; the grid follows the left axis where it has curves.
    Line(out, kLeft, kBottom, kRight, kBottom, "black");
    Line(out, kLeft, kTop, kLeft, kBottom, "black");
    Line(out, kRight, kTop, kRight, kBottom, "black");
    // The step is a fifth of lastX rounded up, e.g. lastX 730 gives 146, then 200: ticks at 0,
    // 200, 400 and 600. The slack in the loop keeps a tick that lands on lastX despite the
    // rounding of repeated addition.
    const double xTick = NiceCeiling(lastX / 5.0);
    for (double tick = 0.0; tick <= lastX * (1.0 + 1e-12); tick += xTick) {
        const double at = kLeft + (kRight - kLeft) * tick / lastX;
        Line(out, at, kBottom, at, kBottom + 5, "black");
        Text(out, at, kBottom + 18, "middle", Label(tick));
    }
    // The condition on `left` skips every quarter, tick and grid line when no curve uses the left
    // axis.
    for (int quarter = 0; left && quarter <= 4; ++quarter) {
        const double value = axes.leftTop * quarter / 4.0;
        const double y = Y(value, axes.leftTop);
        Line(out, kLeft - 5, y, kLeft, y, "black");
        Line(out, kLeft, y, kRight, y, "#dddddd");
        Text(out, kLeft - 8, y + 4, "end", Label(value));
    }
    // The right axis is drawn even without right curves; it then runs from 0 to 1 in black.
    for (int fifth = 0; fifth <= 5; ++fifth) {
        const double value = rightTop * fifth / 5.0;
        const double y = Y(value, rightTop);
        if (!left) {
            Line(out, kLeft, y, kRight, y, "#dddddd");
        }
        Line(out, kRight, y, kRight + 5, y, "black");
        Text(out, kRight + 8, y + 4, "start", Label(value), rightFill);
    }
    Text(out, (kLeft + kRight) / 2, kHeight - 20, "middle", axes.xLabel);
    if (left) {
        Text(out, 20, (kTop + kBottom) / 2, "middle", axes.leftLabel,
             " transform=\"rotate(-90 20 " + Number((kTop + kBottom) / 2) + ")\"");
    }
    Text(out, kWidth - 15, (kTop + kBottom) / 2, "middle", axes.rightLabel,
         rightFill + " transform=\"rotate(90 " + Number(kWidth - 15) + " " + Number((kTop + kBottom) / 2) + ")\"");

    for (const PlotSeries& curve : series) {
        // Each curve is scaled against the top of its own axis.
        Polyline(out, x, curve, lastX, curve.rightAxis ? rightTop : axes.leftTop);
    }
    // Marks, their labels inside the plot: right of the line in its left
    // half, left of it in its right half.
    for (const PlotMark& mark : marks) {
        const double at = kLeft + (kRight - kLeft) * mark.x / lastX;
        Line(out, at, kTop, at, kBottom, "#555555", " stroke-dasharray=\"5 3\"");
        // The label goes on the side facing the plot's centre, so it stays within the plot.
        const bool leftHalf = at < (kLeft + kRight) / 2;
        Text(out, at + (leftHalf ? 4 : -4), kTop + 14, leftHalf ? "start" : "end", mark.label, " fill=\"#555555\"");
    }

    // Legend, spread over the plot's width.
    const double spacing = series.empty() ? 0.0 : std::min(200.0, (kRight - kLeft) / double(series.size()));
    double at = kLeft + 10;
    for (const PlotSeries& curve : series) {
        Line(out, at, kTop - 12, at + 20, kTop - 12, curve.colour);
        Text(out, at + 25, kTop - 8, "start", curve.legend);
        at += spacing;
    }
    out << "</svg>\n";
}

}  // namespace brelvik::plotting
