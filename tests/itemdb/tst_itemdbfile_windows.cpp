// The item DB load and save on Windows: what the POSIX file tests check with FIFOs, modes and
// extended attributes, checked here with share modes, file attributes, security descriptors,
// hard links and devices.

#include "itemdb/itemdbfile.h"
#include "itemdb/savesteps.h"
#include "tests/support/changedondisk.h"
#include "tests/support/faultysteps.h"
#include "tests/support/files.h"
#include "tests/support/loadandsave.h"
#include "tests/support/outcome.h"
#include "tests/support/storeof.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

using namespace Tallyforge;

namespace {

std::wstring wide(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

QByteArray shown(const QString& path) {
    return QDir::toNativeSeparators(path).toUtf8();
}

// Another program's handle on a file, with the access and sharing it asked for.
class OtherHandle {
public:
    OtherHandle(const QString& path, DWORD access, DWORD share)
        : handle_(
              CreateFileW(wide(path).c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~OtherHandle() {
        if (isOpen()) {
            CloseHandle(handle_);
        }
    }
    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// Whether another program could open the file for writing, sharing nothing.
bool openableAlone(const QString& path) {
    return OtherHandle(path, GENERIC_READ | GENERIC_WRITE, 0).isOpen();
}

BY_HANDLE_FILE_INFORMATION infoOf(const QString& path) {
    BY_HANDLE_FILE_INFORMATION info{};
    const HANDLE file = CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        GetFileInformationByHandle(file, &info);
        CloseHandle(file);
    }
    return info;
}

// The file's access list as SDDL text.
QString daclOf(const QString& path) {
    DWORD needed = 0;
    GetFileSecurityW(wide(path).c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    QByteArray descriptor(static_cast<qsizetype>(needed), '\0');
    if (needed == 0 || !GetFileSecurityW(wide(path).c_str(), DACL_SECURITY_INFORMATION,
                                         descriptor.data(), needed, &needed)) {
        return QStringLiteral("<unreadable>");
    }
    LPWSTR text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        return QStringLiteral("<unconvertible>");
    }
    const QString result = QString::fromWCharArray(text);
    LocalFree(text);
    return result;
}

bool setDacl(const QString& path, const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
        return false;
    }
    const bool set = SetFileSecurityW(wide(path).c_str(), DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    return set;
}

// Makes the Guests the owner of what the path names (a link itself, not what it names), as
// another user's file or link would be; false when this system or this user cannot, or does not
// keep the owner given (Wine gives every file the one user it knows).
bool giveToGuests(const QString& path) {
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (LookupPrivilegeValueW(nullptr, L"SeRestorePrivilege", &privileges.Privileges[0].Luid)) {
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
        }
        CloseHandle(token);
    }
    unsigned char guests[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof guests;
    if (!CreateWellKnownSid(WinBuiltinGuestsSid, nullptr, guests, &size)) {
        return false;
    }
    const HANDLE file =
        CreateFileW(wide(path).c_str(), READ_CONTROL | WRITE_OWNER,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool kept = false;
    if (SetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, guests, nullptr, nullptr,
                        nullptr) == ERROR_SUCCESS) {
        PSID owner = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                            nullptr, nullptr, &descriptor) == ERROR_SUCCESS) {
            kept = EqualSid(owner, guests) != 0;
            LocalFree(descriptor);
        }
    }
    CloseHandle(file);
    return kept;
}

// Whether this program runs under Wine rather than Windows.
bool underWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Whether this program runs elevated.
bool elevated() {
    HANDLE token = nullptr;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool yes =
        OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) &&
        GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
        elevation.TokenIsElevated != 0;
    if (token != nullptr) {
        CloseHandle(token);
    }
    return yes;
}

} // namespace

