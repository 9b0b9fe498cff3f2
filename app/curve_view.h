#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <QtWidgets/QWidget>

class QPainter;

#include "brelvik/brelvik.h"
#include "curve_replay.h"
#include "learning_curve.h"

namespace brelvik::app {

// The learning curve drawn with QPainter: patterns shown correctly and
// largest-correct (left axis, 0 .. the number of patterns) and the mean
// squared error (right axis, logarithmic, whole powers of ten around it)
// against the step count. Its accessible description reads the last point;
// hovering gives the figures of the point nearest the pointer.
//
// It covers the window's whole run: when the view opens after steps it did
// not see, CatchUp replays them on a thread of its own and adds their points
// once the replay is found to be the window's run.
class TCurveView : public QWidget {
public:
    explicit TCurveView(int patterns, QWidget* parent = nullptr);

    // What "shown correctly" and "largest correct" mean, for a caption.
    static QString Caption();

    // Adds a point after the last one (a point at the last one's step
    // replaces it) and repaints.
    void AddPoint(const counting::CurvePoint& point);
    // The window's run, at `step` with the network `window`, is seen again:
    // replays the steps after the last point (all of them when there is
    // none) in the background, for the points it missed.
    void CatchUp(std::int64_t step, const TAnyBrelvik& window, const counting::RunSettings& settings);
    // Forgets every point and stops a replay: the run starts over.
    void Clear();
    const std::vector<counting::CurvePoint>& points() const { return points_; }
    // What the curve says of its replay ("" once it has none to tell).
    const QString& note() const { return note_; }
    // Whether the curve draws a line from the point at step `from` to the
    // one at `to`: not across steps whose points are missing (being
    // replayed, or given up).
    bool Joins(std::int64_t from, std::int64_t to) const;
    const TCurveReplay& replay() const { return replay_; }
    // The last step on the step axis: the last point's, ten at least, so
    // that the axis's ticks are whole steps.
    double StepSpan() const;
    // The mean squared error's axis as the exponents of its lowest and
    // highest powers of ten: those around every point's positive error, one
    // decade at least, 0.1 .. 1 when there is none.
    std::pair<int, int> ErrorDecades() const;

    QSize sizeHint() const override { return {420, 260}; }
    QSize minimumSizeHint() const override { return {260, 160}; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Canvas;
    // The phases of a paint, in order: the grid, axes and their labels; the
    // legend; then (after the replay's note) the curves.
    void DrawAxes(QPainter& painter, const Canvas& canvas) const;
    void DrawLegend(QPainter& painter, const Canvas& canvas) const;
    void DrawCurves(QPainter& painter, const Canvas& canvas) const;
    void Replayed(std::int64_t after, std::int64_t to, ReplayedPoints replayed);
    void Describe();
    QRectF Plot() const;
    // `pixels` at the default font, at the view's own.
    int Scaled(int pixels) const;
    QString PointText(const counting::CurvePoint& point) const;

    int patterns_;
    std::vector<counting::CurvePoint> points_;
    QString note_;
    // Steps (after, to] whose points are missing: being replayed, or given up.
    std::vector<std::pair<std::int64_t, std::int64_t>> gaps_;
    TCurveReplay replay_;
};

}  // namespace brelvik::app
