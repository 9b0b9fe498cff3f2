#pragma once

#include <array>
#include <vector>

#include <QtWidgets/QWidget>

#include "any_network.h"
#include "brelvik/brelvik.h"
#include "counting_task.h"
#include "scoring.h"

namespace brelvik::app {

// What each hidden unit responds to: per hidden unit, a small picture of its
// mean activation over the patterns of each count 0 .. 10 (eleven bars from
// 0 to 1), so that a student sees the units specialise as the network
// learns. Hover over a unit's picture for its figures. Formed only when
// asked (SetNetwork, or SetScore from the scoring the inside view does at
// its refreshes anyway), so it costs nothing while the view is closed.
class TUnitView : public QWidget {
public:
    using ByCount = std::array<double, counting::kOutputs>;

    explicit TUnitView(QWidget* parent = nullptr);

    // Why the pictures are drawn, for a caption.
    static QString Caption();

    // Every hidden unit's mean activation per count, over all 1,024 patterns,
    // of a copy of `net`.
    static std::vector<ByCount> MeanActivations(const TAnyBrelvik& net);
    void SetNetwork(const TAnyBrelvik& net);
    // The means that ScoreNetwork gathered on its pass over the patterns
    // (the same figures as MeanActivations, without a second pass).
    void SetScore(const counting::Score& score);
    const std::vector<ByCount>& means() const { return means_; }

    // The picture of hidden unit `index` (from 0), in the view's coordinates.
    QRectF Cell(int index) const;

    QSize sizeHint() const override { return {420, 110}; }
    QSize minimumSizeHint() const override { return {200, 60}; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    template <typename Intermediate>
    static std::vector<ByCount> MeanActivationsOf(const TBrelvikOf<Intermediate>& net);
    void ShowMeans();
    int Columns() const;
    std::vector<ByCount> means_;
};

}  // namespace brelvik::app
