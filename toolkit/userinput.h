#pragma once
// What the user may put into a single-line edit of bytes, checked on every user change before
// the edit takes it:
// - a character that has no bytes in the code page is refused: nothing is inserted, so no
//   character ever turns into another one;
// - a substitute (the character a byte with no character of its own shows as) is taken only
//   from the program's own text: copied or dragged from one of its edits; typed or pasted
//   from outside it is refused, so that it cannot stand for a byte the user never had;
// - of a paste or a drop that holds a line break, only the text before the first break is
//   kept: a line never holds CR or LF;
// - under a length limit in bytes, a change that would make the text longer than the limit
//   inserts the whole characters that fit, and is refused when none fits. A change that
//   shortens a text the program made longer than the limit is taken.
// - a change whose text, turned into bytes and shown again, is not that same text is refused
//   (after a lone lead byte of a double-byte code page a typed character would join it and
//   read back as another one);
// - characters an edit is told to refuse are refused where the change inserts them, and an
//   edit told so refuses a non-empty text that does not begin with its required character;
// - while the edit's gate names a reason, every change is refused.
// A refused change beeps and shows a note that says why (toolkit/note.h); so does a change that
// was cut. Text the program sets is taken as it is: the edit is unmodified while it validates
// that.

#include "toolkit/note.h"

#include <QString>
#include <QValidator>

#include <utility>

class QLineEdit;

namespace Tallyforge {

class UserInput : public QValidator {
public:
    // `before` is the text as of the last accepted change; without it, the whole text counts
    // as inserted.
    UserInput(QLineEdit* edit, const QString* before);

    // `subject` names what the limit holds in the notes ("NAME holds at most 24 bytes").
    void SetLimit(int bytes, const QString& subject);
    // `why` is the note a refused character shows.
    void SetRefused(const QString& characters, const QString& why);
    void SetRequiredStart(QChar first, const QString& why);
    void SetGate(ChangeGate gate) { gate_ = std::move(gate); }

    // Why the gate refuses a change now; empty when it takes one.
    QString GateRefusal() const { return gate_ ? gate_() : QString(); }

    State validate(QString& input, int& cursor) const override;

private:
    State Refuse(const QString& why) const;
    State LimitInserted(QString& input, int& cursor, qsizetype start) const;

    QLineEdit* edit_;
    const QString* before_;
    int limit_ = -1; // none
    QString limitSubject_;
    QString refused_;
    QString refusedWhy_;
    QChar requiredStart_; // null: none
    QString requiredWhy_;
    ChangeGate gate_;
};

// Sets a text limit that no program text can reach, in place of Qt's default of 32,767
// characters, which cuts what the program sets.
void LiftLengthLimit(QLineEdit* edit);

// Set while a drop that comes from one of the program's own edits is taken.
bool& DroppingFromInside();

} // namespace Tallyforge
