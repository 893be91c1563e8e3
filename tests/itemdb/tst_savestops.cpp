// A save of the item DB file that does not end as planned: stopped at every step by a kill or
// a failure, another file put in its place, a backup copy an earlier save left, a stop asked
// through the progress call, and another program's change after the load. Whatever the stop,
// the file's text is whole, old or new, or a whole backup copy is there and reported.

#include "itemdb/itemdbfile.h"
#include "itemdb/savesteps.h"
#include "tests/support/changedondisk.h"
#include "tests/support/childprocess.h"
#include "tests/support/faultysteps.h"
#include "tests/support/filemessages.h"
#include "tests/support/files.h"
#include "tests/support/itemdbscene.h"
#include "tests/support/outcome.h"
#include "tests/support/savelog.h"
#include "tests/support/storeof.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

using namespace Tallyforge;

namespace {

// What a stop in the middle of a save does to one step: the process is killed there, or the
// step fails as a full disk, an I/O error or a file size limit would make it fail.
enum class Stop { Kill, Fail };
struct StepStop {
    SaveStep step;
    int occurrence; // the how-manieth time the step comes (the text goes out in pieces)
    Stop how;
};
using StepStops = QList<StepStop>;

// What a stopped save must leave: the old text whole under the file's name, the new text whole,
// or a whole backup copy that the next load reports (the file itself then may hold anything).
enum class Left { OldText, NewText, Backup };

// The road a save takes; "named" ones build the save's steps without files that have no name
// (O_TMPFILE), as on a file system that has none (FUSE, for one).
enum class SaveRoad { Rename, InPlace, InPlaceReadOnlyFolder, RenameNamed, InPlaceNamed };

const char* stepName(SaveStep step) {
    switch (step) {
    case SaveStep::Decided:
        return "decided";
    case SaveStep::WriteNewText:
        return "writing the new file";
    case SaveStep::SyncNewText:
        return "syncing the new file";
    case SaveStep::PutInPlace:
        return "putting the new file in place";
    case SaveStep::WriteBackup:
        return "writing the backup";
    case SaveStep::NameBackup:
        return "naming the backup";
    case SaveStep::OverwriteText:
        return "writing in place";
    case SaveStep::FinishInPlace:
        return "finishing in place";
    case SaveStep::RestoreOldText:
        return "putting the old text back";
    case SaveStep::Placed:
        return "put in place";
    case SaveStep::WrittenInPlace:
        return "written in place";
    }
    return "?";
}

// Calls the hook's stops as they come; each one reached leaves a mark in `reached` (a file: a
// killed process tells nothing else).
SaveStepHook stopsHook(const StepStops& stops, const QByteArray& reached) {
    auto seen = std::make_shared<std::map<SaveStep, int>>();
    return [stops, reached, seen](SaveStep step) {
        const int occurrence = ++(*seen)[step];
        for (const StepStop& stop : stops) {
            if (stop.step == step && stop.occurrence == occurrence) {
                const QByteArray mark = reached + "-" + QByteArray::number(int(step));
                close(open(mark.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
                if (stop.how == Stop::Kill) {
                    raise(SIGKILL);
                }
                return true;
            }
        }
        return false;
    };
}

bool isNumberedName(const QByteArray& name, const QByteArray& base) {
    return name == base || (name.startsWith(base + "-") && name.mid(base.size() + 1).toInt() > 1);
}

bool isBackupName(const QByteArray& name, const QByteArray& stem) {
    return isNumberedName(name, stem + ".tallyforge-backup");
}

// What a save writes under a name of its own where files have no name without one: the new
// text, or a backup copy not yet complete.
bool isWritingName(const QByteArray& name, const QByteArray& stem) {
    return isNumberedName(name, stem + ".tallyforge-new") ||
           isNumberedName(name, stem + ".tallyforge-backup.tallyforge-new");
}

int modeOf(const QByteArray& path) {
    struct stat status {};
    return stat(path.constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

} // namespace

// When another program changes the file after a save of the program's own.
enum class After { Nothing, AtStep, BeforeNextSave };

// A save that fails: the steps it is built with, what the hook does at each step, and the
// lines its log must hold.
struct FailingSave {
    bool inPlace = false;
    SaveStepsChoice choice;
    bool foreignBackups = false; // the user's backups folder is another user's
    std::function<bool(SaveStep, int occurrence, const QByteArray& folder)> hook;
    QByteArray outcome;
    int systemError = 0; // the code the user's message carries
    QByteArrayList logged;
};

Q_DECLARE_METATYPE(StepStops)
Q_DECLARE_METATYPE(After)
Q_DECLARE_METATYPE(FailingSave)
Q_DECLARE_METATYPE(Left)
Q_DECLARE_METATYPE(SaveRoad)

class TestSaveStops : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void saveStoppedAtEveryStep_data();
    void saveStoppedAtEveryStep();
    void onlyTheFileDecidedOn_data();
    void onlyTheFileDecidedOn();
    void earlierBackupIsKept();
    void progressAndCancel_data();
    void progressAndCancel();
    void changedOnDisk_data();
    void changedOnDisk();
    void changeAfterOwnSave_data();
    void changeAfterOwnSave();
    void sizeChangedWhileWrittenInPlace_data();
    void sizeChangedWhileWrittenInPlace();
    void logNamesTheFailedStep_data();
    void logNamesTheFailedStep();

private:
    QString pathOf(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    int scenes_ = 0;
};

void TestSaveStops::initTestCase() {
    QVERIFY(dir_.isValid());
    // Some saves run as another user, who must reach the scenes inside.
    QCOMPARE(chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
}

void TestSaveStops::cleanupTestCase() {
    QVERIFY(removeTree(QFile::encodeName(dir_.path())));
}

void TestSaveStops::saveStoppedAtEveryStep_data() {
    QTest::addColumn<SaveRoad>("road");
    QTest::addColumn<StepStops>("stops");
    QTest::addColumn<QByteArray>("outcome"); // %path: the file; %backup: the backup copy
    QTest::addColumn<Left>("left");

    const QByteArray killed = "killed by signal " + QByteArray::number(SIGKILL);
    const QByteArray writeError = "EWriteError: Stream write error";
    const QByteArray noBackup =
        "EFCreateError: Cannot save %path: there is no room for a backup copy of the old text";
    const auto row = [](const QString& name, SaveRoad road, const StepStops& stops,
                        const QByteArray& outcome, Left left) {
        QTest::newRow(qPrintable(name)) << road << stops << outcome << left;
    };
    const auto named = [](const char* road, const StepStops& stops) {
        QStringList parts;
        for (const StepStop& stop : stops) {
            parts << QString("%1 %2%3")
                         .arg(stop.how == Stop::Kill ? "killed" : "fails")
                         .arg(stepName(stop.step))
                         .arg(stop.occurrence > 1 ? " (piece 2)" : "");
        }
        return QString("%1: %2").arg(road, parts.join(", then "));
    };

    using S = SaveStep;
    for (const SaveRoad road : {SaveRoad::Rename, SaveRoad::RenameNamed}) {
        const char* name = road == SaveRoad::Rename ? "rename" : "rename, named files";
        const auto rename = [&](const StepStops& stops, const QByteArray& outcome, Left left) {
            row(named(name, stops), road, stops, outcome, left);
        };
        rename({{S::Decided, 1, Stop::Kill}}, killed, Left::OldText);
        rename({{S::WriteNewText, 2, Stop::Kill}}, killed, Left::OldText);
        rename({{S::WriteNewText, 2, Stop::Fail}}, writeError, Left::OldText);
        rename({{S::SyncNewText, 1, Stop::Kill}}, killed, Left::OldText);
        rename({{S::SyncNewText, 1, Stop::Fail}}, writeError, Left::OldText);
        rename({{S::PutInPlace, 1, Stop::Kill}}, killed, Left::OldText);
        // A rename refused: written in place instead.
        rename({{S::PutInPlace, 1, Stop::Fail}}, "no exception", Left::NewText);
    }

    for (const SaveRoad road :
         {SaveRoad::InPlace, SaveRoad::InPlaceReadOnlyFolder, SaveRoad::InPlaceNamed}) {
        const char* name = road == SaveRoad::InPlace        ? "in place"
                           : road == SaveRoad::InPlaceNamed ? "in place, named files"
                                                            : "in place, read-only folder";
        const auto inPlace = [&](const StepStops& stops, const QByteArray& outcome, Left left) {
            row(named(name, stops), road, stops, outcome, left);
        };
        inPlace({{S::Decided, 1, Stop::Kill}}, killed, Left::OldText);
        inPlace({{S::WriteBackup, 1, Stop::Kill}}, killed, Left::OldText);
        inPlace({{S::WriteBackup, 1, Stop::Fail}, {S::WriteBackup, 2, Stop::Fail}}, noBackup,
                Left::OldText);
        inPlace({{S::NameBackup, 1, Stop::Kill}}, killed, Left::OldText);
        inPlace({{S::NameBackup, 1, Stop::Fail}, {S::NameBackup, 2, Stop::Fail}}, noBackup,
                Left::OldText);
        inPlace({{S::OverwriteText, 1, Stop::Kill}}, killed, Left::Backup);
        inPlace({{S::OverwriteText, 2, Stop::Kill}}, killed, Left::Backup);
        inPlace({{S::OverwriteText, 2, Stop::Fail}}, writeError, Left::OldText);
        inPlace({{S::FinishInPlace, 1, Stop::Kill}}, killed, Left::Backup);
        inPlace({{S::FinishInPlace, 1, Stop::Fail}}, writeError, Left::OldText);
        inPlace({{S::OverwriteText, 2, Stop::Fail}, {S::RestoreOldText, 1, Stop::Kill}}, killed,
                Left::Backup);
        inPlace({{S::OverwriteText, 2, Stop::Fail}, {S::RestoreOldText, 1, Stop::Fail}},
                writeError + ": the file could not be put back; its old text is in %backup",
                Left::Backup);
    }
}

// A save of a large text stopped at each step in turn, by a kill or a failure there, on each
// road a save takes, leaves the old text whole under the file's name, or the new text whole, or
// a whole backup copy, readable by the user alone, that the next load reports. Nothing else,
// but where files cannot be made without a name: there a kill leaves what it was writing under
// a name of its own, readable by the user alone; the next load reports new text so left, and
// the next save removes all of it. A failed step leaves a line in the save's log.
void TestSaveStops::saveStoppedAtEveryStep() {
    QFETCH(SaveRoad, road);
    QFETCH(StepStops, stops);
    QFETCH(QByteArray, outcome);
    QFETCH(Left, left);

    const bool asNobody = road == SaveRoad::InPlaceReadOnlyFolder;
    const bool named = road == SaveRoad::RenameNamed || road == SaveRoad::InPlaceNamed;
    const QByteArray folder = QFile::encodeName(pathOf("stop-" + QString::number(++scenes_)));
    QCOMPARE(mkdir(folder.constData(), 0755), 0);
    Scene scene(folder);
    if (asNobody) {
        scene.needRoot("to save as a user whom the folder refuses (root writes anywhere)");
        scene.file("items.txt", 0644, kNobody, kNobody);
        scene.hardLink("items.txt", "server-copy.txt");
        scene.folderMode(0555, kNobody, kNobody);
    } else {
        scene.file("items.txt");
        if (road == SaveRoad::InPlace || road == SaveRoad::InPlaceNamed) {
            scene.hardLink("items.txt", "server-copy.txt");
        }
    }
    if (scene.skipped()) {
        QSKIP(qPrintable(scene.skip));
    }
    QCOMPARE(scene.failures, QStringList());

    const Snapshot before = snapshot(folder);
    const QByteArray newText = itemText(30000, "New"); // about 2.6 MB: three pieces
    const LineStore lines = storeOf(newText);
    const QByteArray target = scene.path("items.txt");
    const UserState state(folder + "-state", asNobody ? kNobody : -1, asNobody ? kNobody : -1);
    // Marks of the steps reached, where the saving user may make them.
    const QByteArray reached = folder + "-reached/step";
    QCOMPARE(mkdir((folder + "-reached").constData(), 0777), 0);
    QCOMPARE(chmod((folder + "-reached").constData(), 0777), 0);
    const QByteArray report = runInChild([&] {
        state.use();
        if (asNobody) {
            const gid_t groups[] = {gid_t(kNobody)};
            if (setgroups(1, groups) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
                return QByteArray("cannot become the saving user");
            }
        }
        const auto steps = MakeFaultySteps(stopsHook(stops, reached), {!named});
        const QtMessageHandler usual = qInstallMessageHandler(recordSaveLog);
        QByteArray result =
            ::outcome([&] { WriteItemDbFile(*steps, FilePath::FromNative(target), lines); });
        qInstallMessageHandler(usual);
        // A failure that reaches the user is on record, with the path.
        if (result != "no exception" && !recordedSaveLog().contains(target)) {
            result += " (no line in the save's log)";
        }
        return result;
    });
    for (const StepStop& stop : stops) {
        const QByteArray mark = reached + "-" + QByteArray::number(int(stop.step));
        QVERIFY2(QFile::exists(QFile::decodeName(mark)), stepName(stop.step)); // the step came
    }
    QVERIFY(removeTree(folder + "-reached"));

    // The backup copies, beside the file or in the user's folder.
    const Snapshot after = snapshot(folder);
    QByteArrayList backups;
    QByteArrayList writing; // what a kill left under a name of the save's own
    for (const auto& [name, entry] : after) {
        if (before.count(name) == 0) {
            if (named && isWritingName(name, "items.txt")) {
                // No one reads it who could not read the file (its mode, or the user's alone).
                const int mode = modeOf(folder + "/" + name);
                QVERIFY2(mode == 0600 || mode == modeOf(target), name.constData());
                writing.append(name);
                continue;
            }
            QVERIFY2(isBackupName(name, "items.txt"), name.constData()); // nothing else
            backups.append(folder + "/" + name);
        }
    }
    if (!report.startsWith("killed")) {
        QCOMPARE(writing, QByteArrayList()); // a save that ends cleans up after itself
    }
    struct stat status {};
    QCOMPARE(stat(target.constData(), &status), 0);
    const QByteArray id = QByteArray::number(qulonglong(status.st_dev)) + "-" +
                          QByteArray::number(qulonglong(status.st_ino));
    for (const QByteArray& name : state.leftovers()) {
        QVERIFY2(isBackupName(name, "items.txt." + id), name.constData());
        QCOMPARE(modeOf(state.backups()), 0700);
        backups.append(state.backups() + "/" + name);
    }
    QCOMPARE(backups.size(), left == Left::Backup ? 1 : 0);
    for (const QByteArray& backup : backups) {
        QCOMPARE(digest(readFile(QFile::decodeName(backup))), digest(scene.oldText));
        QCOMPARE(modeOf(backup), 0600);
        QVERIFY(backup.startsWith(asNobody ? state.backups() : folder));
    }
    QCOMPARE(report,
             QByteArray(outcome).replace("%path", target).replace("%backup", backups.value(0)));

    // Every other entry as it was; the file's names hold the old text or the new one.
    Snapshot rest = after;
    for (const QByteArray& backup : backups) {
        rest.erase(backup.mid(folder.size() + 1));
    }
    for (const QByteArray& name : writing) {
        rest.erase(name);
    }
    QCOMPARE(metaOf(rest), metaOf(before));
    const QByteArray content = readFile(QFile::decodeName(target));
    if (left == Left::OldText) {
        QCOMPARE(digest(content), digest(scene.oldText));
    } else if (left == Left::NewText) {
        QCOMPARE(digest(content), digest(newText));
    }

    // The next load by the same user reports the backup copy, else new text left, after reading
    // the lines; without either, nothing. A save after it removes the new text left.
    const auto asTheSaver = [&](const std::function<QByteArray(FileSystem&)>& body) {
        return runInChild([&] {
            state.use();
            if (asNobody) {
                const gid_t groups[] = {gid_t(kNobody)};
                if (setgroups(1, groups) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
                    return QByteArray("cannot become the saving user");
                }
            }
            return body(*MakeFileSystem({!named}));
        });
    };
    const QByteArray loadReport = asTheSaver([&](FileSystem& steps) {
        LoadedItemDb loaded;
        const QByteArray result =
            ::outcome([&] { loaded = ReadItemDbFile(steps, FilePath::FromNative(target)); });
        return loaded.leftBackup ? QByteArray::fromStdString(loaded.leftBackup->Message()) : result;
    });
    const QByteArray newTextLeft = [&] {
        for (const QByteArray& name : writing) {
            if (isNumberedName(name, "items.txt.tallyforge-new")) {
                return folder + "/" + name;
            }
        }
        return QByteArray();
    }();
    // The outcome on record, so that two builds of the save can be compared row by row.
    const auto inFolder = [&](QByteArray text) {
        return text.replace(state.backups(), "<backups>")
            .replace(folder, "<folder>")
            .replace("." + id + ".", ".<file>.");
    };
    qInfo("%s: saved: %s; left: %s; load: %s", QTest::currentDataTag(),
          inFolder(report).constData(), inFolder(backups.join(' ')).constData(),
          inFolder(loadReport).constData());
    if (!backups.isEmpty()) {
        QCOMPARE(loadReport, "An interrupted save of " + target +
                                 " left a backup copy of its old text in " + backups[0] +
                                 "; deleting that copy dismisses this report");
    } else if (!newTextLeft.isEmpty()) {
        QCOMPARE(loadReport, "An interrupted save of " + target + " left " + newTextLeft +
                                 ", possibly incomplete new text; the file itself is whole");
    } else {
        QCOMPARE(loadReport, QByteArray("no exception"));
    }
    if (!writing.isEmpty()) {
        QCOMPARE(asTheSaver([&](FileSystem& steps) {
                     return ::outcome([&] {
                         WriteItemDbFile(steps, FilePath::FromNative(target),
                                         storeOf(itemText(5, "Next")));
                     });
                 }),
                 QByteArray("no exception"));
        for (const QByteArray& name : writing) {
            QVERIFY2(!QFile::exists(QFile::decodeName(folder + "/" + name)), name.constData());
        }
    }
    QVERIFY(removeTree(folder));
}

void TestSaveStops::onlyTheFileDecidedOn_data() {
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<bool>("swapInLink"); // a symbolic link, else another file's hard link
    QTest::newRow("rename, a link swapped in") << false << true;
    QTest::newRow("rename, another file swapped in") << false << false;
    QTest::newRow("in place, a link swapped in") << true << true;
    QTest::newRow("in place, another file swapped in") << true << false;
}

// Between the examination of the file and its opening, another user replaces it in a folder
// that user may write to, by a link to a file of root's or by another file: the save writes
// neither, and says it cannot create the file.
void TestSaveStops::onlyTheFileDecidedOn() {
    QFETCH(bool, inPlace);
    QFETCH(bool, swapInLink);

    const QByteArray folder = QFile::encodeName(pathOf("swap-" + QString::number(++scenes_)));
    QCOMPARE(mkdir(folder.constData(), 0755), 0);
    Scene scene(folder);
    scene.file("items.txt");
    if (inPlace) {
        scene.hardLink("items.txt", "server-copy.txt");
    }
    const QByteArray secret = "root:only:secret\r\n";
    const QByteArray victim = folder + "/victim.txt";
    QVERIFY(writeFile(QFile::decodeName(victim), secret));
    QCOMPARE(scene.failures, QStringList());
    const QByteArray target = scene.path("items.txt");

    const auto steps = MakeFaultySteps([&](SaveStep step) {
        if (step == SaveStep::Decided) {
            const QByteArray swap = folder + "/swap";
            const int made = swapInLink ? symlink(victim.constData(), swap.constData())
                                        : link(victim.constData(), swap.constData());
            if (made != 0 || rename(swap.constData(), target.constData()) != 0) {
                qWarning("cannot swap the file");
            }
        }
        return false;
    });
    const QByteArray report = outcome([&] {
        WriteItemDbFile(*steps, FilePath::FromNative(target), storeOf(itemText(50, "New")));
    });

    QCOMPARE(report, "EFCreateError: " + expectedCreateError(QFile::decodeName(target)));
    QCOMPARE(readFile(QFile::decodeName(victim)), secret);
    QByteArrayList expected{"items.txt", "victim.txt"};
    if (inPlace) {
        expected.insert(1, "server-copy.txt");
    }
    QCOMPARE(nativeEntriesOf(folder), expected); // no backup, no new file left
    if (inPlace) {
        QCOMPARE(digest(readFile(QFile::decodeName(folder + "/server-copy.txt"))),
                 digest(scene.oldText));
    }
    QVERIFY(removeTree(folder));
}

// A backup copy an earlier save left stays as it is: a later save, in place or not, whole or
// stopped, neither overwrites nor removes it, and the load goes on reporting it until the user
// deletes it.
void TestSaveStops::earlierBackupIsKept() {
    const QByteArray folder = QFile::encodeName(pathOf("kept-backup"));
    QCOMPARE(mkdir(folder.constData(), 0755), 0);
    Scene scene(folder);
    scene.file("items.txt");
    scene.hardLink("items.txt", "server-copy.txt");
    QCOMPARE(scene.failures, QStringList());
    const QByteArray target = scene.path("items.txt");
    const QByteArray earlier = target + ".tallyforge-backup";
    const QByteArray earlierText = "// the old text of an earlier save\r\n";
    QVERIFY(writeFile(QFile::decodeName(earlier), earlierText));
    const QByteArray report = "An interrupted save of " + target +
                              " left a backup copy of its old text in " + earlier +
                              "; deleting that copy dismisses this report";

    const LoadedItemDb loaded = ReadItemDbFile(FilePath::FromNative(target));
    QVERIFY(loaded.leftBackup);
    QCOMPARE(QByteArray::fromStdString(loaded.leftBackup->Message()), report);

    QCOMPARE(outcome([&] {
                 WriteItemDbFile(FilePath::FromNative(target), storeOf(itemText(40, "New")));
             }),
             QByteArray("no exception"));
    QCOMPARE(nativeEntriesOf(folder),
             (QByteArrayList{"items.txt", "items.txt.tallyforge-backup", "server-copy.txt"}));

    // Killed with the text half written: its own copy beside the earlier one.
    const QByteArray killed = runInChild([&] {
        const auto steps = MakeFaultySteps([](SaveStep step) {
            if (step == SaveStep::OverwriteText) {
                raise(SIGKILL);
            }
            return false;
        });
        return outcome([&] {
            WriteItemDbFile(*steps, FilePath::FromNative(target), storeOf(itemText(60, "Newer")));
        });
    });
    QCOMPARE(killed, "killed by signal " + QByteArray::number(SIGKILL));
    QCOMPARE(nativeEntriesOf(folder),
             (QByteArrayList{"items.txt", "items.txt.tallyforge-backup",
                             "items.txt.tallyforge-backup-2", "server-copy.txt"}));
    QCOMPARE(readFile(QFile::decodeName(earlier)), earlierText);
    QCOMPARE(digest(readFile(QFile::decodeName(earlier + "-2"))), digest(itemText(40, "New")));

    // Deleting the copies dismisses the report.
    QVERIFY(QFile::remove(QFile::decodeName(earlier)));
    const LoadedItemDb second = ReadItemDbFile(FilePath::FromNative(target));
    QVERIFY(second.leftBackup);
    QVERIFY(QByteArray::fromStdString(second.leftBackup->Message())
                .endsWith(earlier + "-2; deleting that copy dismisses this report"));
    QVERIFY(QFile::remove(QFile::decodeName(earlier + "-2")));
    QVERIFY(!ReadItemDbFile(FilePath::FromNative(target)).leftBackup);
    QVERIFY(removeTree(folder));
}

void TestSaveStops::progressAndCancel_data() {
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<int>("cancelAt"); // the progress call that asks to stop; 0: none does
    QTest::addColumn<int>("outcome");  // SaveOutcome
    QTest::newRow("rename, whole") << false << 0 << int(SaveOutcome::Saved);
    QTest::newRow("rename, stopped at the first piece")
        << false << 1 << int(SaveOutcome::Cancelled);
    QTest::newRow("rename, stopped at the last piece") << false << 3 << int(SaveOutcome::Cancelled);
    QTest::newRow("in place, whole") << true << 0 << int(SaveOutcome::Saved);
    QTest::newRow("in place, stopped after the backup") << true << 1 << int(SaveOutcome::Cancelled);
    QTest::newRow("in place, stopped halfway") << true << 3 << int(SaveOutcome::Cancelled);
}

// The progress call hears of every piece and of the sync after them, up to all there is to
// write; a stop leaves the file as a failed save leaves it, and nothing beside it, with an
// outcome of its own instead of an error.
void TestSaveStops::progressAndCancel() {
    QFETCH(bool, inPlace);
    QFETCH(int, cancelAt);
    QFETCH(int, outcome);

    const QByteArray folder = QFile::encodeName(pathOf("progress-" + QString::number(++scenes_)));
    QCOMPARE(mkdir(folder.constData(), 0755), 0);
    Scene scene(folder);
    scene.file("items.txt");
    if (inPlace) {
        scene.hardLink("items.txt", "server-copy.txt");
    }
    const QByteArrayList entries = nativeEntriesOf(folder);
    const QByteArray newText = itemText(30000, "New"); // about 2.6 MB: three pieces
    const QByteArray target = scene.path("items.txt");

    QList<std::pair<std::uint64_t, std::uint64_t>> calls;
    SaveOptions options;
    options.progress = [&](std::uint64_t written, std::uint64_t total) {
        calls.append({written, total});
        if (calls.size() == cancelAt) {
            throw WorkStopped();
        }
    };
    SaveOutcome result = SaveOutcome::Saved;
    QCOMPARE(::outcome([&] {
                 result = WriteItemDbFile(FilePath::FromNative(target), storeOf(newText), options);
             }),
             QByteArray("no exception"));
    QCOMPARE(int(result), outcome);

    const std::uint64_t total =
        std::uint64_t(newText.size()) + (inPlace ? std::uint64_t(scene.oldText.size()) : 0);
    QVERIFY(!calls.isEmpty());
    for (qsizetype i = 0; i < calls.size(); ++i) {
        QCOMPARE(calls[i].second, total);
        QVERIFY(i == 0 || calls[i].first > calls[i - 1].first);
    }
    QCOMPARE(nativeEntriesOf(folder), entries);
    if (cancelAt == 0) {
        QCOMPARE(calls.last().first, total);
        // All written is nine tenths: syncing the text to the disk is the last tenth.
        QVERIFY(calls.size() >= 2);
        QCOMPARE(calls[calls.size() - 2].first, total - total / 10);
        QCOMPARE(digest(readFile(QFile::decodeName(target))), digest(newText));
    } else {
        QCOMPARE(calls.size(), cancelAt); // heard at once
        QCOMPARE(digest(readFile(QFile::decodeName(target))), digest(scene.oldText));
    }
    QVERIFY(removeTree(folder));
}

void TestSaveStops::changedOnDisk_data() {
    addChangedOnDiskRows();
}

// Another program's change after the load is seen, and not overwritten until the caller says
// it may; the program's own save is no such change.
void TestSaveStops::changedOnDisk() {
    checkChangedOnDisk(pathOf("changed-" + QString::number(++scenes_) + ".txt"),
                       [](const QString& from, const QString& to) {
                           return rename(QFile::encodeName(from).constData(),
                                         QFile::encodeName(to).constData()) == 0;
                       });
}

void TestSaveStops::changeAfterOwnSave_data() {
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<After>("after");
    QTest::addColumn<bool>("keepTime"); // the other program puts the modification time back

    for (const bool inPlace : {false, true}) {
        const QString road = inPlace ? "in place" : "rename";
        QTest::newRow(qPrintable(road + ", nothing changed")) << inPlace << After::Nothing << false;
        for (const bool keepTime : {false, true}) {
            const QString how = keepTime ? ", time put back" : "";
            QTest::newRow(
                qPrintable(road + ", a byte changed right after the text is in place" + how))
                << inPlace << After::AtStep << keepTime;
            QTest::newRow(qPrintable(road + ", a byte changed before the next save" + how))
                << inPlace << After::BeforeNextSave << keepTime;
        }
    }
}

// The version remembered after a save is the one the save wrote: another program's change of
// one byte (same size, its modification time put back or not) right after the new text took
// the file's name, or after the text written in place was synced, is asked about at the next
// save as any later change is. A save with nothing changed since asks nothing and reads no
// whole text for it.
void TestSaveStops::changeAfterOwnSave() {
    QFETCH(bool, inPlace);
    QFETCH(After, after);
    QFETCH(bool, keepTime);

    const QByteArray folder = QFile::encodeName(pathOf("own-" + QString::number(++scenes_)));
    QCOMPARE(mkdir(folder.constData(), 0755), 0);
    Scene scene(folder);
    scene.file("items.txt");
    if (inPlace) {
        scene.hardLink("items.txt", "server-copy.txt"); // written in place
    }
    QCOMPARE(scene.failures, QStringList());
    const QByteArray target = scene.path("items.txt");
    const FilePath path = FilePath::FromNative(target);

    // Another program's change: the first byte, the size as it was.
    QStringList failures;
    const auto change = [&] {
        struct stat before {};
        const int fd = open(target.constData(), O_RDWR | O_CLOEXEC);
        char first = 0;
        if (fd < 0 || fstat(fd, &before) != 0 || pread(fd, &first, 1, 0) != 1) {
            failures << "cannot read the file";
        }
        first = first == '1' ? '2' : '1';
        if (pwrite(fd, &first, 1, 0) != 1) {
            failures << "cannot change the file";
        }
        const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
        if (keepTime && futimens(fd, times) != 0) {
            failures << "cannot put the time back";
        }
        close(fd);
    };
    const SaveStep placed = inPlace ? SaveStep::WrittenInPlace : SaveStep::Placed;
    bool changed = false;
    const auto steps = MakeFaultySteps([&](SaveStep step) {
        if (after == After::AtStep && step == placed && !changed) {
            changed = true;
            change();
        }
        return false;
    });

    const QByteArray newText = itemText(40, "New");
    QCOMPARE(WriteItemDbFile(*steps, path, storeOf(newText)), SaveOutcome::Saved);
    if (after == After::BeforeNextSave) {
        change();
        changed = true;
    }
    QCOMPARE(failures, QStringList());
    QCOMPARE(changed, after != After::Nothing);
    const QByteArray theirs = readFile(QFile::decodeName(target));
    QCOMPARE(theirs.size(), newText.size());
    QCOMPARE(theirs == newText, !changed);

    steps->TakeWholeReads();
    QCOMPARE(ChangedOnDisk(*steps, path).has_value(), changed);
    const QByteArray newer = itemText(40, "Newer");
    QCOMPARE(WriteItemDbFile(*steps, path, storeOf(newer)),
             changed ? SaveOutcome::ChangedOnDisk : SaveOutcome::Saved);
    if (changed) {
        QCOMPARE(readFile(QFile::decodeName(target)), theirs);
    } else {
        QCOMPARE(steps->TakeWholeReads(), 0); // the times told: no text was read
        QCOMPARE(digest(readFile(QFile::decodeName(target))), digest(newer));
    }
    QVERIFY(removeTree(folder));
}

void TestSaveStops::sizeChangedWhileWrittenInPlace_data() {
    QTest::addColumn<bool>("append"); // else the other program cuts the file
    QTest::newRow("a line appended") << true;
    QTest::newRow("the file cut short") << false;
}

// Another program changes the file's size while the new text is written over it in place (a
// second hard link): the save neither cuts their bytes away nor claims the text as its own. It
// reports where the old text is kept, and the next save asks.
void TestSaveStops::sizeChangedWhileWrittenInPlace() {
    QFETCH(bool, append);

    const QByteArray folder = QFile::encodeName(pathOf("size-" + QString::number(++scenes_)));
    QCOMPARE(mkdir(folder.constData(), 0755), 0);
    Scene scene(folder);
    scene.file("items.txt");
    scene.hardLink("items.txt", "server-copy.txt");
    QCOMPARE(scene.failures, QStringList());
    const QByteArray target = scene.path("items.txt");
    const FilePath path = FilePath::FromNative(target);

    bool changed = false;
    const auto steps = MakeFaultySteps([&](SaveStep step) {
        if (step == SaveStep::OverwriteText && !changed) {
            changed = true;
            const int fd = open(target.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
            const bool done = append ? write(fd, "9999,Theirs\r\n", 13) == 13
                                     : ftruncate(fd, scene.oldText.size() - 10) == 0;
            close(fd);
            if (!done) {
                qWarning("cannot change the file's size");
            }
        }
        return false;
    });
    ReadItemDbFile(*steps, path);
    const QByteArray backup = target + ".tallyforge-backup";
    recordedSaveLogLines().clear();
    const QtMessageHandler usual = qInstallMessageHandler(recordSaveLog);
    const QByteArray result =
        outcome([&] { WriteItemDbFile(*steps, path, storeOf(itemText(20, "New"))); });
    qInstallMessageHandler(usual);

    QVERIFY(changed);
    QCOMPARE(result, "EWriteError: Stream write error: the file could not be put back; its old "
                     "text is in " +
                         backup);
    QCOMPARE(recordedSaveLog(),
             "writing the new text in place (another program changed the file's size meanwhile) "
             "failed for " +
                 target + ": no error of the system");
    QCOMPARE(digest(readFile(QFile::decodeName(backup))), digest(scene.oldText));
    if (append) {
        QVERIFY(readFile(QFile::decodeName(target)).endsWith("9999,Theirs\r\n"));
    }
    QVERIFY(ChangedOnDisk(*steps, path));
    QCOMPARE(WriteItemDbFile(*steps, path, storeOf(itemText(20, "New"))),
             SaveOutcome::ChangedOnDisk);
    QVERIFY(removeTree(folder));
}

void TestSaveStops::logNamesTheFailedStep_data() {
    QTest::addColumn<FailingSave>("save");
    const auto atOnce = [](SaveStep wanted, int error) {
        return [wanted, error](SaveStep step, int occurrence, const QByteArray&) {
            if (step == wanted && occurrence == 1) {
                errno = error;
                return true;
            }
            return false;
        };
    };
    const QByteArray writeError = "EWriteError: Stream write error";

    FailingSave save;
    save.hook = atOnce(SaveStep::WriteNewText, EIO);
    save.outcome = writeError;
    save.systemError = EIO;
    save.logged = {"writing the new file failed for %path: Input/output error"};
    QTest::newRow("the new file's write fails with an I/O error") << save;

    save.hook = atOnce(SaveStep::WriteNewText, 0);
    save.systemError = 0;
    save.logged = {"writing the new file failed for %path: no error of the system"};
    QTest::newRow("the new file's write fails, no error of the system") << save;

    // An error the system gave earlier, to no failure of the save's, is not the sync's.
    save.hook = [](SaveStep step, int, const QByteArray&) {
        if (step == SaveStep::Decided) {
            errno = EACCES;
        }
        return step == SaveStep::SyncNewText;
    };
    save.logged = {"syncing the new file failed for %path: no error of the system"};
    QTest::newRow("the sync fails after an error left by an earlier call") << save;

    save = FailingSave();
    save.inPlace = true;
    save.hook = atOnce(SaveStep::FinishInPlace, ENOSPC);
    save.outcome = writeError;
    save.systemError = ENOSPC;
    save.logged = {"writing the new text in place failed for %path: No space left on device"};
    QTest::newRow("in place, the cut and sync fail for no room") << save;

    // The backup beside the file refused; then another file takes the name before the last
    // check, which is no failure of the system's.
    save.hook = [](SaveStep step, int occurrence, const QByteArray& folder) {
        if (step == SaveStep::WriteBackup && occurrence == 1) {
            errno = EACCES;
            return true;
        }
        if (step == SaveStep::NameBackup) {
            const QByteArray other = folder + "/other.txt";
            if (!writeFile(QFile::decodeName(other), "1101,Other\r\n") ||
                rename(other.constData(), (folder + "/items.txt").constData()) != 0) {
                qWarning("cannot put another file in place");
            }
        }
        return false;
    };
    save.outcome = "EFCreateError: " + expectedCreateError("%path");
    save.systemError = 0;
    save.logged = {"writing a backup copy failed for %path: Permission denied",
                   "the last check of the file failed for %path: no error of the system"};
    QTest::newRow("in place, a refused backup beside, then another file") << save;

    // No room for a backup beside the file (as the steps are told), and the user's backups
    // folder another user's: refused for its owner, not for room.
    save = FailingSave();
    save.inPlace = true;
    save.choice.freeBytes = 1;
    save.foreignBackups = true;
    save.outcome = "EFCreateError: Cannot save %path: the backup folder %backups belongs to "
                   "another user";
    save.logged = {"creating a backup copy failed for %path: No space left on device",
                   "creating a backup copy failed for %path: no error of the system"};
    QTest::newRow("in place, no room beside, the backups folder another user's") << save;
}

// Every failed step leaves one line in the save's log that names the error of that step's own
// failed call, or "no error of the system" where it failed for a reason of its own; never an
// error an earlier step left. The user's message carries the same code.
void TestSaveStops::logNamesTheFailedStep() {
    QFETCH(FailingSave, save);

    const QByteArray folder = QFile::encodeName(pathOf("log-" + QString::number(++scenes_)));
    QCOMPARE(mkdir(folder.constData(), 0755), 0);
    Scene scene(folder);
    scene.file("items.txt");
    if (save.inPlace) {
        scene.hardLink("items.txt", "server-copy.txt");
    }
    const QByteArray state = folder + "/state";
    const QByteArray backups = state + "/tallyforge/backups";
    QVERIFY(QDir().mkpath(QFile::decodeName(backups)));
    if (save.foreignBackups) {
        QCOMPARE(chown((state + "/tallyforge").constData(), 4242, 4242), 0);
    }
    QCOMPARE(scene.failures, QStringList());
    const QByteArray usualState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", state);
    const std::shared_ptr<void> restore(nullptr, [&](void*) {
        if (usualState.isNull()) {
            qunsetenv("XDG_STATE_HOME");
        } else {
            qputenv("XDG_STATE_HOME", usualState);
        }
    });
    const QByteArray target = scene.path("items.txt");

    std::map<SaveStep, int> seen;
    const auto steps = MakeFaultySteps(
        [&](SaveStep step) { return save.hook && save.hook(step, ++seen[step], folder); },
        save.choice);
    recordedSaveLogLines().clear();
    const QtMessageHandler usual = qInstallMessageHandler(recordSaveLog);
    int systemError = -1;
    const QByteArray result = outcome([&] {
        try {
            // Smaller than the old text: written in place, it needs no more room.
            WriteItemDbFile(*steps, FilePath::FromNative(target), storeOf(itemText(20, "New")));
        } catch (const Exception& e) {
            systemError = e.SystemError();
            throw;
        }
    });
    qInstallMessageHandler(usual);

    const auto inScene = [&](QByteArray text) {
        return text.replace("%path", target).replace("%backups", backups);
    };
    QCOMPARE(result, inScene(save.outcome));
    QCOMPARE(systemError, save.systemError);
    QByteArrayList expected;
    for (const QByteArray& line : save.logged) {
        expected << inScene(line);
    }
    QCOMPARE(recordedSaveLogLines(), expected);
    QVERIFY(removeTree(folder));
}

QTEST_GUILESS_MAIN(TestSaveStops)
#include "tst_savestops.moc"
