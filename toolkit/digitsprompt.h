#pragma once
// A small modal window that asks for a whole number: an edit that takes the digits 0-9 only
// (at most ten), OK and Cancel.

#include <QString>
#include <functional>
#include <optional>

namespace Tallyforge {

// What is wrong with the digits confirmed, in a few words, or nothing when they are taken.
using DigitsCheck = std::function<std::optional<QString>(const QString& digits)>;

// The digits typed and confirmed with OK; nothing on Cancel or with the edit empty. Digits that
// `check` finds wrong are not taken: the window says why under the edit, beeps and stays open
// with the digits selected, to be typed over.
std::optional<QString> AskDigits(const QString& caption, const QString& label,
                                 const DigitsCheck& check = nullptr);

// What actually asks: by default the window above. Tests swap in their answers, which the check
// then takes or refuses as the window would (a refused answer is as Cancel). Returns the one it
// replaces; an empty one puts the window back.
using DigitsPrompt = std::function<std::optional<QString>(const QString& caption)>;
DigitsPrompt SetDigitsPrompt(DigitsPrompt prompt);

} // namespace Tallyforge
