#include "output_look.h"

#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QStyleOption>

namespace brelvik::app {
namespace {

// The grey state's fill: halfway between the box's white and its black mark.
constexpr QRgb kGreyFill = 0xff909090;

// `box` as an enabled box's: the active colours and the enabled state.
QStyleOptionButton AsEnabled(const QStyleOptionButton& box)
{
    QStyleOptionButton enabled(box);
    enabled.state |= QStyle::State_Enabled;
    enabled.palette.setCurrentColorGroup(QPalette::Active);
    return enabled;
}

}  // namespace

void TOutputBoxStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != PE_IndicatorCheckBox || button == nullptr) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    QStyleOptionButton box = AsEnabled(*button);
    if (!(box.state & State_NoChange)) {
        QProxyStyle::drawPrimitive(element, &box, painter, widget);
        return;
    }
    // Grey: a clear box, filled inside its frame.
    box.state = (box.state & ~State_NoChange) | State_Off;
    QProxyStyle::drawPrimitive(element, &box, painter, widget);
    painter->fillRect(box.rect.adjusted(2, 2, -2, -2), QColor::fromRgb(kGreyFill));
}

void MakeOutputsReadable(QGroupBox& group)
{
    // The title: disabled text in the colour of enabled text.
    QPalette palette = group.palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    }
    group.setPalette(palette);
    auto* style = new TOutputBoxStyle;
    style->setParent(&group);
    for (QCheckBox* box : group.findChildren<QCheckBox*>()) {
        box->setStyle(style);
    }
}

}  // namespace brelvik::app
