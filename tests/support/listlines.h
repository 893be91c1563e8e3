#pragma once
// The list's lines as text, one character per byte, for comparing with QStringList literals.

#include "app/form1.h"
#include "tests/support/bytes.h"

#include <QStringList>

namespace Tallyforge {

inline QStringList listLines(const TForm1& form) {
    QStringList lines;
    for (std::size_t i = 0; i < form.ListBoxI->Count(); ++i) {
        lines << latin1(form.ListBoxI->Line(i));
    }
    return lines;
}

} // namespace Tallyforge
