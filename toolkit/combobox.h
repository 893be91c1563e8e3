#pragma once
// An editable drop-down with fixed entries and the notification rules the editor depends on:
// - SetItemIndex (the program) never notifies; an index outside the entries selects none (-1);
// - a user pick (mouse, keyboard, wheel) notifies after the index changed; the wheel picks only
//   while the drop-down has the focus;
// - typing completes, without regard to case, to the first entry the typed text begins, and
//   notifies when that changes the selected entry; text that begins no entry selects none and
//   notifies;
// - Backspace selects no entry and notifies;
// - while its gate names a reason, no change of the user's is taken: a pick, typing and
//   Backspace leave the index and the text as they were, beep and note why beside it.
// The program reads the selected index, never the edit part's text.

#include "toolkit/dispatch.h"
#include "toolkit/note.h"

#include <QComboBox>
#include <string>

namespace Tallyforge {
class UserInput;

class ComboBox : public QComboBox {
    Q_OBJECT
public:
    ComboBox(QWidget* parent, const QString& name, const QStringList& entries);

    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index);
    std::string Text() const;

    Notify OnChange;

    // Asked before every change of the user's; program writes pass.
    void SetUserGate(ChangeGate gate);

    // The drop-down list is as wide as its longest entry, not only as wide as the box.
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Qt's own index setters: out of reach, so that the program selects through SetItemIndex,
    // which keeps an index outside the entries from selecting anything.
    using QComboBox::setCurrentIndex;
    using QComboBox::setCurrentText;
    using QComboBox::setEditText;

    void UserTyped(const QString& typed);
    void UserPicked();
    // Selects an entry (or none) while keeping what the edit part shows.
    void SelectKeepingText(int index, const QString& shown, int cursor);

    // What the drop-down shows, kept as a user's pick begins so that a refused one is put back.
    struct Shown {
        int index = -1;
        QString text;
        int cursor = 0;
    };
    void KeepShown();
    // Whether the gate refuses a change now; if so, says why.
    bool Refused();

    bool inBackspace_ = false;
    ChangeGate gate_;
    Shown kept_;
    QString editText_; // the edit part's text as of its last change, to tell what typing adds
    UserInput* input_ = nullptr;
};

} // namespace Tallyforge
