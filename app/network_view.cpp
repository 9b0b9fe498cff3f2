#include "network_view.h"

#include <algorithm>
#include <cmath>

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include "hover.h"

namespace brelvik::app {
namespace {

// The columns' centres as shares of the view's width.
constexpr double kColumns[] = {0.16, 0.5, 0.84};
const QColor kPositive(0x1f, 0x77, 0xb4);
const QColor kNegative(0xd6, 0x27, 0x28);
// Up to this many hidden units every one is labelled with its error term.
constexpr std::size_t kAllDeltaLabels = 16;
const QColor kStaged(0xff, 0x7f, 0x0e);

QString LayerName(TNetworkView::Layer layer)
{
    switch (layer) {
    case TNetworkView::Layer::Input:
        return QStringLiteral("Input");
    case TNetworkView::Layer::Hidden:
        return QStringLiteral("Hidden");
    case TNetworkView::Layer::Output:
        break;
    }
    return QStringLiteral("Output");
}

// A unit's name as the window numbers it: inputs as their boxes (from 1),
// hidden units from 1, outputs by the count they stand for (from 0).
QString UnitName(TNetworkView::Layer layer, int index)
{
    return LayerName(layer) + u' ' + QString::number(layer == TNetworkView::Layer::Output ? index : index + 1);
}

double DistanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double length = QPointF::dotProduct(ab, ab);
    const double t = length > 0.0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length, 0.0, 1.0) : 0.0;
    const QPointF nearest = a + t * ab;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

}  // namespace

TNetworkView::TNetworkView(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Network for the pattern on the input boxes"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Pointer moves without a button down, for the error term of the unit under it.
    setMouseTracking(true);
}

void TNetworkView::SetStep(const TBrelvik& before, const TBrelvik& after)
{
    SetNetwork(after);
    step_.emplace(before, after);
    setAccessibleName(QStringLiteral("One training step on the network"));
}

void TNetworkView::SetNetwork(const TBrelvik& net)
{
    step_.reset();
    setAccessibleName(QStringLiteral("Network for the pattern on the input boxes"));
    inputs_.assign(net.Inputs().begin(), net.Inputs().end());
    hidden_.assign(net.Hidden().begin(), net.Hidden().end());
    outputs_.assign(net.Outputs().begin(), net.Outputs().end());
    hiddenThresholds_.assign(net.HiddenThresholds().begin(), net.HiddenThresholds().end());
    outputThresholds_.assign(net.OutputThresholds().begin(), net.OutputThresholds().end());
    inputHidden_.assign(net.InputHiddenWeights().begin(), net.InputHiddenWeights().end());
    hiddenOutput_.assign(net.HiddenOutputWeights().begin(), net.HiddenOutputWeights().end());
    if (selected_ && selected_->index >= int(Activations(selected_->layer).size())) {
        selected_.reset();
    }
    largestWeight_ = 0.0;
    for (const double weight : inputHidden_) {
        largestWeight_ = std::max(largestWeight_, std::fabs(weight));
    }
    for (const double weight : hiddenOutput_) {
        largestWeight_ = std::max(largestWeight_, std::fabs(weight));
    }
    QStringList answers;
    for (std::size_t k = 0; k < outputs_.size(); ++k) {
        answers << QStringLiteral("%1: %2").arg(k).arg(outputs_[k], 0, 'f', 3);
    }
    setAccessibleDescription(QStringLiteral("Outputs for the pattern on the input boxes, ") +
                             answers.join(QStringLiteral(", ")) + u'.');
    update();
}

const std::vector<double>& TNetworkView::Activations(Layer layer) const
{
    switch (layer) {
    case Layer::Input:
        return inputs_;
    case Layer::Hidden:
        return hidden_;
    case Layer::Output:
        break;
    }
    return outputs_;
}

double TNetworkView::Radius() const
{
    std::size_t most = std::max({inputs_.size(), hidden_.size(), outputs_.size(), std::size_t{1}});
    const double spacing = (height() - fontMetrics().height() * 2.0) / double(most);
    // Grows with the font, up to a bit under a line.
    return std::clamp(std::min(spacing * 0.36, width() * 0.045), 3.0, std::max(14.0, fontMetrics().height() * 0.9));
}

QPointF TNetworkView::UnitCentre(Layer layer, int index) const
{
    const std::size_t units = std::max<std::size_t>(Activations(layer).size(), 1);
    const double top = fontMetrics().height() * 1.5;
    const double spacing = (height() - top - fontMetrics().height() * 0.5) / double(units);
    return {width() * kColumns[int(layer)], top + spacing * (index + 0.5)};
}

double TNetworkView::Width(double weight) const
{
    return 0.4 + 3.6 * (largestWeight_ > 0.0 ? std::fabs(weight) / largestWeight_ : 0.0);
}

