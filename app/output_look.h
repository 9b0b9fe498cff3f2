#pragma once

#include <QtWidgets/QProxyStyle>

class QGroupBox;

namespace brelvik::app {

// The output boxes' look. Their group is disabled, so that only the program
// sets them, and a disabled group is drawn faded: captions hard to read and
// the grey state hard to tell from a clear box. This style draws the output
// boxes' indicators as enabled ones are drawn, and the grey state as a clear
// box filled with grey; the boxes still take no clicks or keys.
class TOutputBoxStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

// Gives `group` (the disabled output group) and every check box in it a
// readable look: the group's title and the boxes' captions in the colours of
// enabled text, and the boxes drawn by a TOutputBoxStyle owned by `group`.
void MakeOutputsReadable(QGroupBox& group);

}  // namespace brelvik::app
