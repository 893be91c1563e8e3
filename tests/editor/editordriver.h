#pragma once
// Small helpers for driving the main window the way a user does: focus by mouse click, text by
// key presses. They build on FormFixture and add no behaviour of their own.

#include "tests/support/fieldorder.h"
#include "tests/support/formfixture.h"

#include <QAbstractItemView>
#include <QByteArray>
#include <QLineEdit>
#include <QtTest>

#include <string>
#include <vector>

namespace editortest {

// Lines and texts are bytes; QByteArray prints them readably when a comparison fails.
inline QByteArray bytes(const std::string& text) {
    return QByteArray::fromStdString(text);
}
inline QByteArray bytes(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Every error report shown so far, one per line, so that a failing comparison shows them.
inline QByteArray reportsText(const FormFixture& f) {
    QByteArray text;
    for (const std::string& report : f.reports) {
        text += QByteArray::fromStdString(report) + '\n';
    }
    return text;
}

inline std::vector<std::string> allLines(const FormFixture& f) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < f.form->ListBoxI->Count(); ++i) {
        lines.emplace_back(f.form->ListBoxI->Line(i));
    }
    return lines;
}

// A mouse click in the middle of a control: it takes the focus as a user's click would.
inline void clickOn(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// A click on the check square of a check box.
inline void clickBox(QWidget* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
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

} // namespace editortest
