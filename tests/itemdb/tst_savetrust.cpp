// Who saves the item DB file, and what another user or program does: a save writes only where
// that user may, believes no leftover someone else made, and overwrites no change unasked. The
// rows need root, for users of the test's own and mounts in a namespace of its own; a row that
// cannot run here is skipped, with the reason.

#include "itemdb/itemdbfile.h"
#include "itemdb/savesteps.h"
#include "tests/support/childprocess.h"
#include "tests/support/faultysteps.h"
#include "tests/support/files.h"
#include "tests/support/itemdbscene.h"
#include "tests/support/outcome.h"
#include "tests/support/savelog.h"
#include "tests/support/storeof.h"
#include "tests/support/throwawayusers.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

using namespace Tallyforge;

namespace {

enum class Saver { Root, A };
enum class Tamper { BeforeSave, AtStep };

// Every entry under a folder, by path relative to it: kind, owner, mode, links, attributes, and
// the bytes of a file (as a digest).
using Tree = std::map<QByteArray, QByteArray>;

void addTree(const QByteArray& root, const QByteArray& relative, Tree& tree) {
    const QByteArray folder = relative.isEmpty() ? root : root + "/" + relative;
    const Snapshot entries = snapshot(folder);
    for (const auto& [name, entry] : entries) {
        const QByteArray key = name == "." ? (relative.isEmpty() ? "." : relative)
                                           : (relative.isEmpty() ? name : relative + "/" + name);
        tree[key] = entry.meta.startsWith("file") ? entry.meta + " " + digest(entry.content) +
                                                        " ino=" + QByteArray::number(entry.inode)
                                                  : entry.meta;
        if (name != "." && entry.meta.startsWith("folder")) {
            addTree(root, key, tree);
        }
    }
}

QByteArray serialized(const Tree& tree) {
    QByteArray text;
    for (const auto& [name, meta] : tree) {
        text += name + '\t' + meta + '\n';
    }
    return text;
}

Tree parsed(const QByteArray& text) {
    Tree tree;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0) {
            tree[line.left(tab)] = line.mid(tab + 1);
        }
    }
    return tree;
}

// A scene of the trust table in a folder of its own: folders and files with their owners, and
// the users of the row.
class TrustScene {
public:
    TrustScene(QByteArray root, const ThrowawayUser& a, const ThrowawayUser& m)
        : root_(std::move(root)), a_(a), m_(m) {}

    const QByteArray& root() const { return root_; }
    QByteArray path(const QByteArray& relative) const { return root_ + "/" + relative; }
    uid_t a() const { return a_.uid; }
    uid_t m() const { return m_.uid; }
    gid_t aGroup() const { return a_.gid; }

    QByteArray oldText = itemText(20, "Old");
    QByteArray theirText = itemText(20, "Theirs"); // another program's: the same size
    QStringList failures;

