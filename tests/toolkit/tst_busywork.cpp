#include "core/exceptions.h"
#include "tests/support/captions.h"
#include "toolkit/beep.h"
#include "toolkit/busywork.h"
#include "toolkit/errorreport.h"
#include "toolkit/progresswindow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <thread>

using namespace Tallyforge;

using namespace std::chrono_literals;

namespace {

// Work that reports no progress and cannot be stopped: the bar only moves to show it is alive.
void RunWhileBusy(const QString& what, const std::function<void()>& work,
                  std::chrono::milliseconds patience = 1000ms) {
    RunWithProgress(
        what, [&work](BusyProgress&) { work(); }, Stoppable::No, patience);
}

QWidget* VisibleProgress() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == "BusyProgress" && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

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
            if (QWidget* progress = VisibleProgress()) {
                progressText = progress->findChild<QLabel*>("BusyText")->text();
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
    return VisibleProgress() != nullptr;
}

// Counts the beeps for as long as it lives.
struct BeepCounter {
    int count = 0;
    BeepSound previous;
    BeepCounter() : previous(SetBeepSound([this] { ++count; })) {}
    ~BeepCounter() { SetBeepSound(previous); }
};

// Runs `step` on the user-interface thread once the progress window is shown, while the work
// waits; the work then goes on.
struct WhenProgressShows {
    std::atomic<bool> done{false};
    explicit WhenProgressShows(std::function<void(QWidget*)> step) {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, step] {
            if (QWidget* progress = VisibleProgress()) {
                step(progress);
                done = true;
                poll->deleteLater();
            }
        });
        poll->start(5);
    }
};

} // namespace

class TestBusyWork : public QObject {
    Q_OBJECT
private slots:
    // The window's figures: how far the work is in the user's locale and decimal units, the bar
    // over the whole, neither ever going back, and once two seconds and a tenth of the work have
    // passed the time left, at the rate of the last seconds and moving calmly (from 8 s at two
    // seconds it does not drop to the 2.5 s that the faster last second alone gives); a screen
    // reader hears the same through the bar's description.
    void figures_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QList<qulonglong>>("done"); // one report after another, a second apart
        QTest::addColumn<qulonglong>("total");
        QTest::addColumn<QString>("text"); // after the last report
        QTest::addColumn<int>("bar");      // thousandths
        QTest::addColumn<QString>("left"); // after the last report

