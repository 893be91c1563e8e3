#pragma once
// Questions the user answers with Yes or No, in a modal message box captioned with the
// application title; No is the default, so that Enter alone never says yes to what cannot be
// undone.

#include <QString>
#include <functional>
#include <string>

namespace Tallyforge {

// Asks; true when the user answered Yes.
bool AskYesNo(const QString& text);

// What actually asks: by default a QMessageBox. Tests swap in their answers. It gets the caption
// and the text as they are shown, in UTF-8. Returns the one it replaces; an empty one puts the
// message box back.
using QuestionDisplay = std::function<bool(const std::string& caption, const std::string& text)>;
QuestionDisplay SetQuestionDisplay(QuestionDisplay display);

// Asks whether to save changes before they would be dropped, with the buttons "&Save",
// "&Discard" and "Cancel" (Save the default, Esc and the close button Cancel).
enum class SaveAnswer { Save, Discard, Cancel };
SaveAnswer AskSaveDiscardCancel(const QString& text);

// What actually asks that; as for SetQuestionDisplay.
using SaveQuestionDisplay =
    std::function<SaveAnswer(const std::string& caption, const std::string& text)>;
SaveQuestionDisplay SetSaveQuestionDisplay(SaveQuestionDisplay display);

} // namespace Tallyforge