    void folder(const QByteArray& relative, mode_t mode, uid_t owner = 0) {
        check(mkdir(path(relative).constData(), mode) == 0 &&
                  chown(path(relative).constData(), owner, groupOf(owner)) == 0 &&
                  chmod(path(relative).constData(), mode) == 0,
              "folder " + relative);
    }
    void file(const QByteArray& relative, mode_t mode = 0644, uid_t owner = 0,
              const QByteArray& text = QByteArray()) {
        const QByteArray at = path(relative);
        check(writeFile(QFile::decodeName(at), text.isNull() ? oldText : text) &&
                  chown(at.constData(), owner, groupOf(owner)) == 0 &&
                  chmod(at.constData(), mode) == 0,
              "file " + relative);
    }
    void link(const QByteArray& relative, const QByteArray& pointsTo, uid_t owner) {
        check(symlink(pointsTo.constData(), path(relative).constData()) == 0 &&
                  lchown(path(relative).constData(), owner, gid_t(-1)) == 0,
              "link " + relative);
    }
    void hardLink(const QByteArray& existing, const QByteArray& relative) {
        check(::link(path(existing).constData(), path(relative).constData()) == 0,
              "hard link " + relative);
    }
    void move(const QByteArray& from, const QByteArray& to) {
        check(rename(path(from).constData(), path(to).constData()) == 0, "move " + from);
    }
    // Another program's change of the text, same size, its modification time put back.
    void rewriteKeepingTime(const QByteArray& relative) {
        struct stat status {};
        const QByteArray at = path(relative);
        check(stat(at.constData(), &status) == 0, "stat " + relative);
        check(writeFile(QFile::decodeName(at), theirText), "rewrite " + relative);
        const timespec times[2] = {status.st_atim, status.st_mtim};
        check(utimensat(AT_FDCWD, at.constData(), times, 0) == 0, "utimensat " + relative);
    }
    void append(const QByteArray& relative) {
        QFile file(QFile::decodeName(path(relative)));
        check(file.open(QIODevice::Append) && file.write("9999,Theirs\r\n") == 13,
              "append " + relative);
    }
    void mode(const QByteArray& relative, mode_t mode) {
        check(chmod(path(relative).constData(), mode) == 0, "chmod " + relative);
    }
    // An ext2 file system of its own, with whole-second times (inodes of 128 bytes), for the
    // saver; `skip` says why there is none.
    void ext2(const QByteArray& relative, uid_t owner) {
        const QByteArray image = root_ + "-" + relative + ".img";
        if (QProcess::execute("mkfs.ext2",
                              {"-q", "-F", "-I", "128", QFile::decodeName(image), "2048"}) != 0 ||
            mkdir(path(relative).constData(), 0755) != 0 ||
            QProcess::execute("mount", {"-o", "loop", QFile::decodeName(image),
                                        QFile::decodeName(path(relative))}) != 0) {
            skip = "cannot make and mount an ext2 file system here";
            return;
        }
        check(chown(path(relative).constData(), owner, groupOf(owner)) == 0, "chown " + relative);
    }
    QString skip;

    // A file system of its own, this small, for the saver.
    void smallFileSystem(const QByteArray& relative, int kib, uid_t owner) {
        const QByteArray options = "size=" + QByteArray::number(kib) +
                                   "k,mode=0755,uid=" + QByteArray::number(owner) +
                                   ",gid=" + QByteArray::number(groupOf(owner));
        check(mkdir(path(relative).constData(), 0755) == 0 &&
                  mount("tallyforge-test", path(relative).constData(), "tmpfs", 0,
                        options.constData()) == 0,
              "mount " + relative);
    }
    void capability(const QByteArray& relative) {
        // Version 2, effective, permitting CAP_NET_BIND_SERVICE.
        QByteArray value(20, '\0');
        qToLittleEndian<quint32>(0x02000001, value.data());
        qToLittleEndian<quint32>(1u << 10, value.data() + 4);
        check(setxattr(path(relative).constData(), "security.capability", value.constData(),
                       size_t(value.size()), 0) == 0,
              "setcap " + relative);
    }

private:
    // Each user's files are in the user's own group.
    gid_t groupOf(uid_t owner) const {
        return owner == a_.uid ? a_.gid : owner == m_.uid ? m_.gid : 0;
    }
    void check(bool ok, const QByteArray& what) {
        if (!ok) {
            failures << QString::fromLatin1(what) + ": " + QString::fromLocal8Bit(strerror(errno));
        }
    }

    QByteArray root_;
    const ThrowawayUser& a_;
    const ThrowawayUser& m_;
};

using TrustStep = std::function<void(TrustScene&)>;

