#include "toolkit/edit.h"

#include "toolkit/bytes.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QValidator>

// Refuses a user change that makes the text longer than the limit, unless it shrinks it.
// While the text is unmodified (just set by the program) it accepts anything, so that a long
// program text counts as valid input and a longer user change of it is undone by the edit.
class Edit::UserLengthLimit : public QValidator {
public:
    UserLengthLimit(Edit* edit, int length) : QValidator(edit), edit_(edit), length_(length) {}

    State validate(QString& input, int&) const override {
        if (!edit_->isModified()) {
            return Acceptable;
        }
        const auto size = static_cast<std::size_t>(input.size());
        if (size <= static_cast<std::size_t>(length_) || size < edit_->known_.size()) {
            return Acceptable;
        }
        return Invalid;
    }

private:
    Edit* edit_;
    int length_;
};

Edit::Edit(QWidget* parent, const QString& name) : QLineEdit(parent) {
    setObjectName(name);
    connect(this, &QLineEdit::textEdited, this, &Edit::userEdited);
}

std::string Edit::Text() const {
    return FromQt(text());
}

void Edit::SetText(std::string_view text) {
    if (Text() == text) {
        return;
    }
    {
        const QSignalBlocker blocker(this);
        setText(ToQt(text));
        known_ = std::string(text);
    }
    if (OnChange) {
        OnChange(this); // the program's own call: a failure travels up to the caller
    }
}

void Edit::SetUserMaxLength(int length) {
    setValidator(new UserLengthLimit(this, length));
}

void Edit::Place(int left, int top, int width, int height) {
    setGeometry(left, top, width, height);
}

void Edit::userEdited() {
    known_ = FromQt(text());
    if (ToQt(known_) != text()) {
        // A typed character with no byte: show the '?' that the line will hold.
        const QSignalBlocker blocker(this);
        const int cursor = cursorPosition();
        setText(ToQt(known_));
        setCursorPosition(cursor);
        setModified(true);
    }
    dispatchNotify(OnChange, this);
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
        dispatchNotify(OnExit, this);
    }
}

LabeledEdit::LabeledEdit(QWidget* parent, const QString& name, const QString& caption)
    : Edit(parent, name), label_(new QLabel(caption, parent)) {
    label_->setBuddy(this);
    label_->adjustSize();
}

void LabeledEdit::moveEvent(QMoveEvent* event) {
    Edit::moveEvent(event);
    placeLabel();
}

void LabeledEdit::resizeEvent(QResizeEvent* event) {
    Edit::resizeEvent(event);
    placeLabel();
}

void LabeledEdit::placeLabel() {
    constexpr int spacing = 3;
    const QSize size = label_->sizeHint();
    label_->setGeometry(x() - spacing - size.width(), y() + (height() - size.height()) / 2,
                        size.width(), size.height());
}
