#pragma once
// The changed-on-disk rows, shared by the Linux and the Windows file tests: another program's
// change after the load is seen, and not overwritten until the caller says it may; the
// program's own save is no such change. Only how a file is replaced by another differs.

#include "itemdb/itemdbfile.h"
#include "tests/support/files.h"
#include "tests/support/storeof.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

#include <functional>

namespace Tallyforge {

inline void addChangedOnDiskRows() {
    QTest::addColumn<QString>("change"); // what another program does after the load
    QTest::addColumn<bool>("changed");
    QTest::newRow("nothing") << QString() << false;
    QTest::newRow("rewrites the text") << QStringLiteral("rewrite") << true;
    // The times cannot tell: the text itself does.
    QTest::newRow("rewrites the text, same size, time put back")
        << QStringLiteral("rewrite keeping the time") << true;
    QTest::newRow("replaces the file by a rename") << QStringLiteral("replace") << true;
    QTest::newRow("removes the file") << QStringLiteral("remove") << false; // nothing to lose
}

// Runs the current row on a file at `path`; `replace` moves a file over another.
inline void checkChangedOnDisk(const QString& path,
                               const std::function<bool(const QString&, const QString&)>& replace) {
    QFETCH(QString, change);
    QFETCH(bool, changed);

    QVERIFY(writeFile(path, "1101,Sword\r\n"));
    ReadItemDbFile(path);
    QVERIFY(!ChangedOnDisk(path));
    if (change == QStringLiteral("rewrite")) {
        QVERIFY(writeFile(path, "1101,Sword of another program\r\n"));
    } else if (change == QStringLiteral("rewrite keeping the time")) {
        const QDateTime modified = QFileInfo(path).lastModified();
        QVERIFY(writeFile(path, "1101,Swore\r\n"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    } else if (change == QStringLiteral("replace")) {
        QVERIFY(writeFile(path + QStringLiteral(".other"), "1101,Sword of another program\r\n"));
        QVERIFY(replace(path + QStringLiteral(".other"), path));
    } else if (change == QStringLiteral("remove")) {
        QVERIFY(QFile::remove(path));
    }
    const QByteArray before = readFile(path);
    const std::optional<FileIdentity> seen = ChangedOnDisk(path);
    QCOMPARE(seen.has_value(), changed);

    if (changed) {
        QVERIFY(WriteItemDbFile(path, storeOf("2,Mine\n")) == SaveOutcome::ChangedOnDisk);
        QCOMPARE(readFile(path), before);
        SaveOptions options;
        options.overwrite = seen;
        QVERIFY(WriteItemDbFile(path, storeOf("2,Mine\n"), options) == SaveOutcome::Saved);
    } else {
        QVERIFY(WriteItemDbFile(path, storeOf("2,Mine\n")) == SaveOutcome::Saved);
    }
    QCOMPARE(readFile(path), QByteArray("2,Mine\n"));
    QVERIFY(!ChangedOnDisk(path)); // its own save
    QVERIFY(WriteItemDbFile(path, storeOf("3,Mine again\n")) == SaveOutcome::Saved);
    QVERIFY(!ChangedOnDisk(path));
}

} // namespace Tallyforge
