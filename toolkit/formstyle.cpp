#include "toolkit/formstyle.h"

#include <QGuiApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionGroupBox>

namespace Tallyforge {

using namespace Qt::StringLiterals;

namespace {

// Under it: on Windows the system's own look (the Vista style draws through the window
// system's theme, so without a real Windows screen it is the classic Windows style); elsewhere
// Fusion, the one style every Qt has, so the form looks the same on every desktop.
QStyle* BaseStyle() {
#ifdef Q_OS_WIN
    const bool nativeScreen = QGuiApplication::platformName() == u"windows"_s;
    if (QStyle* style = QStyleFactory::create(nativeScreen ? u"windowsvista"_s : u"Windows"_s)) {
        return style;
    }
#endif
    return QStyleFactory::create(u"Fusion"_s);
}

} // namespace

FormStyle::FormStyle() : QProxyStyle(BaseStyle()) {}

QRect FormStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                SubControl sub, const QWidget* widget) const {
    QRect rect = QProxyStyle::subControlRect(control, option, sub, widget);
    if (control == CC_GroupBox && sub == SC_GroupBoxLabel) {
        rect.translate(8, 0); // the caption is indented on the frame's top line
    }
    return rect;
}

void FormStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                              QPainter* painter, const QWidget* widget) const {
    if (element != PE_FrameGroupBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // An etched line whose top runs through the middle of the caption.
    const int top = option->fontMetrics.height() / 2;
    const QRect frame = option->rect.adjusted(0, top, -1, -1);
    painter->save();
    painter->setPen(option->palette.color(QPalette::Light));
    painter->drawRect(frame.translated(1, 1));
    painter->setPen(option->palette.color(QPalette::Mid));
    painter->drawRect(frame.adjusted(0, 0, -1, -1));
    painter->restore();
}

void FormStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                   QPainter* painter, const QWidget* widget) const {
    const auto* group = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || group == nullptr) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The frame first, then the caption over it on the window's background.
    QStyleOptionGroupBox frame = *group;
    frame.subControls = group->subControls & ~SC_GroupBoxLabel;
    QProxyStyle::drawComplexControl(control, &frame, painter, widget);
    if ((group->subControls & SC_GroupBoxLabel) && !group->text.isEmpty()) {
        const QRect label = proxy()->subControlRect(control, option, SC_GroupBoxLabel, widget);
        painter->fillRect(label.adjusted(-2, 0, 2, 0), group->palette.window());
        QStyleOptionGroupBox caption = *group;
        caption.subControls = SC_GroupBoxLabel;
        QProxyStyle::drawComplexControl(control, &caption, painter, widget);
    }
}

int FormStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                           const QWidget* widget) const {
    if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight) {
        return 12;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

} // namespace Tallyforge