        QTest::newRow("megabytes")
            << "C" << QList<qulonglong>{312'400'000} << qulonglong{781'000'000}
            << "Loading items.txt: 312 MB of 781 MB" << 400 << "";
        QTest::newRow("gigabytes, two decimals")
            << "C" << QList<qulonglong>{312'000'000} << qulonglong{1'560'000'000}
            << "Loading items.txt: 0.31 GB of 1.56 GB" << 200 << "";
        QTest::newRow("gigabytes in German")
            << "de_DE" << QList<qulonglong>{312'000'000} << qulonglong{1'560'000'000}
            << "Loading items.txt: 0,31 GB of 1,56 GB" << 200 << "";
        QTest::newRow("kilobytes") << "C" << QList<qulonglong>{2'000} << qulonglong{8'000}
                                   << "Loading items.txt: 2 kB of 8 kB" << 250 << "";
        QTest::newRow("bytes") << "C" << QList<qulonglong>{200} << qulonglong{800}
                               << "Loading items.txt: 200 bytes of 800 bytes" << 250 << "";
        QTest::newRow("never back")
            << "C" << QList<qulonglong>{600'000'000, 300'000'000} << qulonglong{1'000'000'000}
            << "Loading items.txt: 0.60 GB of 1.00 GB" << 600 << "";
        QTest::newRow("an estimate from two seconds and a tenth, moving calmly")
            << "C" << QList<qulonglong>{100'000'000, 200'000'000, 500'000'000}
            << qulonglong{1'000'000'000} << "Loading items.txt: 0.50 GB of 1.00 GB" << 500
            << "about 4 s left";
        QTest::newRow("no estimate under a tenth")
            << "C" << QList<qulonglong>{10'000'000, 20'000'000, 30'000'000}
            << qulonglong{1'000'000'000} << "Loading items.txt: 0.03 GB of 1.00 GB" << 30 << "";
        QTest::newRow("minutes") << "C" << QList<qulonglong>{100'000'000, 105'000'000, 110'000'000}
                                 << qulonglong{1'000'000'000}
                                 << "Loading items.txt: 0.11 GB of 1.00 GB" << 110
                                 << "about 3 min left";
    }
    void figures() {
        QFETCH(QString, locale);
        QFETCH(QList<qulonglong>, done);
        QFETCH(qulonglong, total);
        QFETCH(QString, text);
        QFETCH(int, bar);
        QFETCH(QString, left);
        QLocale::setDefault(QLocale(locale));
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        ProgressWindow window(nullptr, "Loading items.txt", [] {});
        auto* label = window.findChild<QLabel*>("BusyText");
        auto* progress = window.findChild<QProgressBar*>("BusyBar");
        QCOMPARE(label->text(), QString("Loading items.txt"));
        QCOMPARE(progress->maximum(), 0); // to and fro until the first figures
        for (qsizetype i = 0; i < done.size(); ++i) {
            window.ShowDone(done[i], total, std::chrono::seconds(i + 1));
        }
        QCOMPARE(label->text(), text);
        QCOMPARE(progress->value(), bar);
        QCOMPARE(window.findChild<QLabel*>("BusyLeft")->text(), left);
        QCOMPARE(progress->accessibleDescription(), left.isEmpty() ? text : text + ", " + left);
    }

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
        SetApplicationTitle(kApplicationTitle);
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
            "Loading items.txt", [&] { WaitFor([&] { return watcher.progressShown.load(); }); },
            50ms);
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
            QCOMPARE(e.Message(), std::string("Cannot open file missing.txt"));
        }
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc,
                                 RunWhileBusy("Saving", [] { throw std::bad_alloc(); }));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(!AnyProgressVisible());
    }

    // Input given to another window while the work runs is dropped, with a beep for each press;
    // a release or a move alone makes no sound.
    void inputGivenWhileBusyIsDropped() {
        QLineEdit edit;
        edit.show();
        edit.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        BeepCounter beeps;
        std::atomic<bool> given{false};
        QTimer::singleShot(0, &edit, [&] {
            QTest::keyClicks(&edit, "ab");
            QTest::mouseClick(&edit, Qt::LeftButton);
            QTest::mouseMove(&edit, QPoint(3, 3));
            given = true;
        });
        RunWhileBusy(
            "Loading items.txt", [&] { WaitFor([&] { return given.load(); }); }, 10s);
        QVERIFY(given);
        QCOMPARE(edit.text(), QString());
        QCOMPARE(beeps.count, 3); // two keys and one click
        // Afterwards input is taken again, without a beep.
        QTest::keyClicks(&edit, "c");
        QCOMPARE(edit.text(), QString("c"));
        QCOMPARE(beeps.count, 3);
    }

    // The bar shows how far the work has come; Cancel, Esc and the close button each stop a
    // stoppable work, which ends at its next report.
    void stopByTheUser_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Esc") << "escape";
        QTest::newRow("close button") << "close";
    }
    void stopByTheUser() {
        QFETCH(QString, how);
        int barSeen = -1;
        WhenProgressShows step([&](QWidget* progress) {
            auto* bar = progress->findChild<QProgressBar*>("BusyBar");
            QTRY_COMPARE(bar->value(), 250);
            barSeen = bar->value();
            if (how == "cancel") {
                QTest::mouseClick(progress->findChild<QPushButton*>("BusyCancel"), Qt::LeftButton);
            } else if (how == "escape") {
                QTest::keyClick(progress, Qt::Key_Escape);
            } else {
                QCloseEvent close;
                QCoreApplication::sendEvent(progress->windowHandle(), &close);
            }
        });
        bool reachedTheEnd = false;
        const bool ended = RunWithProgress(
            "Loading items.txt",
            [&](BusyProgress& progress) {
                progress.Report(1, 4);
                WaitFor([&] { return step.done.load(); });
                progress.Report(2, 4); // stops here
                reachedTheEnd = true;
            },
            Stoppable::Yes, 20ms);
        QVERIFY(!ended);
        QVERIFY(!reachedTheEnd);
        QCOMPARE(barSeen, 250);
        QVERIFY(!AnyProgressVisible());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // A work that cannot be stopped shows no Cancel and refuses Esc with a beep; it runs to its
    // end.
    void unstoppableWorkRunsToItsEnd() {
        BeepCounter beeps;
        bool hadCancel = true;
        WhenProgressShows step([&](QWidget* progress) {
            hadCancel = progress->findChild<QPushButton*>("BusyCancel") != nullptr;
            QTest::keyClick(progress, Qt::Key_Escape);
        });
        bool reachedTheEnd = false;
        const bool ended = RunWithProgress(
            "Saving items.txt",
            [&](BusyProgress& progress) {
                WaitFor([&] { return step.done.load(); });
                progress.Report(1, 1);
                reachedTheEnd = true;
            },
            Stoppable::No, 20ms);
        QVERIFY(ended);
        QVERIFY(reachedTheEnd);
        QVERIFY(!hadCancel);
        QCOMPARE(beeps.count, 1);
    }

    // A dialog's title bar: no minimise or maximise button.
    void theProgressWindowHasADialogsButtonsOnly() {
        Qt::WindowFlags flags;
        WhenProgressShows step([&](QWidget* progress) { flags = progress->windowFlags(); });
        RunWithProgress(
            "Loading items.txt", [&](BusyProgress&) { WaitFor([&] { return step.done.load(); }); },
            Stoppable::Yes, 20ms);
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    }
};

QTEST_MAIN(TestBusyWork)
#include "tst_busywork.moc"
