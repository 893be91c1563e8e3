#pragma once
// A labelled edit with the notification rules the editor depends on:
// - SetText (the program) notifies OnChange once, and only when the text differs;
// - every change the user makes (typing, deleting, pasting, cutting, undoing) notifies once;
// - OnExit runs when the focus moves to another control of the same window, before that
//   control acts on the mouse press that moved it;
// - a typing limit binds only the user, never text the program sets.

#include "toolkit/dispatch.h"

#include <QLineEdit>
#include <string>
#include <string_view>

class QLabel;

class Edit : public QLineEdit {
    Q_OBJECT
public:
    Edit(QWidget* parent, const QString& name);

    std::string Text() const;
    void SetText(std::string_view text);

    // At most `length` characters entered by the user; text set by the program stays whole.
    void SetUserMaxLength(int length);

    // Places the edit in its parent's client coordinates.
    void Place(int left, int top, int width, int height);

    Notify OnChange;
    Notify OnExit;

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    class UserLengthLimit;
    void userEdited();

    std::string known_; // the text as of the last accepted change, for the typing limit
};

// An edit with its caption to the left: right edge 3 pixels before the edit, vertically
// centred on it, following the edit whenever it moves or is resized.
class LabeledEdit : public Edit {
    Q_OBJECT
public:
    LabeledEdit(QWidget* parent, const QString& name, const QString& caption);

    QLabel* EditLabel() const { return label_; }

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeLabel();
    QLabel* label_;
};
