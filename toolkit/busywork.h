#pragma once
// Work that can take a while, such as reading or writing a file of millions of lines, run so
// that the program does not look frozen: the work runs on a helper thread while the calling
// (user-interface) thread waits for it, repainting its windows; the mouse pointer shows that the
// program is busy; and when the work lasts longer than `patience`, a small window with a moving
// bar says what is being done.
//
// For the rest of the program the call is an ordinary synchronous one: it returns when the work
// is done, and what the work throws is thrown again from here. User input (keys, mouse) stays
// queued until then, as it would if the work ran on this thread, so no handler runs in between.

#include <QString>
#include <chrono>
#include <functional>

void RunWhileBusy(const QString& what, const std::function<void()>& work,
                  std::chrono::milliseconds patience = std::chrono::milliseconds(1000));
