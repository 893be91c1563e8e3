// What a save of the item DB file keeps of the file it replaces, and what it refuses: the
// owner, group, mode, links, ACL, attributes and file attributes stay; a save that cannot keep
// them, or cannot be made at all, changes nothing. The cases that need root, ACL support or a
// mount namespace of their own are skipped, with the reason, where the machine has none.

#include "itemdb/itemdbfile.h"
#include "tests/support/childprocess.h"
#include "tests/support/filemessages.h"
#include "tests/support/files.h"
#include "tests/support/itemdbscene.h"
#include "tests/support/outcome.h"
#include "tests/support/posixacl.h"
#include "tests/support/storeof.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

using namespace Tallyforge;

namespace {

// A group of the test's user other than its own primary group, if it has one.
std::optional<gid_t> secondaryGroup() {
    gid_t groups[256];
    const int count = getgroups(256, groups);
    for (int i = 0; i < count; ++i) {
        if (groups[i] != getegid()) {
            return groups[i];
        }
    }
    return std::nullopt;
}

using SceneSetup = std::function<void(Scene&)>;

// How the saving process runs: as the test's own user or as one it becomes (root only), and
// under a file size limit, which fails a write that goes past it, or kills the process there.
struct Run {
    int uid = -1;
    int gid = -1;
    QList<gid_t> groups;
    qint64 sizeLimit = 0;
};

constexpr int kOtherUser = 1; // daemon on Debian; only its number matters
constexpr int kSecondGroup = 4242;
constexpr int kThirdGroup = 4243;

enum class Expect { Saved, Unchanged };

} // namespace

Q_DECLARE_METATYPE(SceneSetup)
Q_DECLARE_METATYPE(Run)
Q_DECLARE_METATYPE(Expect)

class TestKeptAttributes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void saveRefused_data();
    void saveRefused();
    void saveReplacesAndKeepsPermissions_data();
    void saveReplacesAndKeepsPermissions();
    void saveKeepsWhatTheFileHad_data();
    void saveKeepsWhatTheFileHad();
    void newFileTakesTheUsualMode();

private:
    QString pathOf(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    int scenes_ = 0;
    bool mounts_ = false;
    QString noMounts_;
};

void TestKeptAttributes::initTestCase() {
    QVERIFY(dir_.isValid());
    // Other users, as which some saves run, must reach the scenes inside.
    QCOMPARE(chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
    // What a save refuses to write to: a folder and a FIFO.
    QVERIFY(QDir(dir_.path()).mkdir("folder"));
    QCOMPARE(mkfifo(QFile::encodeName(pathOf("fifo")).constData(), 0600), 0);

    noMounts_ = enterOwnMountNamespace();
    mounts_ = noMounts_.isEmpty();
}

void TestKeptAttributes::cleanupTestCase() {
    QVERIFY(removeTree(QFile::encodeName(dir_.path())));
}

void TestKeptAttributes::saveRefused_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("readOnlyFile");
    QTest::newRow("missing folder") << pathOf("nowhere/item_db.txt") << false;
    QTest::newRow("folder") << pathOf("folder") << false;
    QTest::newRow("FIFO") << pathOf("fifo") << false;
    QTest::newRow("read-only file") << pathOf("readonly.txt") << true;
    QTest::newRow("name longer than the folder allows") << pathOf(QString(256, 'n')) << false;
}

void TestKeptAttributes::saveRefused() {
    QFETCH(QString, path);
    QFETCH(bool, readOnlyFile);

    const QByteArray old("1101,Sword\r\n");
    if (readOnlyFile) {
        QFile::remove(path);
        QVERIFY(writeFile(path, old));
        QCOMPARE(chmod(QFile::encodeName(path).constData(), 0440), 0);
    }
    const QStringList before = entriesOf(dir_.path());

    const LineStore lines = storeOf("501,X\n");
    QCOMPARE(outcome([&] { WriteItemDbFile(path, lines); }),
             "EFCreateError: " + expectedCreateError(path));

    if (readOnlyFile) {
        QCOMPARE(readFile(path), old);
        struct stat status {};
        QCOMPARE(stat(QFile::encodeName(path).constData(), &status), 0);
        QCOMPARE(int(status.st_mode & 07777), 0440);
    }
    QCOMPARE(entriesOf(dir_.path()), before); // no temporary file left behind
}

void TestKeptAttributes::saveReplacesAndKeepsPermissions_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("owner only") << 0600;
    QTest::newRow("group readable") << 0640;
    QTest::newRow("everyone writes") << 0666;
}

