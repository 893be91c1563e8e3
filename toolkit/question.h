#pragma once
// A question to the user with Yes and No, captioned with the application title, like the error
// report; tests swap the display for one that answers from a script.

#include <functional>
#include <string>

// Asks the question (UTF-8) and blocks until the user answers: true for Yes.
bool AskYesNo(const std::string& question);

// What actually asks: by default a QMessageBox with Yes and No, No the default button. It gets
// the caption and the text as they are shown, in UTF-8.
using QuestionDisplay = std::function<bool(const std::string& caption, const std::string& text)>;
QuestionDisplay SetQuestionDisplay(QuestionDisplay display);
