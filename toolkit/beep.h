#pragma once
// A short beep says that input was not taken: a refused keystroke or paste, a click given while
// the program is busy. Every beep of the program goes through here.

#include <functional>

namespace Tallyforge {

void Beep();

// What actually sounds: by default QApplication::beep. Tests swap in a counter. Returns the one
// it replaces.
using BeepSound = std::function<void()>;
BeepSound SetBeepSound(BeepSound sound);

} // namespace Tallyforge