void TestKeptAttributes::saveReplacesAndKeepsPermissions() {
    QFETCH(int, mode);
    const QString path = pathOf(QString("kept-%1.txt").arg(mode, 0, 8));
    QVERIFY(writeFile(path, "an older and much longer item DB text\r\n"));
    const QByteArray native = QFile::encodeName(path);
    QCOMPARE(chmod(native.constData(), static_cast<mode_t>(mode)), 0);

    LineStore lines = storeOf("1\r\n2\r\n3\n");
    lines.ReplaceLine(1, "two");
    QVERIFY(WriteItemDbFile(path, lines) == SaveOutcome::Saved);

    QCOMPARE(readFile(path), QByteArray("1\r\ntwo\r\n3\n"));
    struct stat status {};
    QCOMPARE(stat(native.constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 07777), mode);
}

void TestKeptAttributes::saveKeepsWhatTheFileHad_data() {
    QTest::addColumn<Run>("run");
    QTest::addColumn<QByteArray>("outcome"); // "%path" stands for the target's path
    QTest::addColumn<Expect>("expect");
    QTest::addColumn<SceneSetup>("setup");

    const Run asSelf;
    const Run asNobody{kNobody, kNobody, {gid_t(kNobody)}};
    // A full disk, as the file size limit of the saving process makes it: the write fails, and
    // the signal the limit sends, left as it is, does not end the program.
    const Run diskFullAt16k{-1, -1, {}, 16384};
    const QByteArray saved = "no exception";
    const QByteArray writeError = "EWriteError: Stream write error";
    const QByteArray n250 = QByteArray(246, 'n') + ".txt";
    const QByteArray n255 = QByteArray(251, 'n') + ".txt";

    const auto row = [](const char* name, const Run& run, const QByteArray& result, Expect expect,
                        const SceneSetup& setup) {
        QTest::newRow(name) << run << result << expect << setup;
    };
    row("plain file", asSelf, saved, Expect::Saved, [](Scene& s) { s.file("items.txt"); });
    row("second hard link: both names get the text", asSelf, saved, Expect::Saved, [](Scene& s) {
        s.file("items.txt");
        s.hardLink("items.txt", "server-copy.txt");
    });
    row("another user's file, saved by root", asSelf, saved, Expect::Saved, [](Scene& s) {
        s.needRoot("to give the file to another user");
        s.file("items.txt", 0640, kNobody, kNobody);
    });
    // As root the save runs as a user given a secondary group; otherwise the test's own user
    // needs one.
    if (isRoot()) {
        const Run withSecondGroup{kNobody, kNobody, {gid_t(kNobody), gid_t(kSecondGroup)}};
        row("group is a secondary group of the saving user", withSecondGroup, saved, Expect::Saved,
            [](Scene& s) {
                s.folderMode(0755, kNobody, kNobody);
                s.file("items.txt", 0664, kNobody, kSecondGroup);
            });
    } else {
        const std::optional<gid_t> group = secondaryGroup();
        row("group is a secondary group of the saving user", asSelf, saved, Expect::Saved,
            [group](Scene& s) {
                if (!group) {
                    s.skipBecause("the user running the tests has no secondary group");
                }
                s.file("items.txt", 0664, -1, group ? int(*group) : -1);
            });
    }
    row("ACL entry and a user attribute", asSelf, saved, Expect::Saved, [](Scene& s) {
        s.file("items.txt", 0600);
        const QByteArray acl =
            aclValue({{kUserObj, 6}, {kUser, 4, kNobody}, {kGroupObj, 0}, {kMask, 4}, {kOther, 0}});
        s.attribute("items.txt", "system.posix_acl_access", acl, "POSIX ACLs");
        s.attribute("items.txt", "user.origin", "exported by the server", "user attributes");
    });
    row("set-id bits in a setgid folder", asSelf, saved, Expect::Saved, [](Scene& s) {
        s.needRoot("to set another group on the folder and the file");
        s.folderMode(02775, 0, kSecondGroup);
        s.file("items.txt", 06755, 0, kThirdGroup);
    });
    row("set-group bit of the user's own file, saved by the user", asNobody, saved, Expect::Saved,
        [](Scene& s) {
            s.needRoot("to save as another user");
            s.folderMode(0755, kNobody, kNobody);
            s.file("items.txt", 02775, kNobody, kNobody);
        });
    // A write clears set-ID bits; the owner may set them again, the group bit only as a member.
    const char* const setIdBitsGo = "EFCreateError: Cannot save %path: writing it would clear its "
                                    "set-ID bits, which this user may not set again";
    row("set-group bit of the user's own file in a group not hers", asNobody, setIdBitsGo,
        Expect::Unchanged, [](Scene& s) {
            s.needRoot("to save as another user");
            s.folderMode(0755, kNobody, kNobody);
            s.file("items.txt", 02775, kNobody, kSecondGroup);
        });
    row("set-user bit of another user's file that the user may write", asNobody, setIdBitsGo,
        Expect::Unchanged, [](Scene& s) {
            s.needRoot("to save as a user other than the file's owner");
            s.folderMode(0777, 0, 0);
            s.file("items.txt", 04766, kOtherUser, kOtherUser);
        });
    row("set-group bit without group execute, in a group not hers", asNobody, setIdBitsGo,
        Expect::Unchanged, [](Scene& s) {
            s.needRoot("to save as another user");
            s.folderMode(0755, kNobody, kNobody);
            s.file("items.txt", 02764, kNobody, kSecondGroup);
        });
    row("set-group bit of the user's own file with a second link", asNobody, saved, Expect::Saved,
        [](Scene& s) {
            s.needRoot("to save as another user");
            s.folderMode(0755, kNobody, kNobody);
            s.file("items.txt", 02775, kNobody, kNobody);
            s.hardLink("items.txt", "server-copy.txt");
        });
    row("writable file in a read-only folder", asNobody, saved, Expect::Saved, [](Scene& s) {
        s.needRoot("to save as a user whom the folder refuses (root writes anywhere)");
        s.file("items.txt", 0644, kNobody, kNobody);
        s.folderMode(0555, kNobody, kNobody);
    });
    row("another user's file in a sticky folder", asNobody, saved, Expect::Saved, [](Scene& s) {
        s.needRoot("to save as a user other than the file's owner");
        s.folderMode(01777, 0, 0);
        s.file("items.txt", 0666, kOtherUser, kOtherUser);
    });
    row("bind-mounted file", asSelf, saved, Expect::Saved, [](Scene& s) {
        s.file("items.txt");
        s.file("server-copy.txt");
        s.bindMount("server-copy.txt", "items.txt");
    });
    row("name of 250 bytes", asSelf, saved, Expect::Saved, [n250](Scene& s) {
        s.target = n250;
        s.file(n250);
    });
    row("name of 255 bytes with a second link", asSelf, saved, Expect::Saved, [n255](Scene& s) {
        s.target = n255;
        s.file(n255);
        s.hardLink(n255, "server-copy.txt");
    });
    row("symbolic link to the file", asSelf, saved, Expect::Saved, [](Scene& s) {
        s.file("real.txt");
        s.symbolicLink("items.txt", "real.txt");
        s.written << "real.txt";
    });
    row("symbolic link loop", asSelf, "EFCreateError: Cannot create file %path", Expect::Unchanged,
        [](Scene& s) {
            s.symbolicLink("items.txt", "other.txt");
            s.symbolicLink("other.txt", "items.txt");
        });
    row("full disk while writing a new file (file size limit)", diskFullAt16k, writeError,
        Expect::Unchanged, [](Scene& s) { s.file("items.txt"); });
    row("full disk while writing in place (file size limit)", diskFullAt16k, writeError,
        Expect::Unchanged, [](Scene& s) {
            s.file("items.txt");
            s.hardLink("items.txt", "server-copy.txt");
        });
    row("full disk while writing a new file (small file system)", asSelf, writeError,
        Expect::Unchanged, [](Scene& s) {
            s.smallFileSystem(64);
            s.file("items.txt");
        });
    row("full disk before writing in place (small file system)", asSelf, writeError,
        Expect::Unchanged, [](Scene& s) {
            s.smallFileSystem(64);
            s.file("items.txt");
            s.hardLink("items.txt", "server-copy.txt");
        });
    row("full disk while writing the backup (file size limit)", Run{-1, -1, {}, 2048},
        "EFCreateError: Cannot save %path: there is no room for a backup copy of the old text",
        Expect::Unchanged, [](Scene& s) {
            s.file("items.txt");
            s.hardLink("items.txt", "server-copy.txt");
        });
    row("file attributes (chattr +A +d)", asSelf, saved, Expect::Saved, [](Scene& s) {
        s.file("items.txt");
        s.flags("items.txt", FS_NOATIME_FL | FS_NODUMP_FL);
    });
    row("file attributes (chattr +A) and a second link", asSelf, saved, Expect::Saved,
        [](Scene& s) {
            s.file("items.txt");
            s.hardLink("items.txt", "server-copy.txt");
            s.flags("items.txt", FS_NOATIME_FL);
        });
    row("immutable file (chattr +i)", asSelf, "EFCreateError: Cannot create file %path",
        Expect::Unchanged, [](Scene& s) {
            s.needRoot("to make a file immutable");
            s.file("items.txt");
            s.flags("items.txt", FS_IMMUTABLE_FL);
        });
    row("append-only file (chattr +a)", asSelf, "EFCreateError: Cannot create file %path",
        Expect::Unchanged, [](Scene& s) {
            s.needRoot("to make a file append-only");
            s.file("items.txt");
            s.flags("items.txt", FS_APPEND_FL);
        });
    row("root saves through a link another user made", asSelf,
        "EFCreateError: Cannot save %path: a part of its path is a link owned by another user",
        Expect::Unchanged, [](Scene& s) {
            s.needRoot("as the rule is root's");
            s.file("real.txt");
            s.symbolicLink("items.txt", "real.txt", kNobody);
        });
}

