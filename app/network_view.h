#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QStringList>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

class QPainter;

#include "any_network.h"
#include "brelvik/brelvik.h"
#include "step_numbers.h"

namespace brelvik::app {

// A network drawn with QPainter: input, hidden and output units in three
// columns, each shaded by its activation (white 0, black 1), and every
// connection coloured by its weight's sign (blue positive, red negative) with
// a width by its size on a fixed scale (a legend under it). Its functions of
// drawing are in network_view_paint.cpp. Hovering over a unit shows its activation and
// threshold, over a connection its weight, each exactly (the shortest decimal
// that reads back as the same double). Shows a copy taken by SetNetwork.
//
// After SetStep it shows one training step instead: the step's activations,
// each unit's error term beside it, and on hover how the step formed a
// unit's values or changed a connection's weight. A click on a unit selects
// it: its connections stand out, a thick ring marks it and Selected tells
// its numbers; the arrow keys move the selection.
class TNetworkView : public QWidget {
public:
    enum class Layer { Input, Hidden, Output };
    // The stages of a guided step: the whole step at once, then its four
    // phases in the order the network takes them.
    enum class Stage { Whole, Forward, OutputErrors, HiddenErrors, Changes };
    static constexpr int kStages = 5;

    // A unit of the diagram: its layer and its index from 0.
    struct Unit {
        Layer layer;
        int index;
        bool operator==(const Unit&) const = default;
    };

    explicit TNetworkView(QWidget* parent = nullptr);

    // "Input", "Hidden", "Output".
    static QString LayerName(Layer layer);
    // Line widths in pixels, on fixed scales, so that a network's weights
    // show their growth as it learns: a connection by its weight, and in the
    // stage of the changes by its change. The legend under the diagram gives
    // the scale.
    static double WeightWidth(double weight);
    static double ChangeWidth(double change);

    // Copies the activations, thresholds and weights of `net` and repaints.
    void SetNetwork(const TAnyBrelvik& net);
    // Shows the step that took `before` to `after`, both of one variant.
    void SetStep(const TAnyBrelvik& before, const TAnyBrelvik& after);
    // The step shown, if any, in the variant that took it.
    const std::optional<TAnyStepNumbers>& step() const { return step_; }
    // Told when a click selects a unit or clears the selection.
    void OnSelection(std::function<void()> told) { onSelection_ = std::move(told); }
    // Selects `unit` (none clears the selection; one the network lacks is
    // ignored) as a click on it does, and tells OnSelection.
    void Select(std::optional<Unit> unit);
    const std::optional<Unit>& selected() const { return selected_; }
    // The selected unit's name and what the step did there, or empty.
    QString Selected(Digits digits) const;
    // The selected unit's connections, before -> after and change, one a line.
    QStringList SelectedConnections(Digits digits) const;
    // The selected unit, as the lesson names units (its layer and its index from 0), if any.
    std::optional<lesson::Unit> selection() const
    {
        return selected_ ? std::optional(lesson::Unit{lesson::Layer(int(selected_->layer)), selected_->index})
                         : std::nullopt;
    }
    // Which stage of the step the diagram highlights (kept from step to step).
    void SetStage(Stage stage);
    Stage stage() const { return stage_; }

    // The centre of unit `index` (from 0) of `layer`, in the view's coordinates.
    QPointF UnitCentre(Layer layer, int index) const;
    // What hovering at `position` shows; empty where there is no unit or connection.
    QString TextAt(QPointF position) const;

    // Where the step's labels are drawn, each beside its unit and clear of every unit.
    std::vector<QRectF> StepLabelBoxes() const;
    // The step's labels as drawn: the unit, the text (an activation y, or the
    // textbook's delta, whose sign is the class's error term's turned) and the box.
    struct ShownLabel {
        Unit unit;
        QString text;
        QRectF box;
    };
    std::vector<ShownLabel> StepLabels() const;
    // The legend's note of whose error terms the labels give, longest first:
    // the first that fits is drawn after the line widths.
    static QStringList DeltaNotes();
    // The radius every unit is drawn with, and how far from its centre a click reaches it.
    double UnitRadius() const { return Radius(); }

    QSize sizeHint() const override { return {300, 420}; }
    QSize minimumSizeHint() const override { return {220, 300}; }

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Up and Down move the selection within a layer, Left and Right to the
    // layer beside; the first press selects the first input.
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Connection {
        Layer from;
        int sender;
        int receiver;
        double weight;
    };

    // The columns' centres as shares of the view's width.
    static constexpr double kColumns[] = {0.16, 0.5, 0.84};
    // Up to this many hidden units every one is labelled with its error term.
    static constexpr std::size_t kAllDeltaLabels = 16;

    // A step's label of a unit: its text, font and box.
    struct StepLabel {
        QString text;
        QFont font;
        QRectF box;
    };

    template <typename Intermediate>
    void CopyNetwork(const TBrelvikOf<Intermediate>& net);
    // `read` of the step shown, whichever variant took it.
    template <typename Read>
    auto OnStep(Read read) const
    {
        return std::visit(read, *step_);
    }
    const std::vector<double>& Activations(Layer layer) const;
    // The units' spacing in `layer`'s column, and the height the legend takes at the bottom.
    double Spacing(Layer layer) const;
    double LegendHeight() const;
    // The arrow keys' move of the selection; false for other keys.
    bool MoveSelection(int key);
    std::optional<StepLabel> LabelOf(Stage stage, Unit unit) const;
    void DrawLegend(QPainter& painter, Stage stage) const;
    std::optional<Unit> UnitAt(QPointF position) const;
    QString UnitText(Unit unit, Digits digits) const;
    bool Touches(const Connection& connection, Unit unit) const;
    double Radius() const;
    // The width of the ring that marks the selected unit, for units of `radius`.
    static double RingWidth(double radius) { return std::max(4.0, radius / 3.0); }
    double Width(double weight) const;
    template <typename Visit>
    void ForEachConnection(Visit visit) const;
    // How far the step shown moved the connection's weight.
    double Change(const Connection& connection) const;
    // The phases of a paint after the layers' names: the connections, then
    // the units, each with its label of the step's stage (DrawStepLabel).
    void DrawConnections(QPainter& painter, Stage stage) const;
    void DrawUnits(QPainter& painter, Stage stage) const;
    void DrawStepLabel(QPainter& painter, Stage stage, Unit unit) const;

    std::vector<double> inputs_;
    std::vector<double> hidden_;
    std::vector<double> outputs_;
    std::vector<double> hiddenThresholds_;
    std::vector<double> outputThresholds_;
    std::vector<double> inputHidden_;   // input i to hidden j at i * hidden + j
    std::vector<double> hiddenOutput_;  // hidden j to output k at j * outputs + k
    std::optional<TAnyStepNumbers> step_;
    std::optional<Unit> selected_;
    std::optional<Unit> hovered_;
    Stage stage_ = Stage::Whole;
    std::function<void()> onSelection_;
};

// Visits every connection, input to hidden first, each as a Connection.
template <typename Visit>
inline void TNetworkView::ForEachConnection(Visit visit) const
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

}  // namespace brelvik::app
