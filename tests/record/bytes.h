#pragma once
// Texts in these tests are bytes: table columns hold QByteArray, which QCOMPARE prints, and
// the library takes and returns std::string.

#include <QByteArray>

#include <string>

inline QByteArray bytes(const std::string& text) {
    return QByteArray::fromStdString(text);
}
inline std::string stdText(const QByteArray& data) {
    return data.toStdString();
}

// The message of the exception of type E that call raises, or a marker when it raises none.
template <typename E, typename Call> QByteArray messageOf(Call call) {
    try {
        call();
    } catch (const E& error) {
        return bytes(error.message());
    }
    return "(nothing raised)";
}
