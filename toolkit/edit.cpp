#include "toolkit/edit.h"

#include "toolkit/bytes.h"
#include "toolkit/userinput.h"

#include <QApplication>
#include <QDropEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QScopedValueRollback>

namespace Tallyforge {

Edit::Edit(QWidget* parent, const QString& name)
    : QLineEdit(parent), input_(new UserInput(this, &known_)) {
    setObjectName(name);
    LiftLengthLimit(this);
    setValidator(input_);
    connect(this, &QLineEdit::textEdited, this, &Edit::UserEdited);
}

std::string Edit::Bytes() const {
    return FromQt(text());
}

void Edit::SetBytes(std::string_view text) {
    if (Bytes() == text) {
        return;
    }
    {
        const QSignalBlocker blocker(this);
        known_ = ToQt(text);
        setText(known_);
        setCursorPosition(0); // show the beginning, as for any text the program writes
    }
    if (OnChange) {
        OnChange(this); // the program's own call: a failure travels up to the caller
    }
}

void Edit::SetUserMaxLength(int length, const QString& subject) {
    input_->SetLimit(length, subject);
}

void Edit::SetUserRefused(const QString& characters, const QString& why) {
    input_->SetRefused(characters, why);
}

void Edit::SetUserRequiredStart(QChar first, const QString& why) {
    input_->SetRequiredStart(first, why);
}

void Edit::SetUserGate(ChangeGate gate) {
    input_->SetGate(std::move(gate));
}

void Edit::UserEdited() {
    // The edit's own undo and redo keep their text whatever the validator says: a change the
    // gate refuses is put back here. The validator saw it first and has said why.
    if (!input_->GateRefusal().isEmpty()) {
        const QSignalBlocker blocker(this);
        setText(known_);
        return;
    }
    known_ = text();
    DispatchNotify(OnChange, this);
}

void Edit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!OnExit) {
        return;
    }
    switch (event->reason()) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
        break;
    default:
        return; // another window became active, or a popup opened: the focus did not move on
    }
    // Qt already made the new widget the focus widget when it tells the old one.
    const QWidget* next = QApplication::focusWidget();
    if (next != nullptr && next != this && next->window() == window()) {
        DispatchNotify(OnExit, this);
    }
}

void Edit::dropEvent(QDropEvent* event) {
    // A drag from the program's own edits may carry substitutes, which stand for its bytes.
    const QScopedValueRollback inside(DroppingFromInside(), event->source() != nullptr);
    QLineEdit::dropEvent(event);
}

LabeledEdit::LabeledEdit(QWidget* parent, const QString& name, const QString& caption)
    : Edit(parent, name), label_(new QLabel(caption, parent)) {
    label_->setBuddy(this);
    label_->adjustSize();
}

void LabeledEdit::moveEvent(QMoveEvent* event) {
    Edit::moveEvent(event);
    PlaceLabel();
}

void LabeledEdit::resizeEvent(QResizeEvent* event) {
    Edit::resizeEvent(event);
    PlaceLabel();
}

void LabeledEdit::PlaceLabel() {
    constexpr int spacing = 3;
    const QSize size = label_->sizeHint();
    label_->setGeometry(x() - spacing - size.width(), y() + (height() - size.height()) / 2,
                        size.width(), size.height());
}

} // namespace Tallyforge
