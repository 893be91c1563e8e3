#include "toolkit/busywork.h"

#include "toolkit/beep.h"
#include "toolkit/progresswindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <exception>
#include <memory>
#include <thread>
#include <utility>

namespace Tallyforge {

namespace {

// The busy pointer for as long as the work runs, whichever way the call ends.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

enum class Input { None, Given, Follows };

// What an event is as input: given (a press, the close button: the user meant something, and
// hears a beep when it is not taken), the rest of an input (a release, a move, a wheel turn), or
// no input at all.
Input InputKind(const QEvent& event) {
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return Input::Given;
    case QEvent::Close:
        // The close button of a window; the program's own closing (a quit) goes through.
        return event.spontaneous() ? Input::Given : Input::None;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return Input::Follows;
    default:
        return Input::None;
    }
}

// While the work runs, every input that is not aimed at the progress window is dropped. Qt
// delivers an input first to the window (QWindow), then to the widget under it: a real event is
// stopped at the window, an event sent straight to a widget at the widget.
class InputRefusal : public QObject {
public:
    InputRefusal() { QApplication::instance()->installEventFilter(this); }
    ~InputRefusal() override { QApplication::instance()->removeEventFilter(this); }
    InputRefusal(const InputRefusal&) = delete;
    InputRefusal& operator=(const InputRefusal&) = delete;

    void Take(QWidget* progress) { progress_ = progress; }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const Input kind = InputKind(*event);
        if (kind == Input::None || AimedAtProgress(receiver)) {
            return false;
        }
        if (kind == Input::Given) {
            Beep();
        }
        return true;
    }

private:
    bool AimedAtProgress(QObject* receiver) const {
        if (progress_ == nullptr) {
            return false;
        }
        if (receiver->isWidgetType()) {
            return static_cast<QWidget*>(receiver)->window() == progress_;
        }
        return receiver->isWindowType() && receiver == progress_->windowHandle();
    }

    QPointer<QWidget> progress_;
};

std::unique_ptr<ProgressWindow> ShowProgress(const QString& what, BusyProgress& state,
                                             Stoppable stoppable) {
    // Over the active window, or on its own while no window is shown yet (the start-up load).
    std::function<void()> onStop;
    if (stoppable == Stoppable::Yes) {
        onStop = [&state] { state.RequestStop(); };
    }
    auto progress =
        std::make_unique<ProgressWindow>(QApplication::activeWindow(), what, std::move(onStop));
    progress->show();
    progress->raise();
    progress->activateWindow(); // Esc reaches it
    return progress;
}

} // namespace

void BusyProgress::Report(std::uint64_t done, std::uint64_t total) {
    // The total first: whoever reads the done afterwards has the total that goes with it.
    total_.store(total);
    done_.store(done);
    if (stopRequested_.load()) {
        throw WorkStopped();
    }
}

BusyProgress::Figures BusyProgress::Read() const noexcept {
    const std::uint64_t done = done_.load();
    return {done, total_.load()};
}

bool RunWithProgress(const QString& what, const std::function<void(BusyProgress&)>& work,
                     Stoppable stoppable, std::chrono::milliseconds patience) {
    const BusyCursor busy;
    const QPointer<QWidget> active = QApplication::activeWindow();
    InputRefusal refusal;
    BusyProgress state;
    QEventLoop waiting;
    std::unique_ptr<ProgressWindow> progress;
    QTimer patienceTimer;
    patienceTimer.setSingleShot(true);
    QTimer barTimer; // the bar follows the work's reports
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer shown; // since the progress window was shown
    const auto showDone = [&] {
        const BusyProgress::Figures figures = state.Read();
        progress->ShowDone(figures.done, figures.total, std::chrono::milliseconds(clock.elapsed()));
    };
    QObject::connect(&patienceTimer, &QTimer::timeout, &waiting, [&] {
        progress = ShowProgress(what, state, stoppable);
        shown.start();
        showDone();
        refusal.Take(progress.get());
        barTimer.start(50);
    });
    QObject::connect(&barTimer, &QTimer::timeout, &waiting, [&] {
        showDone();
        // A window manager maps the window some time after show(), and the X server keeps
        // nothing drawn into a window before it is mapped: for its first second the window
        // is painted whole at every tick, so that no first expose that went astray leaves it
        // unpainted while the work runs.
        if (shown.elapsed() < 1000) {
            progress->update();
        }
    });
    patienceTimer.start(patience);

    std::exception_ptr failure;
    bool stopped = false;
    std::thread worker([&] {
        try {
            work(state);
        } catch (const WorkStopped&) {
            stopped = true;
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Every event is processed, so that the windows paint and the progress window answers; the
    // refusal drops the input meant for the others. The loop also ends when the program is asked
    // to quit: the work is then still waited for, so nothing it uses goes away under it.
    waiting.exec();
    worker.join();
    patienceTimer.stop();
    barTimer.stop();
    if (progress) {
        refusal.Take(nullptr);
        progress.reset();
        // The window that was active before the progress window gets the input back, as an
        // owner does when its dialog closes; not every platform gives it back by itself.
        if (active != nullptr && QApplication::activeWindow() != active) {
            active->activateWindow();
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return !stopped;
}

} // namespace Tallyforge
