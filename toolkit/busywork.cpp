#include "toolkit/busywork.h"

#include "toolkit/bytes.h"
#include "toolkit/errorreport.h"
#include "toolkit/titlebar.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <exception>
#include <memory>
#include <thread>

namespace {

// The busy pointer for as long as the work runs, whichever way the call ends.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

std::unique_ptr<QProgressDialog> ShowProgress(const QString& what) {
    // Over the active window, or on its own while no window is shown yet (the start-up load).
    auto progress =
        std::make_unique<QProgressDialog>(what, QString(), 0, 0, QApplication::activeWindow());
    progress->setObjectName("BusyProgress");
    progress->setWindowTitle(ToQt(ApplicationTitle()));
    progress->setCancelButton(nullptr); // the work cannot be stopped half-way
    progress->setMinimumDuration(0);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setWindowModality(Qt::ApplicationModal);
    progress->setMinimumWidth(TitleBarWidth(*progress)); // the whole caption shows
    progress->show();
    return progress;
}

} // namespace

void RunWhileBusy(const QString& what, const std::function<void()>& work,
                  std::chrono::milliseconds patience) {
    const BusyCursor busy;
    const QPointer<QWidget> active = QApplication::activeWindow();
    QEventLoop waiting;
    std::unique_ptr<QProgressDialog> progress;
    QTimer patienceTimer;
    patienceTimer.setSingleShot(true);
    QObject::connect(&patienceTimer, &QTimer::timeout, &waiting,
                     [&] { progress = ShowProgress(what); });
    patienceTimer.start(patience);

    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Paint events, timers and the window system's other events go on; user input waits. The
    // loop also ends when the program is asked to quit (its window closed meanwhile): the work
    // is then still waited for, so nothing it uses goes away under it.
    waiting.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    patienceTimer.stop();
    if (progress) {
        progress.reset();
        // The window that was active before the progress window gets the input back, as an
        // owner does when its dialog closes; not every platform gives it back by itself.
        if (active != nullptr && QApplication::activeWindow() == nullptr) {
            active->activateWindow();
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}