struct TrustRow {
    Saver who = Saver::Root;
    TrustStep setup;
    QByteArray target; // where the save goes, relative to the scene
    QByteArray loaded; // what the saver loads first, if anything
    TrustStep tamper;  // another user's or program's doing, as root
    Tamper when = Tamper::BeforeSave;
    SaveStep step = SaveStep::Decided; // for Tamper::AtStep: before this step's first time
    SaveStepsChoice choice;
    int failBackups = 0; // the first backup writes made to fail, as a full disk does
    int newLines = 25;   // of the new text, about 85 bytes each
    QByteArray mounted;  // a file system of the row's own, relative
    bool needsMounts = false;
    QByteArray outcome;    // %S: the scene's folder
    QByteArray loadReport; // what the load reports; empty: nothing
    QByteArray logged;     // a part of the save's log, when it must have one
    // The entries that differ from before the save, with what each must be then ("new",
    // "old", "theirs", "gone", or a mode in octal followed by one of those); all others as
    // they were, byte for byte.
    std::map<QByteArray, QByteArray> changes;
    QByteArray state; // the saver's XDG_STATE_HOME, relative; empty: the saver's own
    QByteArray home;  // the saver's HOME, relative, with no XDG_STATE_HOME
    QString skip;     // why the row cannot run here, when it cannot
    // The kernel's fs.protected_symlinks for the row ("0" or "1"), set for its time when the
    // machine's differs; empty: as the machine has it.
    QByteArray protectedSymlinks;
};

} // namespace

Q_DECLARE_METATYPE(TrustRow)

class TestSaveTrust : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void saveTrust_data();
    void saveTrust();

private:
    QString pathOf(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    ThrowawayUser a_;
    ThrowawayUser m_;
    int scenes_ = 0;
    bool mounts_ = false;
    QString noMounts_;
};

void TestSaveTrust::initTestCase() {
    QVERIFY(dir_.isValid());
    // The users the saves run as must reach the scenes inside.
    QCOMPARE(chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);

    // Two users of the test's own: "a", who saves, and "m", who plants links and files.
    a_ = makeUser("a");
    m_ = makeUser("m");

    noMounts_ = enterOwnMountNamespace();
    mounts_ = noMounts_.isEmpty();
}

void TestSaveTrust::cleanupTestCase() {
    removeUser(a_);
    removeUser(m_);
    QVERIFY(removeTree(QFile::encodeName(dir_.path())));
}

