#pragma once

#include <vector>

#include <QtWidgets/QWidget>

#include "learning_curve.h"

namespace brelvik::app {

// The learning curve drawn with QPainter: patterns shown correctly and
// largest-correct (left axis, 0 .. the number of patterns) and the mean
// squared error (right axis) against the step count. Its accessible
// description reads the last point.
class TCurveView : public QWidget {
public:
    explicit TCurveView(int patterns, QWidget* parent = nullptr);

    // Adds a point after the last one (a point at the last one's step
    // replaces it) and repaints.
    void AddPoint(const counting::CurvePoint& point);
    // Forgets every point.
    void Clear();
    const std::vector<counting::CurvePoint>& points() const { return points_; }

    QSize sizeHint() const override { return {420, 260}; }
    QSize minimumSizeHint() const override { return {260, 160}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Describe();

    int patterns_;
    std::vector<counting::CurvePoint> points_;
    double largestMse_ = 0.0;
};

}  // namespace brelvik::app
