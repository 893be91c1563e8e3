#include "toolkit/screenfit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace Tallyforge {

namespace {

// One axis: a span of `length` at `start`, fitted into [areaStart, areaStart + areaLength).
std::pair<int, int> FitSpan(int start, int length, int areaStart, int areaLength) {
    length = std::min(length, areaLength);
    start = std::min(start, areaStart + areaLength - length);
    start = std::max(start, areaStart);
    return {start, length};
}

QMargins FrameMargins(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

bool Fit(QWidget* window) {
    const QRect frame = window->frameGeometry();
    QScreen* screen = QGuiApplication::screenAt(frame.topLeft());
    if (screen == nullptr) {
        screen = window->screen();
    }
    if (screen == nullptr) {
        return false;
    }
    const QRect fitted = FitInto(frame, screen->availableGeometry());
    if (fitted == frame) {
        return false;
    }
    const QMargins margins = FrameMargins(window);
    // The window's least size gives way to a smaller screen: its content scrolls there.
    window->setMinimumSize(window->minimumSize().boundedTo(fitted.size().shrunkBy(margins)));
    window->resize(fitted.size().shrunkBy(margins));
    window->move(fitted.topLeft()); // a window's position is that of its frame
    return true;
}

// Fits the window again the first time its frame turns out to be larger than its client area,
// and then goes away: later the user places the window, and it stays where the user puts it.
class FitWhenFramed : public QObject {
public:
    explicit FitWhenFramed(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) {
            return false;
        }
        switch (event->type()) {
        case QEvent::Show:
            // A window manager frames a new window within moments, or not at all.
            QTimer::singleShot(2000, this, &QObject::deleteLater);
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (window_->isVisible() && !FrameMargins(window_).isNull()) {
                deleteLater();
                Fit(window_);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget* window_;
};

} // namespace

QRect FitInto(const QRect& frame, const QRect& available) {
    const auto [left, width] =
        FitSpan(frame.left(), frame.width(), available.left(), available.width());
    const auto [top, height] =
        FitSpan(frame.top(), frame.height(), available.top(), available.height());
    return {left, top, width, height};
}

void FitOnScreen(QWidget* window) {
    Fit(window);
    new FitWhenFramed(window);
}

} // namespace Tallyforge
