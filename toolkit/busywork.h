#pragma once
// Work that can take a while, such as reading or writing a file of millions of lines, run so
// that the program does not look frozen: the work runs on a helper thread while the calling
// (user-interface) thread waits for it, repainting its windows; the mouse pointer shows that the
// program is busy; and when the work lasts longer than `patience`, a progress window says what
// is being done and how far it is.
//
// For the rest of the program the call is an ordinary synchronous one: it returns when the work
// is done, and what the work throws is thrown again from here. Input that the user gives
// meanwhile (keys, mouse, the close button of a window) is dropped with a beep: it was aimed at
// a view that the work is about to replace, and no handler may run in between. Only the
// progress window takes input.

#include "core/workprogress.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace Tallyforge {

// BusyProgress::Report throws WorkStopped once the user has asked a stoppable work to stop; the
// work lets it pass, after undoing what it must, and RunWithProgress then returns false.

// What the work tells the progress window, and what it hears back. Used from the work's thread
// while the progress window reads it from the user-interface thread.
class BusyProgress {
public:
    // How far the work is: `done` of `total` (bytes of a file, say). Throws WorkStopped when the
    // user has asked to stop and the work is stoppable.
    void Report(std::uint64_t done, std::uint64_t total);
    // True once the user has asked to stop; for work that checks on its own.
    bool StopRequested() const noexcept { return stopRequested_.load(); }

    // The user-interface side.
    void RequestStop() noexcept { stopRequested_.store(true); }
    // The last report, total first: 0 of 0 until the work has reported.
    struct Figures {
        std::uint64_t done = 0;
        std::uint64_t total = 0;
    };
    Figures Read() const noexcept;

private:
    std::atomic<std::uint64_t> done_{0};
    std::atomic<std::uint64_t> total_{0};
    std::atomic<bool> stopRequested_{false};
};

enum class Stoppable { No, Yes };

// Runs the work as above. A stoppable work shows a Cancel button in its progress window, and
// Cancel, Esc and the window's close button ask it to stop. Returns true when the work ran to
// its end (even if the user asked to stop too late for it to matter), false when it stopped at
// the user's request by letting WorkStopped out.
bool RunWithProgress(const QString& what, const std::function<void(BusyProgress&)>& work,
                     Stoppable stoppable,
                     std::chrono::milliseconds patience = std::chrono::milliseconds(1000));

} // namespace Tallyforge
