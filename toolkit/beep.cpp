/*
 * Keeps the sound in a function-local static made on first use; Beep plays it unless it was set
 * empty, and SetBeepSound swaps it.
 */
#include "toolkit/beep.h"

#include <QApplication>

#include <utility>

namespace Tallyforge {

namespace {

BeepSound& CurrentSound() {
    static BeepSound sound = [] { QApplication::beep(); };
    return sound;
}

} // namespace

void Beep() {
    if (CurrentSound()) {
        CurrentSound()();
    }
}

BeepSound SetBeepSound(BeepSound sound) {
    return std::exchange(CurrentSound(), std::move(sound));
}

} // namespace Tallyforge
