#include "toolkit/busywork.h"
#include "toolkit/errorreport.h"
#include "core/exceptions.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>

using namespace std::chrono_literals;

namespace {

// What the user-interface thread sees while the work runs, sampled by a timer on that thread:
// the timer firing at all shows that the thread is not blocked by the work.
struct Watcher {
    std::atomic<int> ticks{0};
    std::atomic<bool> busyCursor{false};
    std::atomic<bool> progressShown{false};
    QString progressText;
    bool progressCancellable = false;
    int progressWidth = 0;
    int progressTitleBarNeeds = 0;
    QTimer timer;

    Watcher() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const QCursor* cursor = QApplication::overrideCursor();
            if (cursor != nullptr && cursor->shape() == Qt::WaitCursor) {
                busyCursor = true;
            }
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* progress = qobject_cast<QProgressDialog*>(window);
                if (progress != nullptr && progress->isVisible()) {
                    progressText = progress->labelText();
                    progressCancellable = progress->findChild<QPushButton*>() != nullptr;
                    progressWidth = progress->width();
                    // Its caption in a bold title font beside at least three title bar buttons.
                    QFont bold = progress->font();
                    bold.setBold(true);
                    const QFontMetrics metrics(bold);
                    progressTitleBarNeeds =
                        metrics.horizontalAdvance(progress->windowTitle()) + 3 * metrics.height();
                    progressShown = true;
                }
            }
            ++ticks;
        });
        timer.start(5);
    }
};

// Waits on the worker thread until the condition holds; false after a generous time-out, so a
// fault fails the test instead of hanging it.
template <typename Condition> bool WaitFor(Condition condition) {
    for (int i = 0; i < 4000; ++i) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

bool AnyProgressVisible() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QProgressDialog*>(window) != nullptr && window->isVisible()) {
            return true;
        }
    }
    return false;
}

} // namespace

class TestBusyWork : public QObject {
    Q_OBJECT
private slots:
    void theWindowsKeepWorkingAndTheCursorShowsBusy() {
        Watcher watcher;
        bool sawTicks = false;
        RunWhileBusy(
            "Loading items.txt",
            [&] { sawTicks = WaitFor([&] { return watcher.ticks >= 3 && watcher.busyCursor; }); },
            10s);
        QVERIFY(sawTicks);
        QCOMPARE(QApplication::overrideCursor(), nullptr); // back to the normal pointer
        // Short work: no progress window.
        QVERIFY(!watcher.progressShown);
    }

    void longWorkShowsWhatIsBeingDone() {
        SetApplicationTitle("Tallyforge - Velmora ITEM DB Editor by Brannock");
        Watcher watcher;
        bool sawProgress = false;
        RunWhileBusy(
            "Saving items.txt",
            [&] { sawProgress = WaitFor([&] { return watcher.progressShown.load(); }); }, 50ms);
        QVERIFY(sawProgress);
        QCOMPARE(watcher.progressText, QString("Saving items.txt"));
        QVERIFY(!watcher.progressCancellable);
        QVERIFY(watcher.progressWidth >= watcher.progressTitleBarNeeds);
        QVERIFY(!AnyProgressVisible()); // gone once the work is done
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // The window the user worked in has the input again once the progress window is gone.
    void theActiveWindowStaysActive() {
        QWidget window;
        window.resize(200, 100);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        Watcher watcher;
        RunWhileBusy(
            "Loading items.txt",
            [&] { WaitFor([&] { return watcher.progressShown.load(); }); }, 50ms);
        QVERIFY(watcher.progressShown);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(QApplication::activeWindow(), &window);
    }

    void failuresReachTheCaller() {
        try {
            RunWhileBusy("Loading missing.txt",
                         [] { throw EFOpenError("Cannot open file missing.txt"); });
            QFAIL("no exception");
        } catch (const EFOpenError& e) {
            QCOMPARE(e.message(), std::string("Cannot open file missing.txt"));
        }
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc,
                                 RunWhileBusy("Saving", [] { throw std::bad_alloc(); }));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(!AnyProgressVisible());
    }
};

QTEST_MAIN(TestBusyWork)
#include "tst_busywork.moc"
