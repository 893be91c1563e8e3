#include "toolkit/titlebar.h"

#include <QFontMetrics>
#include <QWidget>

namespace Tallyforge {

int TitleBarWidth(const QWidget& window) {
    QFont font = window.font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    constexpr int titleBarControls = 4; // the window icon, minimise, maximise, close
    return metrics.horizontalAdvance(window.windowTitle()) +
           titleBarControls * 2 * metrics.height();
}

void UseDialogTitleBar(QWidget& dialog, bool closeButton) {
    // Qt leaves the buttons to the window manager's defaults unless the hints are customised;
    // listed here, they are exactly what the window manager is asked to show.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closeButton) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    dialog.setWindowFlags(flags);
}

} // namespace Tallyforge
