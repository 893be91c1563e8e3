#include "toolkit/titlebar.h"

#include <QFontMetrics>
#include <QWidget>

int TitleBarWidth(const QWidget& window) {
    QFont font = window.font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    constexpr int titleBarControls = 4; // the window icon, minimise, maximise, close
    return metrics.horizontalAdvance(window.windowTitle()) +
           titleBarControls * 2 * metrics.height();
}
