#pragma once
// The look of the classic form on top of the desktop's style: a group box draws its caption on
// the top line of its frame (so controls placed near its top stand inside the frame), and a
// check square is 12 pixels, so a 12-pixel-wide box shows its whole square.

#include <QProxyStyle>

namespace Tallyforge {

class FormStyle : public QProxyStyle {
    Q_OBJECT
public:
    FormStyle();

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override;
};

} // namespace Tallyforge
