#pragma once
// What the editor tests share on top of FormFixture: the list's lines and the reports shown so
// far, in forms a failing comparison prints readably. They add no behaviour of their own.

#include "tests/support/bytes.h"
#include "tests/support/children.h"
#include "tests/support/fieldorder.h"
#include "tests/support/formfixture.h"
#include "tests/support/notes.h"
#include "tests/support/useractions.h"

#include <QByteArray>
#include <QtTest>

#include <string>
#include <vector>

namespace Tallyforge {

namespace editortest {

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

} // namespace editortest

} // namespace Tallyforge