void TestSaveTrust::saveTrust_data() {
    QTest::addColumn<TrustRow>("row");
    const auto add = [](const char* name, const TrustRow& row) { QTest::newRow(name) << row; };
    const QByteArray saved = "saved";
    const QByteArray changed = "changed on disk";

    // Root's save through a folder that another user swapped for a link after the load.
    const auto serverFolder = [](TrustScene& s) {
        s.folder("home-m", 0755, s.m());
        s.folder("home-m/srv", 0755, s.m());
        s.folder("home-m/srv/db", 0755, s.m());
        s.file("home-m/srv/db/items.txt", 0644, s.m());
        s.folder("root-only", 0700);
        s.file("root-only/items.txt", 0600);
    };
    TrustRow row;
    row.who = Saver::Root;
    row.setup = serverFolder;
    row.loaded = row.target = "home-m/srv/db/items.txt";
    row.tamper = [](TrustScene& s) {
        s.move("home-m/srv/db", "home-m/srv/db-old");
        s.link("home-m/srv/db", s.path("root-only"), s.m());
    };
    row.outcome = "EFCreateError: Cannot save %S/home-m/srv/db/items.txt: a part of its path is a "
                  "link owned by another user";
    row.logged = "following the links of the path failed for %S/home-m/srv/db/items.txt";
    add("root: a folder on the way became another user's link", row);

    row.tamper = [](TrustScene& s) {
        s.move("home-m/srv/db", "home-m/srv/db-old");
        s.link("home-m/srv/db", s.path("root-only"), 0);
    };
    row.loaded.clear(); // loaded, the path would name another file now: a change to ask about
    row.outcome = saved;
    row.logged.clear();
    row.changes = {{"root-only/items.txt", "new"}};
    add("root: the same link, root's own, is followed", row);

    // Written in place (a second name), the backup beside made to fail: the user's folder next.
    const auto inPlace = [](uid_t owner) {
        return [owner](TrustScene& s) {
            s.folder("data", 0755, owner == 0 ? 0 : s.a());
            s.file("data/items.txt", 0644, owner == 0 ? 0 : s.a());
            s.hardLink("data/items.txt", "data/server-copy.txt");
            s.folder("state-m", 0755, s.m());
            s.folder("state-m/tallyforge", 0755, s.m());
            s.folder("state-m/tallyforge/backups", 0755, s.m());
            s.folder("home-m", 0755, s.m());
        };
    };
    row = TrustRow();
    row.setup = inPlace(0);
    row.target = "data/items.txt";
    row.state = "state-m";
    row.failBackups = 1;
    row.outcome = "EFCreateError: Cannot save %S/data/items.txt: the backup folder "
                  "%S/state-m/tallyforge/backups belongs to another user";
    row.logged = "creating a backup copy failed for %S/data/items.txt";
    add("root: the backups folder is another user's", row);

    row.state.clear();
    row.home = "home-m";
    row.failBackups = 2;
    row.outcome = "EFCreateError: Cannot save %S/data/items.txt: there is no room for a backup "
                  "copy of the old text";
    row.logged.clear();
    add("root with another user's HOME makes nothing in that home", row);

    // A link another user planted in a sticky folder, to a file of the saver's own: the kernel
    // decides, as for any program of hers.
    row = TrustRow();
    row.who = Saver::A;
    row.setup = [](TrustScene& s) {
        s.folder("home-a", 0755, s.a());
        s.file("home-a/precious.txt", 0644, s.a());
        s.folder("tmp", 01777);
        s.link("tmp/export.txt", s.path("home-a/precious.txt"), s.m());
    };
    row.target = "tmp/export.txt";
    row.protectedSymlinks = "0";
    row.outcome = saved; // the kernel follows it: her own file takes her text
    row.changes = {{"home-a/precious.txt", "new"}};
    add("a: another user's link in a sticky folder (fs.protected_symlinks=0)", row);
    row.protectedSymlinks = "1";
    row.outcome = "EFCreateError: Cannot create file %S/tmp/export.txt";
    row.changes.clear();
    add("a: another user's link in a sticky folder (fs.protected_symlinks=1)", row);
    row.who = Saver::Root; // root's save of a folder link is refused by the program itself
    row.setup = serverFolder;
    row.loaded = row.target = "home-m/srv/db/items.txt";
    row.tamper = [](TrustScene& s) {
        s.move("home-m/srv/db", "home-m/srv/db-old");
        s.link("home-m/srv/db", s.path("root-only"), s.m());
    };
    row.outcome = "EFCreateError: Cannot save %S/home-m/srv/db/items.txt: a part of its path is a "
                  "link owned by another user";
    add("root: a folder on the way became another user's link (fs.protected_symlinks=1)", row);

    // Another program's changes after the load and during the save.
    const auto plain = [](TrustScene& s) {
        s.folder("data", 0755, s.a());
        s.file("data/items.txt", 0644, s.a());
    };
    const auto twoNames = [](TrustScene& s) {
        s.folder("data", 0755, s.a());
        s.file("data/items.txt", 0644, s.a());
        s.hardLink("data/items.txt", "data/server-copy.txt");
    };
    row = TrustRow();
    row.who = Saver::A;
    row.setup = plain;
    row.loaded = row.target = "data/items.txt";
    row.tamper = [](TrustScene& s) { s.rewriteKeepingTime("data/items.txt"); };
    row.outcome = changed;
    add("same size, modification time put back", row);

    row.choice.wholeSecondTimes = true;
    row.tamper = [](TrustScene& s) { s.file("data/items.txt", 0644, s.a(), s.theirText); };
    add("same size within the second, whole-second times (as ext2)", row);

    row.choice = SaveStepsChoice();
    row.needsMounts = true;
    row.mounted = "data";
    row.setup = [](TrustScene& s) {
        s.ext2("data", s.a());
        s.file("data/items.txt", 0644, s.a());
    };
    add("same size within the second on ext2", row);

    row.needsMounts = false;
    row.mounted.clear();
    row.setup = plain;
    row.tamper = [](TrustScene& s) { s.mode("data/items.txt", 0640); };
    row.outcome = saved;
    row.changes = {{"data/items.txt", "new"}};
    add("a chmod after the load asks nothing and is kept", row);

    row.when = Tamper::AtStep;
    row.step = SaveStep::PutInPlace;
    row.tamper = [](TrustScene& s) { s.append("data/items.txt"); };
    row.outcome = changed;
    row.changes = {{"data/items.txt", "appended"}};
    add("a line appended while the new file is written", row);

    row.tamper = [](TrustScene& s) { s.mode("data/items.txt", 0600); };
    row.outcome = saved;
    row.changes = {{"data/items.txt", "0600 new"}};
    add("a chmod while the new file is written is kept", row);

    row.setup = twoNames;
    row.step = SaveStep::NameBackup;
    row.tamper = [](TrustScene& s) { s.append("data/items.txt"); };
    row.outcome = changed;
    row.changes = {{"data/items.txt", "appended"}, {"data/server-copy.txt", "appended"}};
    add("a line appended before the first byte in place", row);

    row.tamper = [](TrustScene& s) { s.mode("data/items.txt", 0600); };
    row.outcome = saved;
    row.changes = {{"data/items.txt", "0600 new"}, {"data/server-copy.txt", "0600 new"}};
    add("a chmod before the first byte in place is kept", row);

    row.when = Tamper::BeforeSave;
    row.target = "data/server-copy.txt";
    row.tamper = [](TrustScene& s) { s.file("data/items.txt", 0644, s.a(), s.theirText); };
    row.outcome = changed;
    row.changes.clear();
    add("saved through another name of the loaded file, changed", row);

    row.tamper = nullptr;
    row.outcome = saved;
    row.changes = {{"data/items.txt", "new"}, {"data/server-copy.txt", "new"}};
    add("saved through another name of the loaded file, unchanged", row);

    // Leftovers: only the user's own are believed.
    row = TrustRow();
    row.who = Saver::A;
    row.setup = [](TrustScene& s) {
        s.folder("tmp", 01777);
        s.file("tmp/items.txt", 0644, s.a());
        s.hardLink("tmp/items.txt", "tmp/server-copy.txt");
        s.file("tmp/items.txt.tallyforge-backup", 0600, s.m(), "planted\r\n");
        s.file("tmp/items.txt.tallyforge-new", 0600, s.m(), "planted\r\n");
    };
    row.loaded = row.target = "tmp/items.txt";
    row.outcome = saved;
    row.changes = {{"tmp/items.txt", "new"}, {"tmp/server-copy.txt", "new"}};
    add("another user's files named as leftovers in a sticky folder", row);

    row.setup = [](TrustScene& s) {
        s.folder("data", 0755, s.a());
        s.file("data/items.txt", 0644, s.a());
        s.file("data/items.txt.tallyforge-backup", 0620, s.a(), "group may write\r\n");
        s.file("data/items.txt.tallyforge-backup-2", 0600, s.a(), "two names\r\n");
        s.hardLink("data/items.txt.tallyforge-backup-2", "data/other");
        s.file("data/items.txt.tallyforge-backup-7", 0600, s.a(), "hers\r\n");
    };
    row.loaded = row.target = "data/items.txt";
    row.loadReport = "An interrupted save of %S/data/items.txt left a backup copy of its old text "
                     "in %S/data/items.txt.tallyforge-backup-7; deleting that copy dismisses this "
                     "report";
    row.changes = {{"data/items.txt", "new"}};
    add("the user's own backup far past missing numbers, others not believed", row);

    row.setup = [](TrustScene& s) {
        s.folder("data", 0755, s.a());
        s.file("data/items.txt", 0644, s.a());
        s.file("data/items.txt.tallyforge-new", 0600, s.a(), "1101,Half");
    };
    row.loadReport = "An interrupted save of %S/data/items.txt left "
                     "%S/data/items.txt.tallyforge-new, possibly incomplete new text; the file "
                     "itself is whole";
    row.changes = {{"data/items.txt", "new"}, {"data/items.txt.tallyforge-new", "gone"}};
    add("the user's own new text left is reported, and the next save removes it", row);

    // Room: a new text that does not fit beside the old file goes in its place, with the backup
    // where it fits; on a nearly full disk as the save's steps are told, and on a small file
    // system of its own, where the backup goes to the user's folder on another one.
    row = TrustRow();
    row.who = Saver::A;
    row.setup = plain;
    row.target = "data/items.txt";
    row.newLines = 100;                  // three blocks of 4 KiB, the old text one
    row.choice.freeBytes = 3 * 4096 - 1; // room for the backup beside, not for a new file
    row.outcome = saved;
    row.changes = {{"data/items.txt", "new-in-place"}};
    add("a new text that does not fit beside the old file (free space chosen)", row);

    row.choice = SaveStepsChoice();
    row.needsMounts = true;
    row.mounted = "small";
    row.setup = [](TrustScene& s) {
        s.smallFileSystem("small", 16, s.a()); // four pages of 4 KiB
        s.file("small/items.txt", 0644, s.a());
        s.file("small/filler", 0644, s.a(), QByteArray(4096, 'x'));
    };
    row.target = "small/items.txt";
    row.changes = {{"small/items.txt", "new-in-place"}};
    add("a new text that does not fit beside the old file (small file system)", row);

    // File capabilities.
    row = TrustRow();
    row.who = Saver::A;
    row.setup = [](TrustScene& s) {
        s.folder("data", 0755, s.a());
        s.file("data/items.txt", 0755, s.a());
        s.capability("data/items.txt");
    };
    row.target = "data/items.txt";
    row.outcome = "EFCreateError: Cannot save %S/data/items.txt: writing it would clear its file "
                  "capabilities, which this user may not set again";
    add("a user who may not set capabilities", row);

    row.who = Saver::Root;
    row.outcome = saved;
    row.changes = {{"data/items.txt", "new"}};
    add("root keeps the capabilities", row);
}

