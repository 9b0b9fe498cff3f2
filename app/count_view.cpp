/*
 * Draws one bar per count of ticked inputs, filled by the share of its patterns the window shows
 * correctly. SetScores stores the scores, rebuilds the accessible description and asks for a
 * repaint. paintEvent lays the widget out as a title line, a band of bars and three text lines
 * under them. event maps a hover position to the same equal-width columns to give one count's
 * figures.
 */
#include "count_view.h"

#include <QtGui/QPainter>

#include "hover.h"
#include "learning_curve.h"

namespace brelvik::app {

TCountView::TCountView(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Shown correctly per count"));
    // paintEvent fills the whole rectangle itself, so Qt need not clear the background before each
    // paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QString TCountView::Caption()
{
    return QStringLiteral(
        "Counts 0, 1, 9 and 10 stay unlearnt: only 22 of the 1,024 patterns have them (a step "
        "in 47 trains on one), and the network folds them onto their neighbours: after 220,000 "
        "steps it ticks 2 for one box, 8 for nine or ten, and both 1 and 2 for none.");
}

bool TCountView::event(QEvent* event)
{
    return ShowHoverText(*this, *event,
                         [this](QPoint at) {
                             // No text over the title line or before any scores arrive; the width
                             // check keeps the division below from dividing by zero.
                             if (scores_.empty() || at.y() < fontMetrics().height() || width() <= 0) {
                                 return QString();
                             }
                             // Integer column index: with width 420 and 11 counts, x = 200 gives
                             // 2200 / 420 = 5, so count 5.
                             const auto count = std::size_t(at.x() * qsizetype(scores_.size()) / width());
                             // Guards a position at or past the right edge, where the index would
                             // reach the number of counts.
                             if (count >= scores_.size()) {
                                 return QString();
                             }
                             const counting::CountScore& score = scores_[count];
                             return QStringLiteral(
                                        "Count %1: %2 %5, %3 shown correctly, %4 with the "
                                        "largest output correct")
                                 .arg(count)
                                 .arg(score.patterns)
                                 .arg(score.shown)
                                 .arg(score.largest)
                                 .arg(score.patterns == 1 ? QStringLiteral("pattern") : QStringLiteral("patterns"));
                         }) ||
           QWidget::event(event);
}

void TCountView::SetScores(const std::vector<counting::CountScore>& scores)
{
    scores_ = scores;
    QStringList figures;
    for (std::size_t count = 0; count < scores_.size(); ++count) {
        figures
            << QStringLiteral("count %1: %2 of %3").arg(count).arg(scores_[count].shown).arg(scores_[count].patterns);
    }
    // Reads, for example, "Patterns shown correctly, count 0: 0 of 1, count 1: 2 of 10, …".
    setAccessibleDescription(QStringLiteral("Patterns shown correctly, ") + figures.join(QStringLiteral(", ")) + u'.');
    update();
}

void TCountView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QFontMetrics metrics(font());
    const int line = metrics.height();
    painter.setPen(palette().windowText().color());
    painter.drawText(QRect(0, 0, width(), line), Qt::AlignLeft, QStringLiteral("Shown correctly per count"));
    if (scores_.empty()) {
        return;
    }
    // A column per count: the bar, then the count, the patterns shown
    // correctly and "of" the count's patterns.
    const double column = double(width()) / double(scores_.size());
    const int barTop = line + 4;
    // Leaves three text lines and 4 pixels under the bars for the count, the number shown and
    // "/patterns".
    const int barBottom = height() - 3 * line - 4;
    // Too short for a readable bar: only the title is drawn.
    if (barBottom - barTop < 4) {
        return;
    }
    const QColor filled(QLatin1StringView(counting::kShownColour));
    const QColor empty = palette().midlight().color();
    for (std::size_t count = 0; count < scores_.size(); ++count) {
        const counting::CountScore& score = scores_[count];
        const double left = column * double(count);
        // The bar takes the middle 60 % of its column, leaving 20 % on each side as a gap.
        const QRectF bar(left + column * 0.2, barTop, column * 0.6, barBottom - barTop);
        painter.fillRect(bar, empty);
        // A count with no patterns draws empty rather than dividing by zero. The fill rises from
        // the bottom: a share of 0.5 on an 80-pixel bar fills its lower 40 pixels.
        const double share = score.patterns > 0 ? double(score.shown) / double(score.patterns) : 0.0;
        painter.fillRect(QRectF(bar.left(), bar.bottom() - bar.height() * share, bar.width(), bar.height() * share),
                         filled);
        painter.setPen(palette().windowText().color());
        // Outline drawn after both fills so it stays visible over them.
        painter.drawRect(bar);
        QFont bold = font();
        bold.setBold(true);
        painter.setFont(bold);
        painter.drawText(QRectF(left, barBottom + 2, column, line), Qt::AlignHCenter, QString::number(count));
        // Back to the normal font after the bold count, for the two figure lines.
        painter.setFont(font());
        painter.drawText(QRectF(left, barBottom + 2 + line, column, line), Qt::AlignHCenter,
                         QString::number(score.shown));
        painter.drawText(QRectF(left, barBottom + 2 + 2 * line, column, line), Qt::AlignHCenter,
                         QStringLiteral("/%1").arg(score.patterns));
    }
}

}  // namespace brelvik::app
