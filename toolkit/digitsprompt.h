#pragma once
// A small modal window that asks for a whole number: an edit that takes the digits 0-9 only
// (at most ten), OK and Cancel.

#include <QString>
#include <functional>
#include <optional>

namespace Tallyforge {

// The digits typed and confirmed with OK; nothing on Cancel or with the edit empty.
std::optional<QString> AskDigits(const QString& caption, const QString& label);

// What actually asks: by default the window above. Tests swap in their answers. Returns the one
// it replaces; an empty one puts the window back.
using DigitsPrompt = std::function<std::optional<QString>(const QString& caption)>;
DigitsPrompt SetDigitsPrompt(DigitsPrompt prompt);

} // namespace Tallyforge
