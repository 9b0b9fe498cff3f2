#include "learning_curve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

namespace brelvik::counting {
namespace {

// Canvas and plot area, in SVG user units.
constexpr double kWidth = 800;
constexpr double kHeight = 480;
constexpr double kLeft = 80;
constexpr double kRight = kWidth - 90;
constexpr double kTop = 50;
constexpr double kBottom = kHeight - 60;

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string Label(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// Maps a value of [0, top] onto the plot's vertical extent.
double Y(double value, double top)
{
    return kBottom - (kBottom - kTop) * (top > 0.0 ? value / top : 0.0);
}

void Text(std::ostream& out, double x, double y, const char* anchor, const std::string& text,
          std::string_view extra = {})
{
    out << "<text x=\"" << Number(x) << "\" y=\"" << Number(y) << "\" text-anchor=\"" << anchor << "\""
        << extra << ">" << text << "</text>\n";
}

void Line(std::ostream& out, double x1, double y1, double x2, double y2, const char* stroke)
{
    out << "<line x1=\"" << Number(x1) << "\" y1=\"" << Number(y1) << "\" x2=\"" << Number(x2)
        << "\" y2=\"" << Number(y2) << "\" stroke=\"" << stroke << "\"/>\n";
}

template <typename Value>
void Polyline(std::ostream& out, std::span<const CurvePoint> points, double lastStep, double top,
              const char* colour, Value value)
{
    out << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"1.5\" points=\"";
    for (const CurvePoint& point : points) {
        const double x = kLeft + (kRight - kLeft) * double(point.step) / lastStep;
        out << Number(x) << "," << Number(Y(value(point), top)) << " ";
    }
    out << "\"/>\n";
}

}  // namespace

double NiceCeiling(double value)
{
    if (!(value > 0.0)) {
        return 1.0;
    }
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= value * (1.0 - 1e-12)) {
            return factor * power;
        }
    }
    return 10.0 * power;
}

void WriteLearningCurve(std::ostream& out, std::span<const CurvePoint> points, int patterns,
                        std::string_view title)
{
    const double lastStep = points.empty() ? 1.0 : double(std::max<std::int64_t>(points.back().step, 1));
    double largestMse = 0.0;
    for (const CurvePoint& point : points) {
        largestMse = std::max(largestMse, point.mse);
    }
    const double mseTop = NiceCeiling(largestMse);

    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight
        << "\" viewBox=\"0 0 " << kWidth << " " << kHeight << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    Text(out, kWidth / 2, 20, "middle", std::string(title), " font-size=\"15\"");

    // Axes with their ticks: steps below, patterns left, error right.
    Line(out, kLeft, kBottom, kRight, kBottom, "black");
    Line(out, kLeft, kTop, kLeft, kBottom, "black");
    Line(out, kRight, kTop, kRight, kBottom, "black");
    const double stepTick = NiceCeiling(lastStep / 5.0);
    for (double step = 0.0; step <= lastStep * (1.0 + 1e-12); step += stepTick) {
        const double x = kLeft + (kRight - kLeft) * step / lastStep;
        Line(out, x, kBottom, x, kBottom + 5, "black");
        Text(out, x, kBottom + 18, "middle", Label(step));
    }
    for (int quarter = 0; quarter <= 4; ++quarter) {
        const double value = double(patterns) * quarter / 4.0;
        const double y = Y(value, double(patterns));
        Line(out, kLeft - 5, y, kLeft, y, "black");
        Line(out, kLeft, y, kRight, y, "#dddddd");
        Text(out, kLeft - 8, y + 4, "end", Label(value));
    }
    for (int fifth = 0; fifth <= 5; ++fifth) {
        const double value = mseTop * fifth / 5.0;
        const double y = Y(value, mseTop);
        Line(out, kRight, y, kRight + 5, y, "black");
        Text(out, kRight + 8, y + 4, "start", Label(value), std::string(" fill=\"") + kMseColour + "\"");
    }
    Text(out, (kLeft + kRight) / 2, kHeight - 20, "middle", "training steps");
    Text(out, 20, (kTop + kBottom) / 2, "middle", "patterns (of " + std::to_string(patterns) + ")",
         " transform=\"rotate(-90 20 " + Number((kTop + kBottom) / 2) + ")\"");
    Text(out, kWidth - 15, (kTop + kBottom) / 2, "middle", "mean squared error",
         (std::string(" fill=\"") + kMseColour + "\" transform=\"rotate(90 " + Number(kWidth - 15) + " " +
          Number((kTop + kBottom) / 2) + ")\""));

    Polyline(out, points, lastStep, double(patterns), kShownColour,
             [](const CurvePoint& p) { return double(p.shown); });
    Polyline(out, points, lastStep, double(patterns), kLargestColour,
             [](const CurvePoint& p) { return double(p.largest); });
    Polyline(out, points, lastStep, mseTop, kMseColour, [](const CurvePoint& p) { return p.mse; });

    // Legend.
    const struct {
        const char* colour;
        const char* text;
    } legend[] = {{kShownColour, "shown correctly"}, {kLargestColour, "largest output correct"},
                  {kMseColour, "mean squared error (right axis)"}};
    double x = kLeft + 10;
    for (const auto& entry : legend) {
        Line(out, x, kTop - 12, x + 20, kTop - 12, entry.colour);
        Text(out, x + 25, kTop - 8, "start", entry.text);
        x += 200;
    }
    out << "</svg>\n";
}

}  // namespace brelvik::counting