template <typename Visit>
void TNetworkView::ForEachConnection(Visit visit) const
{
    const int hidden = int(hidden_.size());
    const int outputs = int(outputs_.size());
    for (int i = 0; i < int(inputs_.size()); ++i) {
        for (int j = 0; j < hidden; ++j) {
            visit(Connection{Layer::Input, i, j, inputHidden_[std::size_t(i * hidden + j)]});
        }
    }
    for (int j = 0; j < hidden; ++j) {
        for (int k = 0; k < outputs; ++k) {
            visit(Connection{Layer::Hidden, j, k, hiddenOutput_[std::size_t(j * outputs + k)]});
        }
    }
}

std::optional<TNetworkView::Unit> TNetworkView::UnitAt(QPointF position) const
{
    const double radius = Radius();
    for (const Layer layer : {Layer::Input, Layer::Hidden, Layer::Output}) {
        for (int n = 0; n < int(Activations(layer).size()); ++n) {
            const QPointF offset = position - UnitCentre(layer, n);
            if (std::hypot(offset.x(), offset.y()) <= radius) {
                return Unit{layer, n};
            }
        }
    }
    return std::nullopt;
}

QString TNetworkView::UnitText(Unit unit, Digits digits) const
{
    const auto n = std::size_t(unit.index);
    QString text = UnitName(unit.layer, unit.index) + QStringLiteral(": ");
    if (step_) {
        switch (unit.layer) {
        case Layer::Input:
            return text + step_->Input(unit.index, digits);
        case Layer::Hidden:
            return text + step_->Hidden(unit.index, digits);
        case Layer::Output:
            break;
        }
        return text + step_->Output(unit.index, digits);
    }
    text += QStringLiteral("activation ") + WrittenActivation(Activations(unit.layer)[n], digits);
    if (unit.layer == Layer::Hidden) {
        text += QStringLiteral(", threshold ") + Written(hiddenThresholds_[n], digits);
    } else if (unit.layer == Layer::Output) {
        text += QStringLiteral(", threshold ") + Written(outputThresholds_[n], digits);
    }
    return text;
}

QString TNetworkView::Selected(Digits digits) const
{
    return selected_ ? UnitText(*selected_, digits) : QString();
}

QStringList TNetworkView::SelectedConnections(Digits digits) const
{
    if (!step_ || !selected_) {
        return {};
    }
    switch (selected_->layer) {
    case Layer::Input:
        break;
    case Layer::Hidden:
        return step_->HiddenConnections(selected_->index, digits);
    case Layer::Output:
        return step_->OutputConnections(selected_->index, digits);
    }
    QStringList lines;
    for (int j = 0; j < int(hidden_.size()); ++j) {
        lines << QStringLiteral("Input %1 \u2192 Hidden %2: ").arg(selected_->index + 1).arg(j + 1) +
                     step_->InputHidden(selected_->index, j, digits);
    }
    return lines;
}

void TNetworkView::SetStage(Stage stage)
{
    stage_ = stage;
    update();
}

bool TNetworkView::Touches(const Connection& connection, Unit unit) const
{
    const Layer to = connection.from == Layer::Input ? Layer::Hidden : Layer::Output;
    return (unit.layer == connection.from && unit.index == connection.sender) ||
           (unit.layer == to && unit.index == connection.receiver);
}

QString TNetworkView::TextAt(QPointF position) const
{
    if (const std::optional<Unit> unit = UnitAt(position)) {
        return UnitText(*unit, Digits::Exact);
    }
    // The nearest connection within reach of the pointer.
    double nearest = 0.0;
    const Connection* found = nullptr;
    Connection best{};
    ForEachConnection([&](const Connection& connection) {
        const Layer to = connection.from == Layer::Input ? Layer::Hidden : Layer::Output;
        const double distance = DistanceToSegment(position, UnitCentre(connection.from, connection.sender),
                                                  UnitCentre(to, connection.receiver));
        const double reach = std::max(4.0, Width(connection.weight) / 2.0 + 2.0);
        if (distance <= reach && (found == nullptr || distance < nearest)) {
            nearest = distance;
            best = connection;
            found = &best;
        }
    });
    if (found == nullptr) {
        return {};
    }
    const Layer to = best.from == Layer::Input ? Layer::Hidden : Layer::Output;
    const QString name = UnitName(best.from, best.sender) + QStringLiteral(" \u2192 ") + UnitName(to, best.receiver);
    if (!step_) {
        return name + QStringLiteral(": weight ") + Written(best.weight, Digits::Exact);
    }
    return name + QStringLiteral(": ") +
           (best.from == Layer::Input ? step_->InputHidden(best.sender, best.receiver, Digits::Exact)
                                      : step_->HiddenOutput(best.sender, best.receiver, Digits::Exact));
}

