#include "curve_view.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include "brelvik/plotting/svg_plot.h"
#include "hover.h"

namespace brelvik::app {
namespace {

// Room for the axes' labels around the plot, in pixels.
constexpr int kLeftMargin = 48;
constexpr int kRightMargin = 56;
constexpr int kTopMargin = 24;
constexpr int kBottomMargin = 34;
// The step axis reaches this far at least, so that its ticks are whole steps.
constexpr double kSmallestStepSpan = 10.0;
// How far from a point, in pixels, the pointer still hovers over it.
constexpr double kHoverReach = 6.0;

QString Figure(double value)
{
    return QString::number(value, 'g', 10);
}

}  // namespace

TCurveView::TCurveView(int patterns, QWidget* parent)
    : QWidget(parent),
      patterns_(patterns),
      replay_(*this, [this](std::int64_t after, std::int64_t to, ReplayedPoints replayed) {
          Replayed(after, to, std::move(replayed));
      })
{
    setAccessibleName(QStringLiteral("Learning curve"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    Describe();
}

QString TCurveView::Caption()
{
    return QStringLiteral(
        "Of all 1,024 patterns: shown correctly, the window ticks the count's output box (above "
        "0.9) and clears every other (below 0.1); largest correct, the count's output is the "
        "largest. Hover for a point's figures.");
}

void TCurveView::AddPoint(const counting::CurvePoint& point)
{
    if (!points_.empty() && points_.back().step == point.step) {
        points_.back() = point;
    } else {
        points_.push_back(point);
    }
    Describe();
    update();
}

void TCurveView::CatchUp(std::int64_t step, const TAnyBrelvik& window, const counting::RunSettings& settings)
{
    // Points at steps after `after` are missing; a replay going on is
    // replaced by one that also covers what it was to cover.
    std::int64_t after = points_.empty() ? -1 : points_.back().step;
    if (replay_.busy()) {
        after = std::min(after, replay_.after());
    }
    if (step - after <= 1) {
        return;
    }
    replay_.Start(after, step, window, settings);
    gaps_.emplace_back(after, step);
    note_ =
        QStringLiteral("Replaying steps %1 to %2 for the curve\u2026").arg(std::max<std::int64_t>(after, 0)).arg(step);
    Describe();
    update();
}

void TCurveView::Replayed(std::int64_t after, std::int64_t to, ReplayedPoints replayed)
{
    const auto from = std::max<std::int64_t>(after, 0);
    switch (replayed.end) {
    case ReplayEnd::Done:
        note_.clear();
        break;
    case ReplayEnd::Different:
        note_ =
            QStringLiteral("Steps %1 to %2 are not drawn: this network's run cannot be replayed.").arg(from).arg(to);
        break;
    case ReplayEnd::TooLong:
        note_ = QStringLiteral("Steps %1 to %2 are not drawn: replaying them took over %3 s.")
                    .arg(from)
                    .arg(to)
                    .arg(TCurveReplay::kTimeLimit.count());
        break;
    case ReplayEnd::Stopped:
        return;
    }
    // The steps it covered are no longer missing, except where it gave up.
    std::erase_if(gaps_, [&](const auto& gap) { return gap.first >= after && gap.second <= to; });
    if (replayed.end != ReplayEnd::Done) {
        gaps_.emplace_back(replayed.points.empty() ? after : replayed.points.back().step, to);
    }
    // Into their places among the points; a point the curve already has stays.
    std::vector<counting::CurvePoint> merged;
    merged.reserve(points_.size() + replayed.points.size());
    const auto earlier = [](const counting::CurvePoint& a, const counting::CurvePoint& b) { return a.step < b.step; };
    std::ranges::set_union(points_, replayed.points, std::back_inserter(merged), earlier);
    points_ = std::move(merged);
    Describe();
    update();
}

bool TCurveView::Joins(std::int64_t from, std::int64_t to) const
{
    return std::ranges::none_of(gaps_, [&](const auto& gap) { return from <= gap.first && to > gap.first; });
}

void TCurveView::Clear()
{
    replay_.Stop();
    points_.clear();
    gaps_.clear();
    note_.clear();
    Describe();
    update();
}

QString TCurveView::PointText(const counting::CurvePoint& point) const
{
    return QStringLiteral(
               "At step %1: shown correctly %2 of %3, largest output correct %4 of %3, mean squared "
               "error %5.")
        .arg(point.step)
        .arg(point.shown)
        .arg(patterns_)
        .arg(point.largest)
        .arg(QString::number(point.mse, 'f', 10));
}

void TCurveView::Describe()
{
    QString description = points_.empty()
                              ? QStringLiteral("No points yet.")
                              : QStringLiteral("%1 points. ").arg(points_.size()) + PointText(points_.back());
    if (!note_.isEmpty()) {
        description += u' ' + note_;
    }
    setAccessibleDescription(description);
}

int TCurveView::Scaled(int pixels) const
{
    // Margins hold labels, so they grow with the font.
    return int(std::lround(
        pixels * std::max(1.0, double(fontMetrics().height()) / QFontMetrics(QApplication::font(this)).height())));
}

QRectF TCurveView::Plot() const
{
    return QRectF(rect()).adjusted(Scaled(kLeftMargin), Scaled(kTopMargin), -Scaled(kRightMargin),
                                   -Scaled(kBottomMargin));
}

std::pair<int, int> TCurveView::ErrorDecades() const
{
    return counting::ErrorDecades(points_);
}

double TCurveView::StepSpan() const
{
    return std::max(kSmallestStepSpan, points_.empty() ? 0.0 : double(points_.back().step));
}

bool TCurveView::event(QEvent* event)
{
    return ShowHoverText(
               *this, *event,
               [this](QPoint at) {
                   const QRectF plot = Plot();
                   if (points_.empty() || at.x() < plot.left() - kHoverReach || at.x() > plot.right() + kHoverReach ||
                       at.y() < plot.top() || at.y() > plot.bottom()) {
                       return QString();
                   }
                   // The point whose step lies nearest the pointer's.
                   const double step = (at.x() - plot.left()) / plot.width() * StepSpan();
                   auto next = std::ranges::lower_bound(points_, step, {},
                                                        [](const auto& point) { return double(point.step); });
                   if (next == points_.end() ||
                       (next != points_.begin() && step - double(std::prev(next)->step) < double(next->step) - step)) {
                       --next;
                   }
                   const double pixels = std::abs(double(next->step) - step) / StepSpan() * plot.width();
                   return pixels <= kHoverReach ? PointText(*next) : QString();
               }) ||
           QWidget::event(event);
}

// What every phase of a paint draws with: the plot's rectangle and its
// scales (steps across, patterns and the error's decades up) and the colours.
struct TCurveView::Canvas {
    QRectF plot;
    double lastStep;
    int lowDecade;
    int highDecade;
    QColor text;
    QColor shownColour;
    QColor largestColour;
    QColor mseColour;

    double X(double step) const { return plot.left() + plot.width() * step / lastStep; }
    double Y(double value, double top) const { return plot.bottom() - plot.height() * value / top; }
    // The error on a logarithmic axis, so that it stays readable as it falls by powers of ten.
    double YError(double mse) const
    {
        const double decade = mse > 0.0 ? std::max(std::log10(mse), double(lowDecade)) : double(lowDecade);
        return Y(decade - lowDecade, highDecade - lowDecade);
    }
};

void TCurveView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const QRectF plot = Plot();
    if (plot.width() < 10 || plot.height() < 10) {
        return;
    }
    const auto [lowDecade, highDecade] = ErrorDecades();
    const Canvas canvas{plot,
                        StepSpan(),
                        lowDecade,
                        highDecade,
                        palette().text().color(),
                        QColor(QLatin1StringView(counting::kShownColour)),
                        QColor(QLatin1StringView(counting::kLargestColour)),
                        QColor(QLatin1StringView(counting::kMseColour))};
    DrawAxes(painter, canvas);
    DrawLegend(painter, canvas);
    if (!note_.isEmpty()) {
        painter.setPen(canvas.text);
        painter.drawText(plot.adjusted(6, 4, -6, -4), Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, note_);
    }
    DrawCurves(painter, canvas);
}

void TCurveView::DrawAxes(QPainter& painter, const Canvas& canvas) const
{
    // Grid and axes: patterns on the left in quarters, the error on the right in powers of ten, steps below.
    const QRectF& plot = canvas.plot;
    const QFontMetrics metrics(font());
    painter.setPen(palette().mid().color());
    for (int quarter = 1; quarter <= 4; ++quarter) {
        painter.drawLine(QPointF(plot.left(), canvas.Y(quarter, 4)), QPointF(plot.right(), canvas.Y(quarter, 4)));
    }
    painter.setPen(canvas.text);
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.drawLine(plot.bottomRight(), plot.topRight());
    const int textHeight = metrics.height();
    for (int quarter = 0; quarter <= 4; ++quarter) {
        const QRectF label(0, canvas.Y(quarter, 4) - textHeight / 2.0, Scaled(kLeftMargin) - 6, textHeight);
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, QString::number(patterns_ * quarter / 4));
    }
    // As many step labels as fit side by side with a gap, at most five intervals.
    const double lastStep = canvas.lastStep;
    const double labelWidth = metrics.horizontalAdvance(Figure(lastStep)) + metrics.horizontalAdvance(u'0') * 3;
    const double intervals = std::clamp(std::floor(plot.width() / labelWidth), 1.0, 5.0);
    const double stepTick = plotting::NiceCeiling(lastStep / intervals);
    for (double step = 0.0; step <= lastStep * (1.0 + 1e-12); step += stepTick) {
        painter.drawLine(QPointF(canvas.X(step), plot.bottom()), QPointF(canvas.X(step), plot.bottom() + 4));
        painter.drawText(QRectF(canvas.X(step) - 40, plot.bottom() + 4, 80, textHeight), Qt::AlignHCenter,
                         Figure(step));
    }
    painter.drawText(QRectF(plot.left(), height() - textHeight - 2, plot.width(), textHeight), Qt::AlignHCenter,
                     QStringLiteral("training steps"));
    painter.setPen(canvas.mseColour);
    for (int decade = canvas.lowDecade; decade <= canvas.highDecade; ++decade) {
        const double at = canvas.YError(std::pow(10.0, decade));
        painter.drawLine(QPointF(plot.right(), at), QPointF(plot.right() + 4, at));
        const QRectF label(plot.right() + 6, at - textHeight / 2.0, Scaled(kRightMargin) - 6, textHeight);
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, Figure(std::pow(10.0, decade)));
    }
}