namespace {

constexpr char kProtectedSymlinks[] = "/proc/sys/fs/protected_symlinks";

// Sets the kernel's protection of links in sticky folders (root only); false when refused.
bool setProtectedSymlinks(const QByteArray& value) {
    const int file = open(kProtectedSymlinks, O_WRONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    const bool written = write(file, value.constData(), std::size_t(value.size())) == value.size();
    return close(file) == 0 && written;
}

// The meta of an entry with other text (and mode).
QByteArray withText(const QByteArray& meta, const QByteArray& text) {
    const qsizetype bytes = meta.lastIndexOf(" bytes, ");
    const qsizetype start = meta.lastIndexOf(' ', bytes - 1);
    const qsizetype end = meta.indexOf(' ', bytes + 8);
    return meta.left(start) + " " + digest(text) + (end < 0 ? QByteArray() : meta.mid(end));
}

QByteArray withoutFile(const QByteArray& meta) {
    const qsizetype at = meta.lastIndexOf(" ino=");
    return at < 0 ? meta : meta.left(at);
}

QByteArray withMode(const QByteArray& meta, const QByteArray& mode) {
    QByteArrayList parts = meta.split(' ');
    parts[2] = mode;
    return parts.join(' ');
}

} // namespace

// Whoever saves, whatever another user set up or another program does meanwhile: the save
// writes only where that user may, believes no leftover someone else made, and overwrites no
// change unasked. Every entry of the scene is as it was afterwards, byte for byte, but those the
// row names.
void TestSaveTrust::saveTrust() {
    QFETCH(TrustRow, row);
    if (!row.skip.isEmpty()) {
        QSKIP(qPrintable(row.skip));
    }
    if (!a_.missing.isEmpty() || !m_.missing.isEmpty()) {
        QSKIP(qPrintable(a_.missing.isEmpty() ? m_.missing : a_.missing));
    }
    if ((!row.home.isEmpty() || row.needsMounts) && !mounts_) {
        QSKIP(qPrintable(noMounts_)); // root's own home is kept out of reach in a namespace
    }
    const QByteArray usualProtection = readFile(QString::fromLatin1(kProtectedSymlinks)).trimmed();
    if (!row.protectedSymlinks.isEmpty() && row.protectedSymlinks != usualProtection &&
        !setProtectedSymlinks(row.protectedSymlinks)) {
        QSKIP(
            qPrintable("fs.protected_symlinks is " + usualProtection + " and may not be set here"));
    }
    const std::shared_ptr<void> protection(nullptr, [&](void*) {
        if (!row.protectedSymlinks.isEmpty() && row.protectedSymlinks != usualProtection) {
            setProtectedSymlinks(usualProtection);
        }
    });
    const QByteArray root = QFile::encodeName(pathOf("trust-" + QString::number(++scenes_)));
    QCOMPARE(mkdir(root.constData(), 0755), 0);
    TrustScene scene(root, a_, m_);
    // A file system of the row's own goes with the row, whatever the row's end.
    const QByteArray image = root + "-" + row.mounted + ".img"; // for an ext2 one
    const std::shared_ptr<void> unmount(nullptr, [&](void*) {
        if (!row.mounted.isEmpty()) {
            umount2(scene.path(row.mounted).constData(), MNT_DETACH);
        }
        QFile::remove(QFile::decodeName(image));
    });
    // The savers' own state folders, their backups folders made already.
    for (const auto& [name, owner] : {std::pair<QByteArray, uid_t>{"state-root", 0},
                                      std::pair<QByteArray, uid_t>{"state-a", a_.uid}}) {
        scene.folder(name, 0700, owner);
        scene.folder(name + "/tallyforge", 0700, owner);
        scene.folder(name + "/tallyforge/backups", 0700, owner);
    }
    row.setup(scene);
    if (!scene.skip.isEmpty()) {
        QSKIP(qPrintable(scene.skip));
    }
    QCOMPARE(scene.failures, QStringList());

    const uid_t uid = row.who == Saver::A ? a_.uid : 0;
    const gid_t gid = row.who == Saver::A ? a_.gid : 0;
    const QByteArray newText = itemText(row.newLines, "New");
    const QByteArray report = runInChild([&] {
        const auto asSaver = [&] {
            if (uid != 0 && (setgroups(1, &gid) != 0 || setegid(gid) != 0 || seteuid(uid) != 0)) {
                scene.failures << "cannot become the saver";
            }
        };
        const auto asRoot = [&] {
            if (uid != 0 && (seteuid(0) != 0 || setegid(0) != 0 || setgroups(0, nullptr) != 0)) {
                scene.failures << "cannot become root again";
            }
        };
        if (!row.home.isEmpty()) {
            // Root's own home from the password database, in a namespace of this child's.
            const passwd* rootUser = getpwuid(0);
            if (rootUser == nullptr || unshare(CLONE_NEWNS) != 0 ||
                mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tallyforge-test", rootUser->pw_dir, "tmpfs", 0, "mode=0700") != 0) {
                return QByteArray("cannot keep root's home out of reach");
            }
            setenv("HOME", scene.path(row.home).constData(), 1);
            unsetenv("XDG_STATE_HOME");
        } else {
            const QByteArray state =
                row.state.isEmpty() ? QByteArray(uid != 0 ? "state-a" : "state-root") : row.state;
            setenv("XDG_STATE_HOME", scene.path(state).constData(), 1);
        }
        bool tampered = false;
        int backupsFailed = 0;
        const auto steps = MakeFaultySteps({}, row.choice);
        QByteArray loadReport;
        if (!row.loaded.isEmpty()) {
            asSaver();
            LoadedItemDb loaded;
            const QByteArray result = ::outcome([&] {
                loaded = ReadItemDbFile(*steps, FilePath::FromNative(scene.path(row.loaded)));
            });
            loadReport = loaded.leftBackup ? QByteArray::fromStdString(loaded.leftBackup->Message())
                         : result == "no exception" ? QByteArray()
                                                    : result;
            asRoot();
        }
        if (row.tamper && row.when == Tamper::BeforeSave) {
            row.tamper(scene);
        }
        Tree before;
        addTree(root, QByteArray(), before);
        steps->SetHook([&](SaveStep step) {
            if (row.tamper && row.when == Tamper::AtStep && step == row.step && !tampered) {
                tampered = true;
                asRoot();
                row.tamper(scene);
                asSaver();
            }
            if (step == SaveStep::WriteBackup && backupsFailed < row.failBackups) {
                ++backupsFailed;
                return true;
            }
            return false;
        });
        recordedSaveLogLines().clear();
        const QtMessageHandler usual = qInstallMessageHandler(recordSaveLog);
        asSaver();
        SaveOutcome saveOutcome = SaveOutcome::Saved;
        QByteArray result = ::outcome([&] {
            saveOutcome = WriteItemDbFile(*steps, FilePath::FromNative(scene.path(row.target)),
                                          storeOf(newText));
        });
        asRoot();
        qInstallMessageHandler(usual);
        if (result == "no exception") {
            result = saveOutcome == SaveOutcome::Saved           ? "saved"
                     : saveOutcome == SaveOutcome::ChangedOnDisk ? "changed on disk"
                                                                 : "cancelled";
        }
        Tree after;
        addTree(root, QByteArray(), after);
        return result + '\x1e' + loadReport + '\x1e' + recordedSaveLog() + '\x1e' +
               serialized(before) + '\x1e' + serialized(after) + '\x1e' +
               scene.failures.join("; ").toUtf8();
    });
    const QByteArrayList parts = report.split('\x1e');
    QVERIFY2(parts.size() == 6, report.constData());
    QCOMPARE(parts[5], QByteArray());
    const auto inScene = [&root](const QByteArray& text) {
        return QByteArray(text).replace("%S", root);
    };
    QCOMPARE(parts[0], inScene(row.outcome));
    QCOMPARE(parts[1], inScene(row.loadReport));
    if (!row.logged.isEmpty()) {
        QVERIFY2(parts[2].contains(inScene(row.logged)), parts[2].constData());
    }

    const Tree before = parsed(parts[3]);
    const Tree after = parsed(parts[4]);
    std::set<QByteArray> names;
    for (const Tree* tree : {&before, &after}) {
        for (const auto& entry : *tree) {
            names.insert(entry.first);
        }
    }
    for (const QByteArray& name : names) {
        const auto change = row.changes.find(name);
        const QByteArray was = before.count(name) != 0 ? before.at(name) : "(none)";
        const QByteArray is = after.count(name) != 0 ? after.at(name) : "(none)";
        if (change == row.changes.end()) {
            QVERIFY2(is == was, (name + ": " + was + " became " + is).constData());
            continue;
        }
        QByteArrayList wanted = change->second.split(' ');
        QByteArray expected = was;
        if (wanted.size() == 2) {
            expected = withMode(expected, wanted.takeFirst());
        }
        const QByteArray& what = wanted.first();
        QByteArray got = is;
        if (what == "gone") {
            expected = "(none)";
        } else if (what == "appended") {
            expected = withText(expected, scene.oldText + "9999,Theirs\r\n");
        } else if (what == "new") { // by a rename, or in place: the file may be another
            expected = withText(withoutFile(expected), newText);
            got = withoutFile(got);
        } else if (what == "new-in-place") {
            expected = withText(expected, newText);
        }
        QVERIFY2(got == expected, (name + ": " + is + " instead of " + expected).constData());
    }
    if (!row.mounted.isEmpty()) {
        QCOMPARE(umount2(scene.path(row.mounted).constData(), MNT_DETACH), 0);
        row.mounted.clear();
    }
    QVERIFY(removeTree(root));
}

QTEST_GUILESS_MAIN(TestSaveTrust)
#include "tst_savetrust.moc"
