// The network view's drawing: the layers' names, the connections (widths on
// fixed scales, faded where a selection or a stage puts them aside), the
// units with the selection's thick ring, each unit's label of the step's
// stage (kept in the gap beside its unit, clear of every unit), and the
// legend of the line widths along the bottom.

#include <algorithm>
#include <cmath>
#include <span>

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include "network_view.h"

namespace brelvik::app {
namespace {

const QColor kPositive(0x1f, 0x77, 0xb4);
const QColor kNegative(0xd6, 0x27, 0x28);
const QColor kStaged(0xff, 0x7f, 0x0e);
// Connections of a network with more than this many are drawn lighter, so
// that a large hidden layer does not become a solid block.
constexpr double kFullConnections = 300.0;
// The smallest font a label shrinks to, to stay in its gap, in points.
constexpr double kSmallestLabelPoints = 6.0;
// The legend's samples of each scale.
constexpr double kWeightSamples[] = {1.0, 5.0, 10.0, 20.0};
constexpr double kChangeSamples[] = {0.01, 0.05, 0.1, 0.2};

}  // namespace

void TNetworkView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    painter.setPen(palette().text().color());
    const int line = fontMetrics().height();
    for (const Layer layer : {Layer::Input, Layer::Hidden, Layer::Output}) {
        const double centre = width() * kColumns[int(layer)];
        painter.drawText(QRectF(centre - 50, 0, 100, line), Qt::AlignHCenter, LayerName(layer));
    }
    const Stage stage = step_ ? stage_ : Stage::Whole;
    DrawConnections(painter, stage);
    DrawUnits(painter, stage);
    DrawLegend(painter, stage);
}

double TNetworkView::Change(const Connection& connection) const
{
    const std::size_t at = std::size_t(connection.sender) *
                               std::size_t(connection.from == Layer::Input ? hidden_.size() : outputs_.size()) +
                           std::size_t(connection.receiver);
    return OnStep([&](const auto& lesson) {
        const auto& before = lesson.before();
        const auto& after = lesson.after();
        return connection.from == Layer::Input ? after.InputHiddenWeights()[at] - before.InputHiddenWeights()[at]
                                               : after.HiddenOutputWeights()[at] - before.HiddenOutputWeights()[at];
    });
}

void TNetworkView::DrawConnections(QPainter& painter, Stage stage) const
{
    // Connections without antialiasing, which would double the cost of a
    // refresh; the units with it.
    // A selected unit's connections stand out; the others fade.
    // A stage of a step: the error terms at the outputs fade every
    // connection, the hidden error terms all but the hidden-to-output ones
    // they are summed over; the changes draw each connection by its change
    // (blue up, red down, wider for a larger one).
    const double connections = double(hidden_.size() * (inputs_.size() + outputs_.size()));
    const int opaque = int(std::clamp(255.0 * kFullConnections / std::max(connections, 1.0), 70.0, 255.0));
    ForEachConnection([&](const Connection& connection) {
        const Layer to = connection.from == Layer::Input ? Layer::Hidden : Layer::Output;
        double value = connection.weight;
        double width = WeightWidth(connection.weight);
        if (stage == Stage::Changes) {
            value = Change(connection);
            width = ChangeWidth(value);
        }
        QColor colour = value < 0.0 ? kNegative : kPositive;
        const bool touched = selected_ && Touches(connection, *selected_);
        const bool faded = (selected_ && !touched) || stage == Stage::OutputErrors ||
                           (stage == Stage::HiddenErrors && connection.from == Layer::Input);
        double alpha = faded ? 40.0 : (touched ? 255.0 : opaque);
        // Below a pixel a line is drawn a pixel wide, as light as it is thin.
        if (width < 1.0) {
            alpha *= width;
            width = 1.0;
        }
        colour.setAlpha(int(std::lround(alpha)));
        painter.setPen(QPen(colour, width));
        painter.drawLine(UnitCentre(connection.from, connection.sender), UnitCentre(to, connection.receiver));
    });
}

