#pragma once

#include <vector>

#include <QtCore/QPointF>
#include <QtWidgets/QWidget>

#include "brelvik/brelvik.h"

namespace brelvik::app {

// A network drawn with QPainter: input, hidden and output units in three
// columns, each shaded by its activation (white 0, black 1), and every
// connection coloured by its weight's sign (blue positive, red negative) with
// a width by its size. Hovering over a unit shows its activation and
// threshold, over a connection its weight, each exactly (the shortest decimal
// that reads back as the same double). Shows a copy taken by SetNetwork.
class TNetworkView : public QWidget {
public:
    enum class Layer { Input, Hidden, Output };

    explicit TNetworkView(QWidget* parent = nullptr);

    // Copies the activations, thresholds and weights of `net` and repaints.
    void SetNetwork(const TBrelvik& net);

    // The centre of unit `index` (from 0) of `layer`, in the view's coordinates.
    QPointF UnitCentre(Layer layer, int index) const;
    // What hovering at `position` shows; empty where there is no unit or connection.
    QString TextAt(QPointF position) const;

    QSize sizeHint() const override { return {300, 420}; }
    QSize minimumSizeHint() const override { return {220, 300}; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Connection {
        Layer from;
        int sender;
        int receiver;
        double weight;
    };

    const std::vector<double>& Activations(Layer layer) const;
    double Radius() const;
    double Width(double weight) const;
    template <typename Visit>
    void ForEachConnection(Visit visit) const;

    std::vector<double> inputs_;
    std::vector<double> hidden_;
    std::vector<double> outputs_;
    std::vector<double> hiddenThresholds_;
    std::vector<double> outputThresholds_;
    std::vector<double> inputHidden_;   // input i to hidden j at i * hidden + j
    std::vector<double> hiddenOutput_;  // hidden j to output k at j * outputs + k
    double largestWeight_ = 0.0;
};

}  // namespace brelvik::app
