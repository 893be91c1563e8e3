#pragma once
// Driving controls the way a user does: focus by mouse click, text by key presses. Every
// keystroke is a user change of the edit, as it would be at the keyboard.

#include <QLineEdit>
#include <QtTest>

namespace Tallyforge {

// A mouse click in the middle of a control: it takes the focus as a user's click would.
inline void clickOn(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// A click on the check square of a check box.
inline void clickBox(QWidget* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// A key press and release that types `text`, as a keyboard of that language does: QTest's own
// key clicks know only ASCII.
inline void typeKey(QWidget* target, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// Clicks into the edit, selects its whole text and types `text` over it, key by key.
inline void retype(QLineEdit* edit, const QString& text) {
    clickOn(edit);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) {
        QTest::keyClick(edit, Qt::Key_Delete);
    } else {
        QTest::keyClicks(edit, text);
    }
}

// Clicks into the edit, puts the cursor at the end and types `text`.
inline void typeAtEnd(QLineEdit* edit, const QString& text) {
    clickOn(edit);
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, text);
}

} // namespace Tallyforge