void TNetworkView::DrawUnits(QPainter& painter, Stage stage) const
{
    const double radius = Radius();
    const int line = fontMetrics().height();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().text().color(), 1));
    for (const Layer layer : {Layer::Input, Layer::Hidden, Layer::Output}) {
        const std::vector<double>& activations = Activations(layer);
        for (int n = 0; n < int(activations.size()); ++n) {
            const int shade = int(std::lround(255.0 * (1.0 - std::clamp(activations[std::size_t(n)], 0.0, 1.0))));
            painter.setBrush(QColor(shade, shade, shade));
            const QPointF centre = UnitCentre(layer, n);
            // The units whose values the stage forms stand out in orange.
            const bool formed = (stage == Stage::Forward && layer != Layer::Input) ||
                                (stage == Stage::OutputErrors && layer == Layer::Output) ||
                                (stage == Stage::HiddenErrors && layer == Layer::Hidden);
            painter.setPen(QPen(formed ? kStaged : palette().text().color(), formed ? 3 : 1));
            painter.drawEllipse(centre, radius, radius);
            if (selected_ == Unit{layer, n}) {
                // A thick ring in the highlight colour, edged in the text colour: seen from the back of a room.
                const double ring = RingWidth(radius);
                painter.setBrush(Qt::NoBrush);
                painter.setPen(QPen(palette().text().color(), ring + 2.0));
                painter.drawEllipse(centre, radius + ring / 2.0 + 1.0, radius + ring / 2.0 + 1.0);
                painter.setPen(QPen(palette().highlight().color(), ring));
                painter.drawEllipse(centre, radius + ring / 2.0 + 1.0, radius + ring / 2.0 + 1.0);
            }
            painter.setPen(QPen(palette().text().color(), 1));
            DrawStepLabel(painter, stage, Unit{layer, n});
            // Inputs are numbered as their boxes on the left, outputs by their count on the right.
            if (layer == Layer::Input) {
                painter.drawText(QRectF(centre.x() - radius - 34, centre.y() - line / 2.0, 30, line),
                                 Qt::AlignRight | Qt::AlignVCenter, QString::number(n + 1));
            } else if (layer == Layer::Output) {
                painter.drawText(QRectF(centre.x() + radius + 4, centre.y() - line / 2.0, 30, line),
                                 Qt::AlignLeft | Qt::AlignVCenter, QString::number(n));
            }
        }
    }
}

std::optional<TNetworkView::StepLabel> TNetworkView::LabelOf(Stage stage, Unit unit) const
{
    // A step's error terms beside the hidden and output units; in a large
    // hidden layer only the selected unit's and the one under the pointer,
    // which would otherwise pile up. The stages label the activations
    // (forward pass), or the error terms of the layer they form, or none
    // (the changes).
    const Layer layer = unit.layer;
    const bool labelled =
        layer == Layer::Output || hidden_.size() <= kAllDeltaLabels || selected_ == unit || hovered_ == unit;
    const bool staged = stage == Stage::Whole || stage == Stage::Forward ||
                        (stage == Stage::OutputErrors && layer == Layer::Output) ||
                        (stage == Stage::HiddenErrors && layer == Layer::Hidden);
    if (!step_ || layer == Layer::Input || !labelled || !staged) {
        return std::nullopt;
    }
    const std::size_t n = std::size_t(unit.index);
    // The textbook's delta = (t - o) * o * (1 - o), and its hidden units' from
    // the weights before the step, as the panel gives first; the class's error
    // term is of the other sign (the panel and the hover give both).
    const double delta = OnStep([&](const auto& lesson) {
        return layer == Layer::Hidden ? lesson.TextbookHiddenDelta(unit.index) : lesson.TextbookOutputDelta(unit.index);
    });
    const QString number = stage == Stage::Forward ? WrittenActivation(Activations(layer)[n], Digits::Rounded)
                                                   : Written(delta, Digits::Rounded);
    StepLabel label{(stage == Stage::Forward ? QStringLiteral("y ") : QStringLiteral("\u03b4 ")) + number, font(), {}};
    // Left of the unit, the side of the connections that its error term
    // changed, in the gap to the column before it: where the text is wider,
    // without its letter, then in a smaller font, and at last cut short
    // (the panel and the hover give it whole).
    const double radius = Radius();
    const QPointF centre = UnitCentre(layer, unit.index);
    // Clear of the ring a selected unit wears too (its outer edge at radius + ring + 2), so that
    // selecting a unit neither covers its ring nor moves its label.
    const double right = centre.x() - radius - RingWidth(radius) - 5.0;
    const double left = width() * kColumns[int(layer) - 1] + radius + 3.0;
    const double room = std::max(0.0, right - left);
    const auto wide = [&] { return QFontMetricsF(label.font).horizontalAdvance(label.text) + 2.0; };
    if (wide() > room) {
        label.text = number;
    }
    const double points = label.font.pointSizeF() > 0.0 ? label.font.pointSizeF() : 9.0;
    for (double size = points; wide() > room && size > kSmallestLabelPoints;) {
        size = std::max(kSmallestLabelPoints, size - 0.5);
        label.font.setPointSizeF(size);
    }
    const QFontMetricsF metrics(label.font);
    if (wide() > room) {
        label.text = metrics.elidedText(label.text, Qt::ElideRight, room - 2.0);
    }
    const double textWidth = std::min(wide(), room);
    label.box = QRectF(right - textWidth, centre.y() - metrics.height() / 2.0, textWidth, metrics.height());
    return label;
}