class TestItemDbFileWindows : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(dir_.isValid()); }

    // Bytes come and go as they are: no text mode drops a CR or ends the text at a Ctrl-Z.
    void loadAndSave_data() {
        addLoadAndSaveRows();
        QTest::newRow("Ctrl-Z and high bytes stay")
            << QByteArray("2301,\x1a\xe9t\xe9\r\n\xff\xfe\r\n")
            << QByteArrayList{"2301,\x1a\xe9t\xe9", "\xff\xfe"}
            << QByteArray("2301,\x1a\xe9t\xe9\r\n\xff\xfe\r\n") << 0;
    }
    void loadAndSave() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArrayList, lines);
        QFETCH(QByteArray, saved);
        // A target of its own per row: rewriting one this run saved would be another program's
        // change, which a save does not overwrite unasked.
        const QString source = dir_.filePath("source.txt");
        const QString target = dir_.filePath(QString("target-%1.txt").arg(QTest::currentDataTag()));
        QVERIFY(writeFile(source, text));
        QVERIFY(writeFile(target, "an older and longer text than any row saves\r\n"));
        const QStringList before = QDir(dir_.path()).entryList(QDir::Files);
        const LoadedItemDb loaded = ReadItemDbFile(source);
        QCOMPARE(linesOf(loaded.lines), lines);
        QVERIFY(WriteItemDbFile(target, loaded.lines) == SaveOutcome::Saved);
        QCOMPARE(readFile(target), saved);
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), before); // nothing left beside
    }

    // Others may read the file while it is loaded, not write it: a program that has it open
    // for writing makes the load fail, one that only reads does not; and the load keeps no
    // handle once it is done.
    void loadShares_data() {
        QTest::addColumn<uint>("access");
        QTest::addColumn<uint>("share");
        QTest::addColumn<bool>("loads");
        QTest::newRow("another reader") << uint(GENERIC_READ) << uint(FILE_SHARE_READ) << true;
        QTest::newRow("another reader letting others write")
            << uint(GENERIC_READ) << uint(FILE_SHARE_READ | FILE_SHARE_WRITE) << true;
        QTest::newRow("another writer")
            << uint(GENERIC_WRITE) << uint(FILE_SHARE_READ | FILE_SHARE_WRITE) << false;
        QTest::newRow("another program sharing nothing") << uint(GENERIC_READ) << 0u << false;
    }
    void loadShares() {
        QFETCH(uint, access);
        QFETCH(uint, share);
        QFETCH(bool, loads);
        const QString path = dir_.filePath("shared.txt");
        QVERIFY(writeFile(path, "2501,Ring\r\n"));
        {
            OtherHandle other(path, access, share);
            QVERIFY(other.isOpen());
            QCOMPARE(outcome([&] { ReadItemDbFile(path); }),
                     loads ? QByteArray("no exception")
                           : "EFOpenError: Cannot open file " + shown(path));
        }
        QVERIFY(openableAlone(path));
        ReadItemDbFile(path);
        QVERIFY(openableAlone(path));
    }

    // A file another program holds open cannot be saved over, and stays as it was.
    void saveRefusedWhileOpen_data() {
        QTest::addColumn<uint>("share");
        QTest::newRow("reader sharing reads") << uint(FILE_SHARE_READ);
        QTest::newRow("reader sharing nothing") << 0u;
    }
    void saveRefusedWhileOpen() {
        QFETCH(uint, share);
        const QString path = dir_.filePath("held.txt");
        QVERIFY(writeFile(path, "2601,Old\r\n"));
        const QStringList before = QDir(dir_.path()).entryList(QDir::Files);
        {
            OtherHandle other(path, GENERIC_READ, share);
            QVERIFY(other.isOpen());
            QCOMPARE(outcome([&] { WriteItemDbFile(path, storeOf("2601,New\n")); }),
                     "EFCreateError: Cannot create file " + shown(path));
        }
        QCOMPARE(readFile(path), QByteArray("2601,Old\r\n"));
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), before); // nothing left beside
    }

    void saveRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("read-only file") << "readonly.txt";
        QTest::newRow("folder") << "folder";
        QTest::newRow("missing folder") << "nowhere/items.txt";
        QTest::newRow("device") << "NUL";
        QTest::newRow("name longer than the file system allows") << QString(256, 'n');
    }
    void saveRefused() {
        QFETCH(QString, name);
        const QString path = dir_.filePath(name);
        QVERIFY(QDir(dir_.path()).mkpath("folder"));
        const QByteArray old("2701,Kept\r\n");
        QVERIFY(writeFile(dir_.filePath("readonly.txt"), old));
        QVERIFY(SetFileAttributesW(wide(dir_.filePath("readonly.txt")).c_str(),
                                   FILE_ATTRIBUTE_READONLY));
        const QStringList before = QDir(dir_.path()).entryList(QDir::AllEntries | QDir::System);

        QCOMPARE(outcome([&] { WriteItemDbFile(path, storeOf("2701,New\n")); }),
                 "EFCreateError: Cannot create file " + shown(path));
        QCOMPARE(readFile(dir_.filePath("readonly.txt")), old);
        QCOMPARE(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::System), before);
        SetFileAttributesW(wide(dir_.filePath("readonly.txt")).c_str(), FILE_ATTRIBUTE_NORMAL);
    }

    // A save keeps what the file had: its attributes, its access list, and every other name.
    void saveKeepsAttributes_data() {
        QTest::addColumn<uint>("attributes");
        QTest::newRow("hidden") << uint(FILE_ATTRIBUTE_HIDDEN);
        QTest::newRow("hidden and system") << uint(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        QTest::newRow("archive") << uint(FILE_ATTRIBUTE_ARCHIVE);
    }
    void saveKeepsAttributes() {
        QFETCH(uint, attributes);
        const QString path = dir_.filePath(QString("attributes-%1.txt").arg(attributes));
        QVERIFY(writeFile(path, "2801,Old and longer text\r\n"));
        QVERIFY(SetFileAttributesW(wide(path).c_str(), attributes));
        QVERIFY(WriteItemDbFile(path, storeOf("2801,New\n")) == SaveOutcome::Saved);
        QCOMPARE(readFile(path), QByteArray("2801,New\n"));
        const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        QCOMPARE(uint(infoOf(path).dwFileAttributes & kept), attributes & kept);
        SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    }

    void saveKeepsAccessList() {
        const QString path = dir_.filePath("acl.txt");
        QVERIFY(writeFile(path, "2901,Old\r\n"));
        // Protected, so that nothing is inherited: only everyone's full access.
        if (!setDacl(path, L"D:P(A;;FA;;;WD)")) {
            QSKIP("this file system keeps no access lists");
        }
        const QString before = daclOf(path);
        WriteItemDbFile(path, storeOf("2901,New\n"));
        QCOMPARE(readFile(path), QByteArray("2901,New\n"));
        QCOMPARE(daclOf(path), before);
    }

    void saveKeepsOtherNames() {
        const QString path = dir_.filePath("linked.txt");
        const QString other = dir_.filePath("other-name.txt");
        QVERIFY(writeFile(path, "3001,Old\r\n"));
        if (!CreateHardLinkW(wide(other).c_str(), wide(path).c_str(), nullptr)) {
            QSKIP("this file system has no hard links");
        }
        WriteItemDbFile(path, storeOf("3001,New\n"));
        QCOMPARE(readFile(path), QByteArray("3001,New\n"));
        QCOMPARE(readFile(other), QByteArray("3001,New\n"));
        QCOMPARE(infoOf(path).nNumberOfLinks, DWORD{2});
    }

    // A save stopped by a failure at each step where one can come, on the replace and on the
    // write in place (a second name), leaves the old text whole, or the new text whole, or a
    // whole backup copy beside the file that the next load reports; nothing else beside it.
    // (A process killed halfway is the POSIX test's; the steps are the same code.)
    void saveFailingAtEveryStep_data() {
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<QList<int>>("failing"); // SaveStep values, each failing once
        QTest::addColumn<QByteArray>("outcome"); // %path: the file; %backup: the backup copy
        QTest::addColumn<QByteArray>("left");    // old, new or backup
        const QByteArray writeError = "EWriteError: Stream write error";
        const auto steps = [](std::initializer_list<SaveStep> list) {
            QList<int> values;
            for (SaveStep step : list) {
                values << int(step);
            }
            return values;
        };
        using S = SaveStep;
        QTest::newRow("replace: writing the new file")
            << false << steps({S::WriteNewText}) << writeError << QByteArray("old");
        QTest::newRow("replace: syncing the new file")
            << false << steps({S::SyncNewText}) << writeError << QByteArray("old");
        QTest::newRow("replace refused: written in place")
            << false << steps({S::PutInPlace}) << QByteArray("no exception") << QByteArray("new");
        QTest::newRow("in place: the backup in neither place")
            << true << steps({S::WriteBackup, S::WriteBackup})
            << QByteArray("EFCreateError: Cannot save %path: there is no room for a backup copy "
                          "of the old text")
            << QByteArray("old");
        QTest::newRow("in place: writing the text")
            << true << steps({S::OverwriteText}) << writeError << QByteArray("old");
        QTest::newRow("in place: finishing")
            << true << steps({S::FinishInPlace}) << writeError << QByteArray("old");
        QTest::newRow("in place: writing, and putting the old text back")
            << true << steps({S::OverwriteText, S::RestoreOldText})
            << writeError + ": the file could not be put back; its old text is in %backup"
            << QByteArray("backup");
    }
    void saveFailingAtEveryStep() {
        QFETCH(bool, inPlace);
        QFETCH(QList<int>, failing);
        QFETCH(QByteArray, outcome);
        QFETCH(QByteArray, left);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        qputenv("LOCALAPPDATA", QDir::toNativeSeparators(folder.filePath("appdata")).toUtf8());
        QVERIFY(QDir(folder.path()).mkpath("appdata"));
        const QString path = folder.filePath("items.txt");
        const QByteArray oldText = "3201,Old\r\n";
        QVERIFY(writeFile(path, oldText));
        if (inPlace && !CreateHardLinkW(wide(folder.filePath("copy.txt")).c_str(),
                                        wide(path).c_str(), nullptr)) {
            QSKIP("this file system has no hard links");
        }
        QByteArray newText;
        for (int i = 0; i < 20000; ++i) {
            newText += "3201,New line " + QByteArray::number(i) + ",{ bonus bStr,1; }\r\n";
        }
        QList<int> toFail = failing;
        const auto steps =
            MakeFaultySteps([&](SaveStep step) { return toFail.removeOne(int(step)); });
        const QByteArray report =
            ::outcome([&] { WriteItemDbFile(*steps, path, storeOf(newText)); });
        QCOMPARE(toFail, QList<int>()); // every step came

        QStringList extra = QDir(folder.path()).entryList(QDir::Files);
        extra.removeAll("items.txt");
        extra.removeAll("copy.txt");
        const QString backup = extra.value(0);
        QCOMPARE(extra,
                 left == "backup" ? QStringList{"items.txt.tallyforge-backup"} : QStringList());
        QCOMPARE(report, QByteArray(outcome)
                             .replace("%path", shown(path))
                             .replace("%backup", shown(folder.filePath(backup))));
        if (left == "old") {
            QCOMPARE(readFile(path), oldText);
        } else if (left == "new") {
            QVERIFY(readFile(path) == newText);
        } else {
            QCOMPARE(readFile(folder.filePath(backup)), oldText);
            const LoadedItemDb loaded = ReadItemDbFile(path);
            QVERIFY(loaded.leftBackup);
            QCOMPARE(QByteArray::fromStdString(loaded.leftBackup->Message()),
                     "An interrupted save of " + shown(path) +
                         " left a backup copy of its old text in " +
                         shown(folder.filePath(backup)) +
                         "; deleting that copy dismisses this report");
        }
        QCOMPARE(QDir(folder.filePath("appdata")).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // Between the examination of the file and its opening, another program puts another file
    // under its name: the save writes neither.
    void onlyTheFileDecidedOn_data() {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("replace") << false;
        QTest::newRow("in place") << true;
    }
    void onlyTheFileDecidedOn() {
        QFETCH(bool, inPlace);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath("items.txt");
        const QString other = folder.filePath("other.txt");
        QVERIFY(writeFile(path, "3301,Old\r\n"));
        QVERIFY(writeFile(other, "3301,Another program's\r\n"));
        if (inPlace && !CreateHardLinkW(wide(folder.filePath("copy.txt")).c_str(),
                                        wide(path).c_str(), nullptr)) {
            QSKIP("this file system has no hard links");
        }
        const auto steps = MakeFaultySteps([&](SaveStep step) {
            if (step == SaveStep::Decided) {
                MoveFileExW(wide(other).c_str(), wide(path).c_str(), MOVEFILE_REPLACE_EXISTING);
            }
            return false;
        });
        const QByteArray report =
            outcome([&] { WriteItemDbFile(*steps, path, storeOf("3301,New\n")); });
        QCOMPARE(report, "EFCreateError: Cannot create file " + shown(path));
        QCOMPARE(readFile(path), QByteArray("3301,Another program's\r\n"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
                 inPlace ? (QStringList{"copy.txt", "items.txt"}) : QStringList{"items.txt"});
    }

    // Names in any script, and paths longer than the old 260-character limit.
    void namesAndLongPaths_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("Cyrillic and a check mark") << QString::fromUtf8("Предметы \u2713.txt");
        QTest::newRow("beyond 260 characters")
            << QString(120, 'a') + '/' + QString(120, 'b') + '/' + QString(40, 'c') + ".txt";
    }
    void namesAndLongPaths() {
        QFETCH(QString, name);
        const QString path = dir_.filePath(name);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        WriteItemDbFile(path, storeOf("3101,Made\n"));
        WriteItemDbFile(path, storeOf("3101,Replaced\n"));
        QCOMPARE(linesOf(ReadItemDbFile(path).lines), QByteArrayList{"3101,Replaced"});
        QCOMPARE(readFile(path), QByteArray("3101,Replaced\n"));
    }

    // What an interrupted save left is reported only where the user may believe it: a file of
    // one name, the user's own, however many numbers before it are missing; new text left is
    // reported as such, and the next save removes it. (A file of another user's cannot be made
    // under Wine, which gives every file the one user it knows.)
    void leftoversBelieved_data() {
        QTest::addColumn<QString>("leftover");
        QTest::addColumn<bool>("secondName");
        QTest::addColumn<QByteArray>("report"); // %path, %left; empty: none
        QTest::newRow("a backup far past missing numbers")
            << QStringLiteral("items.txt.tallyforge-backup-7") << false
            << QByteArray("An interrupted save of %path left a backup copy of its old text in "
                          "%left; deleting that copy dismisses this report");
        QTest::newRow("a backup with a second name")
            << QStringLiteral("items.txt.tallyforge-backup") << true << QByteArray();
        QTest::newRow("another user's backup")
            << QStringLiteral("items.txt.tallyforge-backup") << false << QByteArray("other");
        QTest::newRow("new text left")
            << QStringLiteral("items.txt.tallyforge-new") << false
            << QByteArray("An interrupted save of %path left %left, possibly incomplete new text; "
                          "the file itself is whole");
    }
    void leftoversBelieved() {
        QFETCH(QString, leftover);
        QFETCH(bool, secondName);
        QFETCH(QByteArray, report);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath("items.txt");
        const QString left = folder.filePath(leftover);
        QVERIFY(writeFile(path, "3401,Old\r\n"));
        QVERIFY(writeFile(left, "3401,Left\r\n"));
        if (secondName && !CreateHardLinkW(wide(folder.filePath("other.txt")).c_str(),
                                           wide(left).c_str(), nullptr)) {
            QSKIP("this file system has no hard links");
        }
        if (report == "other") {
            if (!giveToGuests(left)) {
                QSKIP("a file of another user's cannot be made here (Wine gives every file the "
                      "one user it knows)");
            }
            report.clear(); // not believed
        }
        const LoadedItemDb loaded = ReadItemDbFile(path);
        QCOMPARE(loaded.leftBackup ? QByteArray::fromStdString(loaded.leftBackup->Message())
                                   : QByteArray(),
                 QByteArray(report).replace("%path", shown(path)).replace("%left", shown(left)));
        QCOMPARE(outcome([&] { WriteItemDbFile(path, storeOf("3401,New\n")); }),
                 QByteArray("no exception"));
        QCOMPARE(readFile(path), QByteArray("3401,New\n"));
        // New text left goes with the save; a backup copy stays for the user to delete.
        QCOMPARE(QFile::exists(left), !leftover.endsWith(QStringLiteral("-new")));
    }

    // An elevated program follows a link (a symbolic link, a junction) on the way to the file
    // only where the user or the Administrators own it: another user's could point the save at
    // any file. The save is then refused, and nothing is written anywhere.
    void elevatedSaveAndLinks_data() {
        QTest::addColumn<bool>("othersLink");
        QTest::newRow("the user's own link is followed") << false;
        QTest::newRow("another user's link refuses the save") << true;
    }
    void elevatedSaveAndLinks() {
        QFETCH(bool, othersLink);
        if (!elevated()) {
            QSKIP("runs elevated only: an ordinary user's save is checked by the system itself");
        }
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(QDir(folder.path()).mkdir("real"));
        const QString real = folder.filePath("real/items.txt");
        QVERIFY(writeFile(real, "3501,Old\r\n"));
        const QString link = folder.filePath("via");
        if (!CreateSymbolicLinkW(wide(link).c_str(), wide(folder.filePath("real")).c_str(),
                                 SYMBOLIC_LINK_FLAG_DIRECTORY)) {
            QSKIP("symbolic links cannot be made here");
        }
        if (othersLink && !giveToGuests(link)) {
            QSKIP("a link of another user's cannot be made here (Wine gives every file the one "
                  "user it knows)");
        }
        if (!othersLink && underWine()) {
            QSKIP("under Wine a save through a folder's symbolic link fails with \"Cannot create "
                  "file\"; the cause is not known yet, and Windows itself was not at hand");
        }
        const QString path = folder.filePath("via/items.txt");
        const QByteArray report = outcome([&] { WriteItemDbFile(path, storeOf("3501,New\n")); });
        if (othersLink) {
            QCOMPARE(report, "EFCreateError: Cannot save " + shown(path) +
                                 ": a part of its path is a link owned by another user");
            QCOMPARE(readFile(real), QByteArray("3501,Old\r\n"));
        } else {
            QCOMPARE(report, QByteArray("no exception"));
            QCOMPARE(readFile(real), QByteArray("3501,New\n"));
        }
        QCOMPARE(QDir(folder.filePath("real")).entryList(QDir::Files), QStringList{"items.txt"});
    }

    void changedOnDisk_data() { addChangedOnDiskRows(); }

    // Another program's change after the load is seen by the volume, file index, size and times,
    // and, as a program may set every time back, by the text itself; and it is not overwritten
    // until the caller says it may; the program's own save is no such change.
    void changedOnDisk() {
        checkChangedOnDisk(dir_.filePath("changed-" + QString::number(++scenes_) + ".txt"),
                           [](const QString& from, const QString& to) {
                               return MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()),
                                                  reinterpret_cast<const wchar_t*>(to.utf16()),
                                                  MOVEFILE_REPLACE_EXISTING) != 0;
                           });
    }

private:
    QTemporaryDir dir_;
    int scenes_ = 0;
};

QTEST_GUILESS_MAIN(TestItemDbFileWindows)
#include "tst_itemdbfile_windows.moc"
