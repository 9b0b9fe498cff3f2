#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QtCore/QPointF>
#include <QtWidgets/QWidget>

class QPainter;

#include "brelvik/brelvik.h"
#include "step_numbers.h"

namespace brelvik::app {

// A network drawn with QPainter: input, hidden and output units in three
// columns, each shaded by its activation (white 0, black 1), and every
// connection coloured by its weight's sign (blue positive, red negative) with
// a width by its size. Hovering over a unit shows its activation and
// threshold, over a connection its weight, each exactly (the shortest decimal
// that reads back as the same double). Shows a copy taken by SetNetwork.
//
// After SetStep it shows one training step instead: the step's activations,
// each unit's error term beside it, and on hover how the step formed a
// unit's values or changed a connection's weight. A click on a unit selects
// it: its connections stand out and Selected tells its numbers.
class TNetworkView : public QWidget {
public:
    enum class Layer { Input, Hidden, Output };
    // The stages of a guided step: the whole step at once, then its four
    // phases in the order the network takes them.
    enum class Stage { Whole, Forward, OutputErrors, HiddenErrors, Changes };
    static constexpr int kStages = 5;

    explicit TNetworkView(QWidget* parent = nullptr);

    // Copies the activations, thresholds and weights of `net` and repaints.
    void SetNetwork(const TBrelvik& net);
    // Shows the step that took `before` to `after`.
    void SetStep(const TBrelvik& before, const TBrelvik& after);
    // The step shown, if any.
    const std::optional<TStepNumbers>& step() const { return step_; }
    // Told when a click selects a unit or clears the selection.
    void OnSelection(std::function<void()> told) { onSelection_ = std::move(told); }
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

    QSize sizeHint() const override { return {300, 420}; }
    QSize minimumSizeHint() const override { return {220, 300}; }

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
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

    struct Unit {
        Layer layer;
        int index;
        bool operator==(const Unit&) const = default;
    };

    const std::vector<double>& Activations(Layer layer) const;
    std::optional<Unit> UnitAt(QPointF position) const;
    QString UnitText(Unit unit, Digits digits) const;
    bool Touches(const Connection& connection, Unit unit) const;
    double Radius() const;
    double Width(double weight) const;
    template <typename Visit>
    void ForEachConnection(Visit visit) const;
    // How far the step shown moved the connection's weight.
    double Change(const Connection& connection) const;
    // The phases of a paint after the layers' names: the connections, then
    // the units, each with its label of the step's stage (DrawStepLabel).
    void DrawConnections(QPainter& painter, Stage stage) const;
    void DrawUnits(QPainter& painter, Stage stage) const;
    void DrawStepLabel(QPainter& painter, Stage stage, Unit unit, QPointF centre, double radius) const;

    std::vector<double> inputs_;
    std::vector<double> hidden_;
    std::vector<double> outputs_;
    std::vector<double> hiddenThresholds_;
    std::vector<double> outputThresholds_;
    std::vector<double> inputHidden_;   // input i to hidden j at i * hidden + j
    std::vector<double> hiddenOutput_;  // hidden j to output k at j * outputs + k
    double largestWeight_ = 0.0;
    std::optional<TStepNumbers> step_;
    std::optional<Unit> selected_;
    std::optional<Unit> hovered_;
    Stage stage_ = Stage::Whole;
    std::function<void()> onSelection_;
};

}  // namespace brelvik::app