// Whatever the case, after the save the folder holds what it held before, entry by entry
// (owner, group, mode, links, ACL, attributes and file attributes), except that the file saved
// to, under every name it has, holds the new text; a save that fails changes nothing at all;
// and no backup copy stays behind in the user's own folder either.
void TestKeptAttributes::saveKeepsWhatTheFileHad() {
    QFETCH(Run, run);
    QFETCH(QByteArray, outcome);
    QFETCH(Expect, expect);
    QFETCH(SceneSetup, setup);

    const QByteArray folder = QFile::encodeName(pathOf("scene-" + QString::number(++scenes_)));
    QCOMPARE(mkdir(folder.constData(), 0755), 0);
    {
        Scene scene(folder, mounts_, noMounts_);
        setup(scene);
        if (scene.skipped()) {
            QSKIP(qPrintable(scene.skip));
        }
        QCOMPARE(scene.failures, QStringList());

        const Snapshot before = snapshot(folder);
        const QByteArray newText = itemText(1000, "New"); // about 120 KB: beyond every limit
        const LineStore lines = storeOf(newText);
        const QByteArray target = scene.path(scene.target);
        const UserState state(folder + "-state", run.uid, run.gid);
        const QByteArray report = runInChild([&] {
            state.use();
            if (run.uid >= 0) {
                if (setgroups(static_cast<std::size_t>(run.groups.size()),
                              run.groups.constData()) != 0 ||
                    setgid(static_cast<gid_t>(run.gid)) != 0 ||
                    setuid(static_cast<uid_t>(run.uid)) != 0) {
                    return QByteArray("cannot become the saving user");
                }
            }
            if (run.sizeLimit != 0) {
                signal(SIGXFSZ, SIG_IGN); // as the program has it from its start
                const rlimit limit{rlim_t(run.sizeLimit), rlim_t(run.sizeLimit)};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            return ::outcome([&] { WriteItemDbFile(FilePath::FromNative(target), lines); });
        });
        QCOMPARE(report, QByteArray(outcome).replace("%path", target));

        const Snapshot after = snapshot(folder);
        QCOMPARE(metaOf(after), metaOf(before));
        QCOMPARE(state.leftovers(), QByteArrayList()); // no backup copy stays

        // The names that must hold the new text: the one saved to and every name of its file.
        QByteArrayList changed = scene.written;
        if (expect == Expect::Saved) {
            changed.append(scene.target);
            const Entry& saved = before.at(scene.target);
            for (const auto& [name, entry] : before) {
                if (entry.device == saved.device && entry.inode == saved.inode &&
                    entry.meta.startsWith("file")) {
                    changed.append(name);
                }
            }
        }
        for (const auto& [name, entry] : after) {
            const bool isNew = expect == Expect::Saved && changed.contains(name);
            if (!entry.meta.startsWith("file")) {
                continue;
            }
            QVERIFY2(digest(entry.content) == digest(isNew ? newText : before.at(name).content),
                     name.left(40).constData());
        }
    }
    QVERIFY(removeTree(folder));
}

// A new file is created as any new file would be: the umask decides its mode.
void TestKeptAttributes::newFileTakesTheUsualMode() {
    const QString path = pathOf("brand-new.txt");
    QFile::remove(path);
    const QStringList before = entriesOf(dir_.path());
    const QByteArray report = runInChild([&] {
        umask(027);
        return outcome([&] { WriteItemDbFile(path, storeOf("501,Red Potion\n")); });
    });
    QCOMPARE(report, QByteArray("no exception"));
    QCOMPARE(readFile(path), QByteArray("501,Red Potion\n"));
    struct stat status {};
    QCOMPARE(stat(QFile::encodeName(path).constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 07777), 0640);
    QStringList expected = before;
    expected << "brand-new.txt";
    QStringList entries = entriesOf(dir_.path());
    expected.sort();
    entries.sort();
    QCOMPARE(entries, expected); // no temporary file left behind
}

QTEST_GUILESS_MAIN(TestKeptAttributes)
#include "tst_keptattributes.moc"