void TCurveView::DrawLegend(QPainter& painter, const Canvas& canvas) const
{
    // Above the plot: on one line from the plot's left edge, or from further
    // left; where the width is too little for one line, on two from the left;
    // in a smaller font where even that is too little, so that the legend is
    // never cut.
    const std::pair<QColor, QString> entries[] = {{canvas.shownColour, QStringLiteral("shown correctly")},
                                                  {canvas.largestColour, QStringLiteral("largest correct")},
                                                  {canvas.mseColour, QStringLiteral("mse (right, log)")}};
    const double room = width() - 4.0;
    const double band = Scaled(kTopMargin);
    QFont legendFont = font();
    const auto entryWidth = [&](const QFontMetrics& metrics, const QString& name) {
        return 20.0 + metrics.horizontalAdvance(name);
    };
    // The entries' rows, each a run of entries, for the font: one row if they fit.
    const auto rowsFor = [&](const QFontMetrics& metrics) {
        double line = 0.0;
        for (const auto& entry : entries) {
            line += entryWidth(metrics, entry.second) + 8.0;
        }
        return line - 8.0 <= room ? 1 : 2;
    };
    const auto widest = [&](const QFontMetrics& metrics, int rows) {
        if (rows == 1) {
            double line = -8.0;
            for (const auto& entry : entries) {
                line += entryWidth(metrics, entry.second) + 8.0;
            }
            return line;
        }
        return std::max(entryWidth(metrics, entries[0].second) + 8.0 + entryWidth(metrics, entries[1].second),
                        entryWidth(metrics, entries[2].second));
    };
    int rows = rowsFor(QFontMetrics(legendFont));
    if (const QFontMetrics metrics(legendFont);
        legendFont.pointSizeF() > 0 && (widest(metrics, rows) > room || rows * metrics.height() > band)) {
        const double shrink = std::min(room / widest(metrics, rows), band / (rows * metrics.height()));
        legendFont.setPointSizeF(std::max(6.0, legendFont.pointSizeF() * shrink));
    }
    painter.setFont(legendFont);
    const QFontMetrics metrics(legendFont);
    const double lineHeight = std::min(double(metrics.height()), band / rows);
    double x = rows == 1 ? std::max(2.0, std::min(canvas.plot.left(), room - widest(metrics, 1))) : 2.0;
    int row = 0;
    for (std::size_t n = 0; n < std::size(entries); ++n) {
        if (rows == 2 && n == 2) {
            row = 1;
            x = 2.0;
        }
        const double middle = band / 2.0 + (row - (rows - 1) / 2.0) * lineHeight;
        painter.setPen(QPen(entries[n].first, 2));
        painter.drawLine(QPointF(x, middle), QPointF(x + 16, middle));
        painter.setPen(canvas.text);
        painter.drawText(QPointF(x + 20, middle + metrics.ascent() / 2.0 - 1), entries[n].second);
        x += entryWidth(metrics, entries[n].second) + 8.0;
    }
    painter.setFont(font());
}