std::vector<TNetworkView::ShownLabel> TNetworkView::StepLabels() const
{
    std::vector<ShownLabel> labels;
    const Stage stage = step_ ? stage_ : Stage::Whole;
    for (const Layer layer : {Layer::Hidden, Layer::Output}) {
        for (int n = 0; n < int(Activations(layer).size()); ++n) {
            if (const std::optional<StepLabel> label = LabelOf(stage, Unit{layer, n})) {
                labels.push_back({Unit{layer, n}, label->text, label->box});
            }
        }
    }
    return labels;
}

std::vector<QRectF> TNetworkView::StepLabelBoxes() const
{
    std::vector<QRectF> boxes;
    for (const ShownLabel& label : StepLabels()) {
        boxes.push_back(label.box);
    }
    return boxes;
}

void TNetworkView::DrawStepLabel(QPainter& painter, Stage stage, Unit unit) const
{
    const std::optional<StepLabel> label = LabelOf(stage, unit);
    if (!label) {
        return;
    }
    QColor behind = palette().base().color();
    behind.setAlpha(200);
    painter.fillRect(label->box, behind);
    painter.save();
    painter.setFont(label->font);
    painter.drawText(label->box, Qt::AlignCenter, label->text);
    painter.restore();
}

void TNetworkView::DrawLegend(QPainter& painter, Stage stage) const
{
    // Along the bottom: a sample line of each width on the scale in use, with its value.
    const bool changes = stage == Stage::Changes;
    const QFontMetricsF metrics(font());
    const double y = height() - LegendHeight() / 2.0;
    double x = 4.0;
    // The samples' own width, and the title in full where it fits beside them.
    double samples = 0.0;
    for (const double value :
         changes ? std::span<const double>(kChangeSamples) : std::span<const double>(kWeightSamples)) {
        samples += 18.0 + 3.0 + metrics.horizontalAdvance(QString::number(value)) + 8.0;
    }
    QString title = changes ? QStringLiteral("Line width: |change|") : QStringLiteral("Line width: |weight|");
    if (x + metrics.horizontalAdvance(title) + 8.0 + samples > width()) {
        title = changes ? QStringLiteral("|Δw|") : QStringLiteral("|w|");
    }
    painter.setPen(palette().text().color());
    painter.drawText(QPointF(x, y + metrics.ascent() / 2.5), title);
    x += metrics.horizontalAdvance(title) + 8.0;
    const auto sample = [&](double value, double width) {
        const double length = 18.0;
        painter.setPen(QPen(palette().text().color(), width, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(x, y), QPointF(x + length, y));
        x += length + 3.0;
        const QString text = QString::number(value);
        painter.setPen(palette().text().color());
        painter.drawText(QPointF(x, y + metrics.ascent() / 2.5), text);
        x += metrics.horizontalAdvance(text) + 8.0;
    };
    if (changes) {
        for (const double value : kChangeSamples) {
            sample(value, ChangeWidth(value));
        }
    } else {
        for (const double value : kWeightSamples) {
            sample(value, WeightWidth(value));
        }
    }
    // Where the units carry error terms: whose they are, in the longest wording that fits.
    if (step_ && (stage == Stage::Whole || stage == Stage::OutputErrors || stage == Stage::HiddenErrors)) {
        for (const QString& note : DeltaNotes()) {
            if (x + metrics.horizontalAdvance(note) <= width() - 2.0) {
                painter.drawText(QPointF(x, y + metrics.ascent() / 2.5), note);
                break;
            }
        }
    }
}

QStringList TNetworkView::DeltaNotes()
{
    return {QStringLiteral("\u03b4: the textbook's (the class's error term has the other sign)"),
            QStringLiteral("\u03b4: the textbook's"), QStringLiteral("\u03b4: textbook")};
}

}  // namespace brelvik::app
