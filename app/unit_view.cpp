/*
 * Draws, for each hidden unit, bars of its mean activation over the input patterns of each count
 * of ticked inputs. The means come either from propagating every input pattern through a copy of
 * the network (SetNetwork) or from a score's hiddenByCount rows (SetScore). Both paths store the
 * means in means_ and call ShowMeans, which rewrites the accessible description and schedules a
 * repaint. Columns and Cell split the widget into one grid that painting and hover lookup share,
 * so a hovered point finds the cell drawn there.
 */
#include "unit_view.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <QtGui/QPainter>

#include "hover.h"
#include "step_numbers.h"

namespace brelvik::app {
namespace {

const QColor kBar(0x1f, 0x77, 0xb4);

}  // namespace

TUnitView::TUnitView(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Mean activation of each hidden unit by count"));
}

QString TUnitView::Caption()
{
    return QStringLiteral(
        "What each hidden unit responds to: its mean activation over the patterns of each "
        "count 0 .. 10 (a bar per count, 0 to 1). Untrained, the units answer every count "
        "alike; as the network learns they specialise, some rising with the count, others "
        "falling.");
}

std::vector<TUnitView::ByCount> TUnitView::MeanActivations(const TAnyBrelvik& net)
{
    return std::visit([](const auto& either) { return MeanActivationsOf(either); }, net);
}

template <typename Intermediate>
std::vector<TUnitView::ByCount> TUnitView::MeanActivationsOf(const TBrelvikOf<Intermediate>& net)
{
    // Setting inputs and propagating change the network's state, so the work is done on a copy and
    // the caller's network stays as it was.
    TBrelvikOf<Intermediate> copy = net;
    const std::size_t hidden = std::size_t(copy.NumHidden());
    std::vector<ByCount> sums(hidden, ByCount{});
    ByCount patterns{};
    std::array<double, counting::kInputs> inputs{};
    for (unsigned pattern = 0; pattern < (1u << counting::kInputs); ++pattern) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            // Bit i of the pattern sets input i: pattern 5 (binary 101) ticks inputs 0 and 2 and
            // is counted under count 2.
            inputs[i] = (pattern >> i) & 1u ? 1.0 : 0.0;
        }
        const auto count = std::size_t(std::popcount(pattern));
        copy.SetInputs(inputs);
        copy.Propagate();
        for (std::size_t j = 0; j < hidden; ++j) {
            sums[j][count] += copy.Hidden()[j];
        }
        patterns[count] += 1.0;
    }
    for (ByCount& unit : sums) {
        for (std::size_t count = 0; count < unit.size(); ++count) {
            // Each sum is divided by the number of patterns of its count, which gives the mean.
            unit[count] /= patterns[count];
        }
    }
    return sums;
}

void TUnitView::SetNetwork(const TAnyBrelvik& net)
{
    means_ = MeanActivations(net);
    ShowMeans();
}

void TUnitView::SetScore(const counting::Score& score)
{
    // Rows added by the resize start at zero; copy_n takes the shorter of the two row lengths.
    means_.resize(score.hiddenByCount.size());
    for (std::size_t j = 0; j < means_.size(); ++j) {
        std::copy_n(score.hiddenByCount[j].begin(), std::min(means_[j].size(), score.hiddenByCount[j].size()),
                    means_[j].begin());
    }
    ShowMeans();
}

void TUnitView::ShowMeans()
{
    QStringList units;
    for (std::size_t j = 0; j < means_.size(); ++j) {
        units << QStringLiteral("hidden %1 from %2 at count 0 to %3 at count 10")
                     .arg(j + 1)
                     .arg(means_[j].front(), 0, 'f', 2)
                     .arg(means_[j].back(), 0, 'f', 2);
    }
    setAccessibleDescription(QStringLiteral("Mean activation by count: ") + units.join(QStringLiteral("; ")) + u'.');
    update();
}

int TUnitView::Columns() const
{
    // Cells about twice as wide as high, filling the view.
    const int units = std::max<int>(1, int(means_.size()));
    const double aspect = double(width()) / std::max(1, height());
    // For example, 20 units in 420 by 110 pixels give an aspect of 3.82; the square root of 38.2
    // rounds up to 7 columns, which makes 3 rows of cells 60 by 37 pixels. The clamp keeps between
    // 1 and units columns.
    return std::clamp(int(std::ceil(std::sqrt(units * aspect / 2.0))), 1, units);
}

QRectF TUnitView::Cell(int index) const
{
    const int columns = Columns();
    // Rows come from rounding-up division. An empty means_ still counts as one unit, so neither
    // columns nor rows is ever 0.
    const int rows = (std::max<int>(1, int(means_.size())) + columns - 1) / columns;
    const double w = double(width()) / columns;
    const double h = double(height()) / rows;
    return {w * (index % columns), h * (index / columns), w, h};
}

bool TUnitView::event(QEvent* event)
{
    // When ShowHoverText returns false, the event goes on to QWidget::event. The lambda returns an
    // empty text for a point outside every cell.
    return ShowHoverText(*this, *event,
                         [this](QPoint at) {
                             for (int j = 0; j < int(means_.size()); ++j) {
                                 if (Cell(j).contains(at)) {
                                     QStringList counts;
                                     for (std::size_t c = 0; c < means_[std::size_t(j)].size(); ++c) {
                                         counts << QStringLiteral("%1: %2").arg(c).arg(
                                             WrittenActivation(means_[std::size_t(j)][c], Digits::Rounded));
                                     }
                                     return QStringLiteral("Hidden %1, mean activation by count: ").arg(j + 1) +
                                            counts.join(QStringLiteral(", "));
                                 }
                             }
                             return QString();
                         }) ||
           QWidget::event(event);
}

void TUnitView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const QColor text = palette().text().color();
    const int line = fontMetrics().height();
    for (int j = 0; j < int(means_.size()); ++j) {
        const QRectF cell = Cell(j).adjusted(2, 2, -2, -2);
        // A cell gets its H-number title only when it is taller than two text lines; otherwise the
        // whole cell is the plot.
        const bool named = cell.height() > line * 2.0;
        const QRectF plot = named ? cell.adjusted(0, line, 0, 0) : cell;
        painter.setPen(palette().mid().color());
        painter.drawRect(plot);
        if (named) {
            painter.setPen(text);
            painter.drawText(QRectF(cell.left(), cell.top(), cell.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("H%1").arg(j + 1));
        }
        const ByCount& unit = means_[std::size_t(j)];
        // Each count gets an equal slice of the plot. Each bar is drawn a pixel narrower than its
        // slice, but at least one pixel wide, and rises from the bottom to a height clamped to 0
        // .. 1 of the plot.
        const double bar = plot.width() / double(unit.size());
        for (std::size_t c = 0; c < unit.size(); ++c) {
            const double h = plot.height() * std::clamp(unit[c], 0.0, 1.0);
            painter.fillRect(
                QRectF(plot.left() + bar * double(c) + 0.5, plot.bottom() - h, std::max(1.0, bar - 1.0), h), kBar);
        }
    }
}

}  // namespace brelvik::app
