#pragma once
// The list's lines as text, one character per byte, for comparing with QStringList literals.

#include "app/form1.h"

#include <QStringList>

inline QStringList listLines(const TForm1& form) {
    QStringList lines;
    for (std::size_t i = 0; i < form.ListBoxI->Count(); ++i) {
        const std::string_view line = form.ListBoxI->Line(i);
        lines << QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
    }
    return lines;
}
