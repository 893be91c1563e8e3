#pragma once
// The editor's texts are bytes (std::string). Tests compare them as QByteArray, which prints
// them readably when a comparison fails, or show them as QString, one character per byte.

#include <QByteArray>
#include <QString>

#include <string_view>

namespace Tallyforge {

inline QByteArray bytes(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace Tallyforge
