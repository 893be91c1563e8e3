#pragma once
// A labelled edit with the notification rules the editor depends on:
// - SetBytes (the program) notifies OnChange once, and only when the text differs;
// - every change the user makes (typing, deleting, pasting, cutting, undoing) notifies once;
// - OnExit runs when the focus moves to another control of the same window, before that
//   control acts on the mouse press that moved it;
// - a typing limit counts bytes and binds only the user, never text the program sets;
// - no edit cuts text the program sets, however long (Qt's default maxLength would);
// - what the user enters stays one line of bytes: of a paste or drop only the text before its
//   first line break is kept, and a character that has no bytes in the code page is refused,
//   nothing inserted;
// - while its gate names a reason, no change of the user's is taken (SetUserGate);
// - a refused change beeps and notes why beside the edit, and so does a paste that was cut;
// - text the program sets shows its beginning.

#include "toolkit/dispatch.h"
#include "toolkit/note.h"

#include <QLineEdit>
#include <string>
#include <string_view>

class QLabel;

namespace Tallyforge {
class UserInput;

class Edit : public QLineEdit {
    Q_OBJECT
public:
    Edit(QWidget* parent, const QString& name);

    // The text as the bytes of the code page, as the item DB holds it (Qt's text() is the same
    // text as characters).
    std::string Bytes() const;
    void SetBytes(std::string_view text);

    // At most `length` bytes entered by the user; text set by the program stays whole. A paste
    // that would go beyond it inserts the whole characters that fit. `subject` names the field
    // in the note ("NAME holds at most 24 bytes").
    void SetUserMaxLength(int length, const QString& subject);
    // Characters the user may not type or paste into it (those already there stay); `why` is
    // the note.
    void SetUserRefused(const QString& characters, const QString& why);
    // A non-empty text the user leaves must begin with `first`; `why` is the note.
    void SetUserRequiredStart(QChar first, const QString& why);
    // Asked before every change of the user's: while it names a reason the change is refused
    // with that reason as the note. Program writes pass.
    void SetUserGate(ChangeGate gate);

    Notify OnChange;
    Notify OnExit;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Qt's own setter notifies nobody: out of reach, so that every program write goes through
    // SetBytes and its notification.
    using QLineEdit::setText;

    void UserEdited();

    UserInput* input_;
    QString known_; // the text as of the last accepted change, to tell what a user change adds
};

// An edit with its caption to the left: right edge 3 pixels before the edit, vertically
// centred on it, following the edit whenever it moves or is resized.
class LabeledEdit : public Edit {
    Q_OBJECT
public:
    LabeledEdit(QWidget* parent, const QString& name, const QString& caption);

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceLabel();
    QLabel* label_;
};

} // namespace Tallyforge