void TNetworkView::mouseMoveEvent(QMouseEvent* event)
{
    const std::optional<Unit> unit = UnitAt(event->position());
    if (unit != hovered_) {
        hovered_ = unit;
        if (step_ && hidden_.size() > kAllDeltaLabels) {
            update();
        }
    }
    QWidget::mouseMoveEvent(event);
}

void TNetworkView::leaveEvent(QEvent* event)
{
    hovered_.reset();
    QWidget::leaveEvent(event);
}

void TNetworkView::mousePressEvent(QMouseEvent* event)
{
    const std::optional<Unit> unit = UnitAt(event->position());
    selected_ = unit == selected_ ? std::nullopt : unit;
    update();
    if (onSelection_) {
        onSelection_();
    }
}

bool TNetworkView::event(QEvent* event)
{
    return ShowHoverText(*this, *event, [this](QPoint at) { return TextAt(at); }) || QWidget::event(event);
}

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
}

double TNetworkView::Change(const Connection& connection) const
{
    const TBrelvik& before = step_->before();
    const TBrelvik& after = step_->after();
    const std::size_t at = std::size_t(connection.sender) *
                               std::size_t(connection.from == Layer::Input ? hidden_.size() : outputs_.size()) +
                           std::size_t(connection.receiver);
    return connection.from == Layer::Input ? after.InputHiddenWeights()[at] - before.InputHiddenWeights()[at]
                                           : after.HiddenOutputWeights()[at] - before.HiddenOutputWeights()[at];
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
    double largestChange = 0.0;
    if (stage == Stage::Changes) {
        ForEachConnection([&](const Connection& connection) {
            largestChange = std::max(largestChange, std::fabs(Change(connection)));
        });
    }
    ForEachConnection([&](const Connection& connection) {
        const Layer to = connection.from == Layer::Input ? Layer::Hidden : Layer::Output;
        double value = connection.weight;
        double width = Width(connection.weight);
        if (stage == Stage::Changes) {
            value = Change(connection);
            width = 0.4 + 3.6 * (largestChange > 0.0 ? std::fabs(value) / largestChange : 0.0);
        }
        QColor colour = value < 0.0 ? kNegative : kPositive;
        const bool faded = (selected_ && !Touches(connection, *selected_)) || stage == Stage::OutputErrors ||
                           (stage == Stage::HiddenErrors && connection.from == Layer::Input);
        if (faded) {
            colour.setAlpha(40);
        }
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
            const bool selected = selected_ == Unit{layer, n};
            // The units whose values the stage forms stand out in orange.
            const bool formed = (stage == Stage::Forward && layer != Layer::Input) ||
                                (stage == Stage::OutputErrors && layer == Layer::Output) ||
                                (stage == Stage::HiddenErrors && layer == Layer::Hidden);
            painter.setPen(QPen(formed ? kStaged : palette().text().color(), selected || formed ? 3 : 1));
            painter.drawEllipse(centre, radius, radius);
            painter.setPen(QPen(palette().text().color(), 1));
            DrawStepLabel(painter, stage, Unit{layer, n}, centre, radius);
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

void TNetworkView::DrawStepLabel(QPainter& painter, Stage stage, Unit unit, QPointF centre, double radius) const
{
    // A step's error terms beside the hidden and output units; in a
    // large hidden layer only the selected unit's and the one under
    // the pointer, which would otherwise pile up.
    // The stages label the activations (forward pass), or the error
    // terms of the layer they form, or none (the changes).
    const Layer layer = unit.layer;
    const bool labelled =
        layer == Layer::Output || hidden_.size() <= kAllDeltaLabels || selected_ == unit || hovered_ == unit;
    const bool staged = stage == Stage::Whole || stage == Stage::Forward ||
                        (stage == Stage::OutputErrors && layer == Layer::Output) ||
                        (stage == Stage::HiddenErrors && layer == Layer::Hidden);
    if (!step_ || layer == Layer::Input || !labelled || !staged) {
        return;
    }
    const std::size_t n = std::size_t(unit.index);
    const double delta = layer == Layer::Hidden ? step_->after().HiddenDeltas()[n] : step_->after().OutputDeltas()[n];
    const QString text = stage == Stage::Forward
                             ? QStringLiteral("y ") + WrittenActivation(Activations(layer)[n], Digits::Rounded)
                             : QStringLiteral("\u03b4 ") + Written(delta, Digits::Rounded);
    const int line = fontMetrics().height();
    const double width = fontMetrics().horizontalAdvance(text) + 2;
    // Left of the unit, the side of the connections that its error term changed.
    const double left = centre.x() - radius - 2 - width;
    const QRectF box(left, centre.y() - line / 2.0, width, line);
    QColor behind = palette().base().color();
    behind.setAlpha(200);
    painter.fillRect(box, behind);
    painter.drawText(box, Qt::AlignCenter, text);
}

}  // namespace brelvik::app
