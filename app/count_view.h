#pragma once

#include <vector>

#include <QtWidgets/QWidget>

#include "scoring.h"

namespace brelvik::app {

// Per count of ticked inputs, how many of its patterns the window would show
// correctly: a bar per count, filled by the share shown correctly, with the
// figures under it. Its accessible description reads every count's figures;
// hovering over a count's column gives its figures.
class TCountView : public QWidget {
public:
    explicit TCountView(QWidget* parent = nullptr);

    // Why counts 0, 1, 9 and 10 stay unlearnt, for a caption.
    static QString Caption();

    void SetScores(const std::vector<counting::CountScore>& scores);
    const std::vector<counting::CountScore>& scores() const { return scores_; }

    QSize sizeHint() const override { return {420, 140}; }
    QSize minimumSizeHint() const override { return {260, 110}; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<counting::CountScore> scores_;
};

}  // namespace brelvik::app
