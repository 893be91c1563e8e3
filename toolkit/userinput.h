#pragma once
// What the user may put into a single-line edit of bytes, checked on every user change before
// the edit takes it:
// - a character that has no byte (nothing in Latin-1) is refused: nothing is inserted, so no
//   character ever turns into another one;
// - of a paste or a drop that holds a line break, only the text before the first break is
//   kept: a line never holds CR or LF;
// - under a length limit, a change that would make the text longer than the limit inserts
//   what fits, and is refused when nothing fits. A change that shortens a text the program
//   made longer than the limit is taken.
// Text the program sets is taken as it is: the edit is unmodified while it validates that.

#include <QValidator>

class QLineEdit;

class UserInput : public QValidator {
public:
    // `before` is the text as of the last accepted change; it is needed only with a limit.
    UserInput(QLineEdit* edit, const QString* before);

    void SetLimit(int length) { limit_ = length; }

    State validate(QString& input, int& cursor) const override;

private:
    QLineEdit* edit_;
    const QString* before_;
    int limit_ = -1; // none
};

// Sets a text limit that no program text can reach, in place of Qt's default of 32,767
// characters, which cuts what the program sets.
void LiftLengthLimit(QLineEdit* edit);