void TCurveView::DrawCurves(QPainter& painter, const Canvas& canvas) const
{
    // One point per pixel column at most: the last point that falls into each column.
    if (points_.empty()) {
        return;
    }
    // A line joins two points only where no step between them is missing
    // (being replayed, or not drawn): no straight line across a gap.
    const auto across = [&](std::int64_t from, std::int64_t to) { return !Joins(from, to); };
    std::vector<QPolygonF> lines(1);
    for (std::size_t n = 0; n < points_.size(); ++n) {
        const counting::CurvePoint& point = points_[n];
        const double px = canvas.X(double(point.step));
        const bool broken = n + 1 < points_.size() && across(point.step, points_[n + 1].step);
        if (!broken && n + 1 < points_.size() &&
            std::llround(canvas.X(double(points_[n + 1].step))) == std::llround(px)) {
            continue;
        }
        lines.back() << QPointF(px, canvas.Y(point.shown, patterns_)) << QPointF(px, canvas.Y(point.largest, patterns_))
                     << QPointF(px, canvas.YError(point.mse));
        if (broken) {
            lines.emplace_back();
        }
    }
    // One-pixel pens: Qt strokes a wider polyline of a few hundred points
    // some forty times slower.
    painter.setRenderHint(QPainter::Antialiasing);
    for (const QPolygonF& triples : lines) {
        for (const auto& [offset, colour] :
             {std::pair{2, canvas.mseColour}, std::pair{1, canvas.largestColour}, std::pair{0, canvas.shownColour}}) {
            QPolygonF line;
            for (qsizetype n = offset; n < triples.size(); n += 3) {
                line << triples[n];
            }
            if (line.size() == 1) {
                // A lone point: a dot.
                painter.setBrush(colour);
                painter.setPen(Qt::NoPen);
                painter.drawEllipse(line.front(), 2.5, 2.5);
                painter.setBrush(Qt::NoBrush);
            } else {
                painter.setPen(QPen(colour, 1.0));
                painter.drawPolyline(line);
            }
        }
    }
}

}  // namespace brelvik::app
