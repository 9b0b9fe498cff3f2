#include "curve_view.h"

#include <algorithm>
#include <cmath>

#include <QtGui/QPainter>

namespace brelvik::app {
namespace {

// Room for the axes' labels around the plot, in pixels.
constexpr int kLeftMargin = 48;
constexpr int kRightMargin = 56;
constexpr int kTopMargin = 24;
constexpr int kBottomMargin = 34;

QString Figure(double value)
{
    return QString::number(value, 'g', 10);
}

}  // namespace

TCurveView::TCurveView(int patterns, QWidget* parent) : QWidget(parent), patterns_(patterns)
{
    setAccessibleName(QStringLiteral("Learning curve"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    Describe();
}

void TCurveView::AddPoint(const counting::CurvePoint& point)
{
    if (!points_.empty() && points_.back().step == point.step) {
        points_.back() = point;
    } else {
        points_.push_back(point);
    }
    largestMse_ = std::max(largestMse_, point.mse);
    Describe();
    update();
}

void TCurveView::Clear()
{
    points_.clear();
    largestMse_ = 0.0;
    Describe();
    update();
}

void TCurveView::Describe()
{
    if (points_.empty()) {
        setAccessibleDescription(QStringLiteral("No points yet."));
        return;
    }
    const counting::CurvePoint& last = points_.back();
    setAccessibleDescription(QStringLiteral("%1 points. At step %2: shown correctly %3 of %4, largest output "
                                            "correct %5 of %4, mean squared error %6.")
                                 .arg(points_.size())
                                 .arg(last.step)
                                 .arg(last.shown)
                                 .arg(patterns_)
                                 .arg(last.largest)
                                 .arg(QString::number(last.mse, 'f', 10)));
}

void TCurveView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const QRectF plot = QRectF(rect()).adjusted(kLeftMargin, kTopMargin, -kRightMargin, -kBottomMargin);
    if (plot.width() < 10 || plot.height() < 10) {
        return;
    }
    const QColor text = palette().text().color();
    const QColor shownColour(QLatin1StringView(counting::kShownColour));
    const QColor largestColour(QLatin1StringView(counting::kLargestColour));
    const QColor mseColour(QLatin1StringView(counting::kMseColour));
    const double lastStep = points_.empty() ? 1.0 : double(std::max<std::int64_t>(points_.back().step, 1));
    const double mseTop = counting::NiceCeiling(largestMse_);
    const auto x = [&](double step) { return plot.left() + plot.width() * step / lastStep; };
    const auto y = [&](double value, double top) { return plot.bottom() - plot.height() * value / top; };

    // Grid and axes: patterns on the left in quarters, the error on the right in fifths, steps below.
    const QFontMetrics metrics(font());
    painter.setPen(palette().mid().color());
    for (int quarter = 1; quarter <= 4; ++quarter) {
        painter.drawLine(QPointF(plot.left(), y(quarter, 4)), QPointF(plot.right(), y(quarter, 4)));
    }
    painter.setPen(text);
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.drawLine(plot.bottomRight(), plot.topRight());
    const int textHeight = metrics.height();
    for (int quarter = 0; quarter <= 4; ++quarter) {
        const QRectF label(0, y(quarter, 4) - textHeight / 2.0, kLeftMargin - 6, textHeight);
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, QString::number(patterns_ * quarter / 4));
    }
    const double stepTick = counting::NiceCeiling(lastStep / 5.0);
    for (double step = 0.0; step <= lastStep * (1.0 + 1e-12); step += stepTick) {
        painter.drawLine(QPointF(x(step), plot.bottom()), QPointF(x(step), plot.bottom() + 4));
        painter.drawText(QRectF(x(step) - 40, plot.bottom() + 4, 80, textHeight), Qt::AlignHCenter,
                         Figure(step));
    }
    painter.drawText(QRectF(plot.left(), height() - textHeight - 2, plot.width(), textHeight), Qt::AlignHCenter,
                     QStringLiteral("training steps"));
    painter.setPen(mseColour);
    for (int fifth = 0; fifth <= 5; ++fifth) {
        const QRectF label(plot.right() + 6, y(fifth, 5) - textHeight / 2.0, kRightMargin - 6, textHeight);
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, Figure(mseTop * fifth / 5.0));
    }

    // Legend above the plot.
    double legendX = plot.left();
    for (const auto& [colour, name] : {std::pair{shownColour, QStringLiteral("shown correctly")},
                                       std::pair{largestColour, QStringLiteral("largest correct")},
                                       std::pair{mseColour, QStringLiteral("mse (right)")}}) {
        const double middle = kTopMargin / 2.0;
        painter.setPen(QPen(colour, 2));
        painter.drawLine(QPointF(legendX, middle), QPointF(legendX + 16, middle));
        painter.setPen(text);
        painter.drawText(QPointF(legendX + 20, middle + metrics.ascent() / 2.0 - 1), name);
        legendX += 28 + metrics.horizontalAdvance(name);
    }

    // The curves, one point per pixel column at most: the last point that
    // falls into each column.
    if (points_.empty()) {
        return;
    }
    QPolygonF shown;
    QPolygonF largest;
    QPolygonF mse;
    for (std::size_t n = 0; n < points_.size(); ++n) {
        const counting::CurvePoint& point = points_[n];
        const double px = x(double(point.step));
        if (n + 1 < points_.size() && std::llround(x(double(points_[n + 1].step))) == std::llround(px)) {
            continue;
        }
        shown << QPointF(px, y(point.shown, patterns_));
        largest << QPointF(px, y(point.largest, patterns_));
        mse << QPointF(px, y(point.mse, mseTop));
    }
    // One-pixel pens: Qt strokes a wider polyline of a few hundred points
    // some forty times slower.
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& [line, colour] : {std::pair{&mse, mseColour}, std::pair{&largest, largestColour},
                                      std::pair{&shown, shownColour}}) {
        painter.setPen(QPen(colour, 1.0));
        painter.drawPolyline(*line);
    }
    if (points_.size() == 1) {
        const counting::CurvePoint& point = points_.front();
        for (const auto& [value, colour] : {std::pair{y(point.shown, patterns_), shownColour},
                                           std::pair{y(point.largest, patterns_), largestColour},
                                           std::pair{y(point.mse, mseTop), mseColour}}) {
            painter.setBrush(colour);
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QPointF(x(double(point.step)), value), 2.5, 2.5);
        }
    }
}

}  // namespace brelvik::app
