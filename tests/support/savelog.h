#pragma once
// A record of the save's log (category tallyforge.save): install recordSaveLog as the message
// handler around a save, then read what it wrote.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QtGlobal>

namespace Tallyforge {

// The lines of the save's log this process wrote.
inline QByteArrayList& recordedSaveLogLines() {
    static QByteArrayList lines;
    return lines;
}

inline QByteArray recordedSaveLog() {
    return recordedSaveLogLines().join('\n');
}

inline void recordSaveLog(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (context.category != nullptr && QByteArray(context.category) == "tallyforge.save") {
        recordedSaveLogLines().append(message.toUtf8());
    }
}

} // namespace Tallyforge
