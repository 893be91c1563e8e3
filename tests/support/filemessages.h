#pragma once
// The messages of a file that cannot be opened or created, as the file layer words them.

#include <QByteArray>
#include <QString>

namespace Tallyforge {

inline QByteArray expectedOpenError(const QString& path) {
    return "Cannot open file " + path.toUtf8();
}

inline QByteArray expectedCreateError(const QString& path) {
    return "Cannot create file " + path.toUtf8();
}

} // namespace Tallyforge
