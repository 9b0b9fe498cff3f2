/*
 * Keeps TNetworkView's own copy of a network's activations, thresholds and weights, and answers
 * questions about it: which unit or connection lies under a point, what hovering and the selection
 * show, and how clicks and arrow keys move the selection. SetNetwork and SetStep both pass through
 * CopyNetwork, which clears any step. SetStep then sets step_, and while it is set the texts come
 * from the step's lesson numbers through OnStep. Spacing, Radius and UnitCentre are worked out on
 * each call from the widget's size and font, so hit tests follow resizes.
 */
#include "network_view.h"

#include <algorithm>
#include <cmath>

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>

#include "hover.h"

namespace brelvik::app {
namespace {

}  // namespace

QString TNetworkView::LayerName(Layer layer)
{
    switch (layer) {
    case Layer::Input:
        return QStringLiteral("Input");
    case Layer::Hidden:
        return QStringLiteral("Hidden");
    case Layer::Output:
        break;
    }
    // Output, and any value outside the enum, ends here, so a name is always returned.
    return QStringLiteral("Output");
}

namespace {

// A unit's name as the window numbers it: inputs as their boxes (from 1),
// hidden units from 1, outputs by the count they stand for (from 0).
QString UnitName(TNetworkView::Layer layer, int index)
{
    // Hidden index 2 reads "Hidden 3"; Output index 2 reads "Output 2".
    return TNetworkView::LayerName(layer) + u' ' +
           QString::number(layer == TNetworkView::Layer::Output ? index : index + 1);
}

double DistanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double length = QPointF::dotProduct(ab, ab);
    // t is p's projection onto ab as a share of its length, clamped so that points past an end
    // measure to that end; a zero-length segment measures to a. For a=(0,0), b=(10,0), p=(15,3):
    // t=1.5 becomes 1, the nearest point is (10,0) and the distance is about 5.83.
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
    // Its units are chosen with the keyboard too.
    setFocusPolicy(Qt::StrongFocus);
}

void TNetworkView::SetStep(const TAnyBrelvik& before, const TAnyBrelvik& after)
{
    // Comes first because CopyNetwork clears step_ and resets the accessible name; both are set
    // again below.
    SetNetwork(after);
    // Both of the window's one variant.
    std::visit(
        [&]<typename Intermediate>(const TBrelvikOf<Intermediate>& from) {
            // std::get throws std::bad_variant_access if after holds a different variant than
            // before.
            step_.emplace(std::in_place_type<TStepNumbersOf<Intermediate>>, from,
                          std::get<TBrelvikOf<Intermediate>>(after));
        },
        before);
    setAccessibleName(QStringLiteral("One training step on the network"));
}

void TNetworkView::SetNetwork(const TAnyBrelvik& network)
{
    std::visit([this](const auto& net) { CopyNetwork(net); }, network);
}

template <typename Intermediate>
void TNetworkView::CopyNetwork(const TBrelvikOf<Intermediate>& net)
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
    // A selection survives when its index still exists in the new network's layer. Otherwise it is
    // dropped without telling onSelection_, unlike Select.
    if (selected_ && selected_->index >= int(Activations(selected_->layer).size())) {
        selected_.reset();
    }
    QStringList answers;
    for (std::size_t k = 0; k < outputs_.size(); ++k) {
        answers << QStringLiteral("%1: %2").arg(k).arg(outputs_[k], 0, 'f', 3);
    }
    // With outputs 0.1234 and 0.87 this reads "Outputs for the pattern on the input boxes, 0:
    // 0.123, 1: 0.870.".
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

double TNetworkView::LegendHeight() const
{
    return fontMetrics().height() * 1.6;
}

double TNetworkView::Spacing(Layer layer) const
{
    const std::size_t units = std::max<std::size_t>(Activations(layer).size(), 1);
    // The height left after 1.5 lines on top and the legend is shared equally, with a layer of at
    // least 1 unit. Height 420 and a 20 px font leave 420 - 30 - 32 = 358, so 4 units get 89.5 px
    // each.
    return (height() - fontMetrics().height() * 1.5 - LegendHeight()) / double(units);
}

double TNetworkView::Radius() const
{
    // The most populous layer sets one radius for every unit. With 358 px, 10 units give spacing
    // 35.8, and 0.36 of that is 12.9. That is under 4.5% of a 300 px width (13.5) and inside [3,
    // 18], so the radius is 12.9. The upper bound is never under 14, so it always exceeds the
    // lower bound of 3.
    const std::size_t most = std::max({inputs_.size(), hidden_.size(), outputs_.size(), std::size_t{1}});
    const double spacing = (height() - fontMetrics().height() * 1.5 - LegendHeight()) / double(most);
    // Grows with the font, up to a bit under a line.
    return std::clamp(std::min(spacing * 0.36, width() * 0.045), 3.0, std::max(14.0, fontMetrics().height() * 0.9));
}

QPointF TNetworkView::UnitCentre(Layer layer, int index) const
{
    const double top = fontMetrics().height() * 1.5;
    // Each unit sits in the middle of its share of the column: with 358 px for 4 units, input 0 is
    // at (48, 74.75) in a 300 px wide view.
    return {width() * kColumns[int(layer)], top + Spacing(layer) * (index + 0.5)};
}

double TNetworkView::WeightWidth(double weight)
{
    // A hairline at |w| = 0.5 (an untrained network), 3.3 px at 10, 8 px from about 25 on.
    return std::min(8.0, 0.3 + 0.3 * std::fabs(weight));
}

double TNetworkView::ChangeWidth(double change)
{
    // A hairline at 0.001, 0.6 px at 0.01, 3.3 px at 0.1, 8 px from about 0.25 on.
    return std::min(8.0, 0.3 + 30.0 * std::fabs(change));
}

std::optional<TNetworkView::Unit> TNetworkView::UnitAt(QPointF position) const
{
    // The nearest unit of the column whose share of the column holds the
    // point (or whose circle, where units are far apart): units packed
    // closer than a click's precision are each reachable.
    const double radius = Radius();
    for (const Layer layer : {Layer::Input, Layer::Hidden, Layer::Output}) {
        const int units = int(Activations(layer).size());
        const double spacing = Spacing(layer);
        // A column is tried only within max(radius, 8) px of its centre, so small units stay
        // clickable. An empty layer is skipped before the clamp below, whose upper bound would be
        // -1.
        if (units == 0 || std::fabs(position.x() - width() * kColumns[int(layer)]) > std::max(radius, 8.0)) {
            continue;
        }
        // The nearest index is found by rounding: with spacing 89.5 and the first centre at 74.75,
        // y = 170 gives 1.06 + 0.5, whose floor is 1.
        const int n =
            std::clamp(int(std::floor((position.y() - UnitCentre(layer, 0).y()) / spacing + 0.5)), 0, units - 1);
        const QPointF offset = position - UnitCentre(layer, n);
        // With spacing 35.8 and radius 12.9, the check 17.9 <= 14.9 fails, so a click must land
        // inside the circle.
        const bool packed = spacing / 2.0 <= radius + 2.0;
        if (packed ? std::fabs(offset.y()) <= spacing / 2.0 : std::hypot(offset.x(), offset.y()) <= radius) {
            return Unit{layer, n};
        }
    }
    return std::nullopt;
}

QString TNetworkView::UnitText(Unit unit, Digits digits) const
{
    // The index must lie within the layer, because it indexes the vectors unchecked.
    const auto n = std::size_t(unit.index);
    QString text = UnitName(unit.layer, unit.index) + QStringLiteral(": ");
    if (step_) {
        switch (unit.layer) {
        case Layer::Input:
            return text + OnStep([&](const auto& lesson) { return lesson.Input(unit.index, digits); });
        case Layer::Hidden:
            return text + OnStep([&](const auto& lesson) { return lesson.Hidden(unit.index, digits); });
        case Layer::Output:
            break;
        }
        return text + OnStep([&](const auto& lesson) { return lesson.Output(unit.index, digits); });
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
    // Hidden and output units get their lines from the lesson. An input's lines are built here,
    // one per hidden unit.
    switch (selected_->layer) {
    case Layer::Input:
        break;
    case Layer::Hidden:
        return OnStep([&](const auto& lesson) { return lesson.HiddenConnections(selected_->index, digits); });
    case Layer::Output:
        return OnStep([&](const auto& lesson) { return lesson.OutputConnections(selected_->index, digits); });
    }
    // Units are numbered from 1 as the window names them: selected input index 1 with 3 hidden
    // units gives "Input 2 → Hidden 1" through "Input 2 → Hidden 3".
    QStringList lines;
    for (int j = 0; j < int(hidden_.size()); ++j) {
        lines << QStringLiteral("Input %1 \u2192 Hidden %2: ").arg(selected_->index + 1).arg(j + 1) +
                     OnStep([&](const auto& lesson) { return lesson.InputHidden(selected_->index, j, digits); });
    }
    return lines;
}

void TNetworkView::SetStage(Stage stage)
{
    // Only stores the stage and repaints; callers rewrite the panel beside it, as MoveStage does
    // with ShowPanel.
    stage_ = stage;
    update();
}

bool TNetworkView::Touches(const Connection& connection, Unit unit) const
{
    // The receiving layer follows from the sender's: Connection{Input, 2, 0} touches Input index 2
    // and Hidden index 0.
    const Layer to = connection.from == Layer::Input ? Layer::Hidden : Layer::Output;
    return (unit.layer == connection.from && unit.index == connection.sender) ||
           (unit.layer == to && unit.index == connection.receiver);
}

QString TNetworkView::TextAt(QPointF position) const
{
    // A unit wins over a connection, since connections end at unit centres.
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
        // Reach is at least 4 px and more for wide lines: weight 10 draws 3.3 px and reaches 4 px,
        // weight 30 draws 8 px and reaches 6 px.
        const double reach = std::max(4.0, WeightWidth(connection.weight) / 2.0 + 2.0);
        // Only a strictly nearer connection replaces the current one, so on a tie the first
        // visited is kept, and input-to-hidden connections are visited first.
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
           (best.from == Layer::Input ? OnStep([&](const auto& lesson) {
               return lesson.InputHidden(best.sender, best.receiver, Digits::Exact);
           })
                                      : OnStep([&](const auto& lesson) {
                                            return lesson.HiddenOutput(best.sender, best.receiver, Digits::Exact);
                                        }));
}

void TNetworkView::mouseMoveEvent(QMouseEvent* event)
{
    const std::optional<Unit> unit = UnitAt(event->position());
    if (unit != hovered_) {
        hovered_ = unit;
        // A change of hovered unit repaints only while a step is shown with more hidden units than
        // kAllDeltaLabels; otherwise the new unit is just stored.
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
    // A click on the selected unit, or on empty space, clears the selection; a click on any other
    // unit selects it.
    Select(unit == selected_ ? std::nullopt : unit);
}

void TNetworkView::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() != Qt::NoModifier || !MoveSelection(event->key())) {
        QWidget::keyPressEvent(event);
    }
}

bool TNetworkView::MoveSelection(int key)
{
    if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Left && key != Qt::Key_Right) {
        return false;
    }
    // The first press selects Input 0 and uses up the key, even when Select ignores it for a
    // network without inputs.
    if (!selected_) {
        Select(Unit{Layer::Input, 0});
        return true;
    }
    Unit unit = *selected_;
    const int units = int(Activations(unit.layer).size());
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        unit.index = std::clamp(unit.index + (key == Qt::Key_Down ? 1 : -1), 0, units - 1);
    } else {
        // Left from the inputs and Right from the outputs keep the layer, and the index below then
        // maps to itself.
        const int layer = std::clamp(int(unit.layer) + (key == Qt::Key_Right ? 1 : -1), 0, 2);
        // The unit at the same height in the layer beside.
        const int beside = int(Activations(Layer(layer)).size());
        // The index follows relative height: moving from hidden 5 of 10 to 4 outputs gives
        // floor(5.5 * 4 / 10) = 2.
        unit.index = std::clamp(int(std::floor((unit.index + 0.5) * beside / double(units))), 0, beside - 1);
        unit.layer = Layer(layer);
    }
    Select(unit);
    return true;
}

void TNetworkView::Select(std::optional<Unit> unit)
{
    if (unit && (unit->index < 0 || unit->index >= int(Activations(unit->layer).size()))) {
        return;
    }
    selected_ = unit;
    update();
    // onSelection_ is told on every accepted call, including when the same unit is selected again.
    if (onSelection_) {
        onSelection_();
    }
}

bool TNetworkView::event(QEvent* event)
{
    // With the diagram focused the arrow keys move its selection, not the
    // view's stages (Page Up and Page Down still move them).
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int pressed = key->key();
        // Accepting the override stops the window's shortcuts on unmodified arrow keys from taking
        // them, so the keys reach keyPressEvent.
        if (key->modifiers() == Qt::NoModifier &&
            (pressed == Qt::Key_Up || pressed == Qt::Key_Down || pressed == Qt::Key_Left || pressed == Qt::Key_Right)) {
            event->accept();
            return true;
        }
    }
    // Hover text gets the event first; anything it does not handle goes on to QWidget.
    return ShowHoverText(*this, *event, [this](QPoint at) { return TextAt(at); }) || QWidget::event(event);
}

}  // namespace brelvik::app
