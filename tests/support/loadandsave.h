#pragma once
// The load-and-save rows, shared by the POSIX and the Windows file tests: a file's bytes reach
// the line store, the lines go back as CR LF lines, and a NUL byte ends the text. A system's
// test may add rows of its own after these.

#include <QByteArray>
#include <QByteArrayList>
#include <QTest>

namespace Tallyforge {

inline void addLoadAndSaveRows() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<int>("nulLine"); // where a NUL byte ended the text, for the report; 0: none

    QTest::newRow("mixed breaks stay as they were")
        << QByteArray("// weapons\r\n1101,Sword,Sword,4,100\n\r1102,Falchion\r")
        << QByteArrayList{"// weapons", "1101,Sword,Sword,4,100", "", "1102,Falchion"}
        << QByteArray("// weapons\r\n1101,Sword,Sword,4,100\n\r1102,Falchion\r") << 0;
    QTest::newRow("LF file without a final break stays so")
        << QByteArray("501,Red\n// heal\n502,Orange")
        << QByteArrayList{"501,Red", "// heal", "502,Orange"}
        << QByteArray("501,Red\n// heal\n502,Orange") << 0;
    QTest::newRow("empty file saves empty")
        << QByteArray() << QByteArrayList{} << QByteArray() << 0;
    QTest::newRow("NUL inside a line keeps the bytes before it")
        << QByteArray("501,Red\r\n502,Ora\0nge\r\n503,Yellow\r\n", 34)
        << QByteArrayList{"501,Red", "502,Ora"} << QByteArray("501,Red\r\n502,Ora") << 2;
}

} // namespace Tallyforge
