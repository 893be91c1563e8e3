#include "toolkit/combobox.h"

#include "toolkit/bytes.h"
#include "toolkit/userinput.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QWheelEvent>

namespace Tallyforge {

ComboBox::ComboBox(QWidget* parent, const QString& name, const QStringList& entries)
    : QComboBox(parent) {
    setObjectName(name);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert); // Enter must never add the typed text as an entry
    setCompleter(nullptr);                // completion is ours: case-insensitive, no popup
    // The wheel must not take the focus on its way past: see wheelEvent.
    setFocusPolicy(Qt::StrongFocus);
    addItems(entries);
    setCurrentIndex(-1);
    LiftLengthLimit(lineEdit());
    input_ = new UserInput(lineEdit(), &editText_);
    lineEdit()->setValidator(input_);
    connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        editText_ = text; // after the validator took it
    });
    // Leaving the edit part would pick the entry that its text spells, if none is selected:
    // only a user pick or typing selects an entry.
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
    connect(lineEdit(), &QLineEdit::textEdited, this, &ComboBox::UserTyped);
    connect(this, &QComboBox::activated, this, &ComboBox::UserPicked);
}

void ComboBox::SetUserGate(ChangeGate gate) {
    gate_ = gate;
    input_->SetGate(std::move(gate));
}

bool ComboBox::Refused() {
    const QString why = gate_ ? gate_() : QString();
    if (why.isEmpty()) {
        return false;
    }
    RefuseInput(this, why);
    return true;
}

void ComboBox::KeepShown() {
    kept_ = {currentIndex(), lineEdit()->text(), lineEdit()->cursorPosition()};
}

void ComboBox::SetItemIndex(int index) {
    if (index < 0 || index >= count()) {
        index = -1;
    }
    if (index == currentIndex()) {
        return;
    }
    const QSignalBlocker blocker(this);
    setCurrentIndex(index);
    lineEdit()->setCursorPosition(0); // show the entry's beginning, not its end
}

std::string ComboBox::Text() const {
    return FromQt(currentText());
}

void ComboBox::SelectKeepingText(int index, const QString& shown, int cursor) {
    const QSignalBlocker blocker(this);
    setCurrentIndex(index); // also rewrites the edit part: put back what the user sees
    if (lineEdit()->text() != shown) {
        lineEdit()->setText(shown);
    }
    lineEdit()->setCursorPosition(cursor);
}

void ComboBox::UserTyped(const QString& typed) {
    if (inBackspace_) {
        return;
    }
    const int before = currentIndex();
    const int found = typed.isEmpty() ? -1 : findText(typed, Qt::MatchStartsWith);
    if (found < 0) {
        SelectKeepingText(-1, typed, lineEdit()->cursorPosition());
        DispatchNotify(OnChange, this);
        return;
    }
    const QString entry = itemText(found);
    {
        const QSignalBlocker blocker(this);
        setCurrentIndex(found);
        lineEdit()->setText(entry);
        lineEdit()->setSelection(static_cast<int>(entry.size()),
                                 -static_cast<int>(entry.size() - typed.size()));
    }
    if (found != before) {
        DispatchNotify(OnChange, this);
    }
}

void ComboBox::UserPicked() {
    // Qt has already selected the entry: a refused pick is put back as it was shown.
    if (Refused()) {
        SelectKeepingText(kept_.index, kept_.text, kept_.cursor);
        return;
    }
    // The picked entry is shown from its beginning, selected whole, as a drop-down does.
    lineEdit()->end(false);
    lineEdit()->home(true);
    DispatchNotify(OnChange, this);
}

void ComboBox::showPopup() {
    QAbstractItemView* list = view();
    const int frame = 2 * list->frameWidth();
    const int scrollBar = list->verticalScrollBar()->sizeHint().width();
    list->setMinimumWidth(list->sizeHintForColumn(0) + scrollBar + frame);
    KeepShown(); // a pick from the list may be refused
    QComboBox::showPopup();
}

void ComboBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Backspace) {
        KeepShown(); // an arrow key may pick an entry, which may be refused
        QComboBox::keyPressEvent(event);
        return;
    }
    if (Refused()) {
        return;
    }
    {
        const QScopedValueRollback inBackspace(inBackspace_, true);
        QComboBox::keyPressEvent(event);
    }
    SelectKeepingText(-1, lineEdit()->text(), lineEdit()->cursorPosition());
    DispatchNotify(OnChange, this);
}

void ComboBox::wheelEvent(QWheelEvent* event) {
    // The wheel turns the entries only of the drop-down that has the focus: one turned while
    // scrolling past over it would change the item by a slip.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    KeepShown();
    QComboBox::wheelEvent(event);
}

} // namespace Tallyforge
