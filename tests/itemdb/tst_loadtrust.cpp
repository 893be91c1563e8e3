// Whose links the item DB load follows. Root may read any file, so root's load walks the path as
// root's save does and follows only links root owns: another user's link could have root read a
// root-only file, which the next save would then write where that user may read it. An ordinary
// user's load follows what the kernel follows for any program of hers. The rows need root, for
// users of the test's own; a row that cannot run here is skipped, with the reason.

#include "itemdb/itemdbfile.h"
#include "tests/support/childprocess.h"
#include "tests/support/files.h"
#include "tests/support/itemdbscene.h"
#include "tests/support/outcome.h"
#include "tests/support/storeof.h"
#include "tests/support/throwawayusers.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <utility>

using namespace Tallyforge;

namespace {

enum class Loader { Root, A };

// A scene in a folder of its own: folders, files and links with their owners, and the texts of
// its files, by name, to tell which one a load read.
class LoadScene {
public:
    LoadScene(QByteArray root, const ThrowawayUser& a, const ThrowawayUser& m)
        : root_(std::move(root)), a_(a), m_(m) {}

    QByteArray path(const QByteArray& relative) const { return root_ + "/" + relative; }
    uid_t a() const { return a_.uid; }
    uid_t m() const { return m_.uid; }

    std::map<QByteArray, QByteArray> texts{{"secret", itemText(3, "Secret")},
                                           {"served", itemText(4, "Served")},
                                           {"hers", itemText(5, "Hers")}};
    QStringList failures;

    void folder(const QByteArray& relative, mode_t mode, uid_t owner = 0) {
        check(mkdir(path(relative).constData(), mode) == 0 &&
                  chown(path(relative).constData(), owner, groupOf(owner)) == 0 &&
                  chmod(path(relative).constData(), mode) == 0,
              "folder " + relative);
    }
    void file(const QByteArray& relative, const QByteArray& text, mode_t mode, uid_t owner = 0) {
        const QByteArray at = path(relative);
        check(writeFile(QFile::decodeName(at), texts.at(text)) &&
                  chown(at.constData(), owner, groupOf(owner)) == 0 &&
                  chmod(at.constData(), mode) == 0,
              "file " + relative);
    }
    // `pointsTo` as it is written, or, starting with "%S", in the scene.
    void link(const QByteArray& relative, const QByteArray& pointsTo, uid_t owner) {
        const QByteArray target =
            pointsTo.startsWith("%S") ? root_ + pointsTo.mid(2) : QByteArray(pointsTo);
        check(symlink(target.constData(), path(relative).constData()) == 0 &&
                  lchown(path(relative).constData(), owner, gid_t(-1)) == 0,
              "link " + relative);
    }
    void fifo(const QByteArray& relative) {
        check(mkfifo(path(relative).constData(), 0644) == 0, "fifo " + relative);
    }

    // Which of the scene's texts the lines are, or "other text".
    QByteArray nameOf(const LineStore& lines) const {
        for (const auto& [name, text] : texts) {
            if (linesOf(lines) == linesOf(storeOf(text))) {
                return name;
            }
        }
        return "other text";
    }

private:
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

struct LoadRow {
    Loader who = Loader::Root;
    std::function<void(LoadScene&)> setup;
    QByteArray path;     // what is loaded, relative to the scene
    QByteArray outcome;  // "loaded <text>[; <report>]", or the failure; %S: the scene's folder
    int systemError = 0; // the system's code the failure carries
};

} // namespace

Q_DECLARE_METATYPE(LoadRow)

class TestLoadTrust : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void loadTrust_data();
    void loadTrust();

private:
    QTemporaryDir dir_;
    ThrowawayUser a_;
    ThrowawayUser m_;
    int scenes_ = 0;
};

void TestLoadTrust::initTestCase() {
    QVERIFY(dir_.isValid());
    // The user who loads must reach the scenes inside.
    QCOMPARE(chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
    // Two users of the test's own: "a", who loads, and "m", who plants links and serves files.
    a_ = makeUser("a");
    m_ = makeUser("m");
}

void TestLoadTrust::cleanupTestCase() {
    removeUser(a_);
    removeUser(m_);
}

void TestLoadTrust::loadTrust_data() {
    QTest::addColumn<LoadRow>("row");
    const auto add = [](const char* name, const LoadRow& row) { QTest::newRow(name) << row; };
    const QByteArray refused = "EFOpenError: Cannot open %S/home-m/srv/db/items.txt: a part of its "
                               "path is a link owned by another user";

    // Another user's server folder, and a root-only file of the same name elsewhere.
    const auto server = [](LoadScene& s) {
        s.folder("home-m", 0755, s.m());
        s.folder("home-m/srv", 0755, s.m());
        s.folder("home-m/srv/db-real", 0755, s.m());
        s.file("home-m/srv/db-real/items.txt", "served", 0644, s.m());
        s.folder("root-only", 0700);
        s.file("root-only/items.txt", "secret", 0600);
    };
    const auto withFolderLink = [server](bool rootsOwn) {
        return [server, rootsOwn](LoadScene& s) {
            server(s);
            s.link("home-m/srv/db", "%S/root-only", rootsOwn ? 0 : s.m());
        };
    };
    LoadRow row;
    row.setup = withFolderLink(false);
    row.path = "home-m/srv/db/items.txt";
    row.outcome = refused;
    add("root: a folder on the way is another user's link", row);

    row.setup = [server](LoadScene& s) {
        server(s);
        s.folder("home-m/srv/db", 0755, s.m());
        s.link("home-m/srv/db/items.txt", "../../../root-only/items.txt", s.m());
    };
    add("root: the file is another user's link", row);

    row.setup = [server](LoadScene& s) {
        server(s);
        s.link("home-m/srv/db-m", "%S/root-only", s.m());
        s.link("home-m/srv/db", "db-m", 0);
    };
    add("root: its own link leads to another user's link", row);

    row.setup = withFolderLink(true);
    row.outcome = "loaded secret";
    add("root: its own folder link is followed", row);

    row.setup = [server](LoadScene& s) {
        server(s);
        s.folder("home-m/srv/db", 0755, s.m());
        s.link("home-m/srv/db/items.txt", "../../../root-only/items.txt", 0);
    };
    add("root: its own file link in another user's folder is followed", row);

    // What an interrupted save left is looked for where root's walk reached the file.
    row.setup = [](LoadScene& s) {
        s.folder("data", 0700);
        s.file("data/items.txt", "secret", 0600);
        s.file("data/items.txt.tallyforge-backup", "hers", 0600);
        s.link("data-link", "data", 0);
    };
    row.path = "data-link/items.txt";
    row.outcome = "loaded secret; An interrupted save of %S/data-link/items.txt left a backup copy "
                  "of its old text in %S/data/items.txt.tallyforge-backup; deleting that copy "
                  "dismisses this report";
    add("root: a leftover found through its own link", row);

    // The load's own rules hold along root's walk: no wait, no read of what is not a file, and
    // the system's reason.
    const auto rootsLinkTo = [](const QByteArray& to, const std::function<void(LoadScene&)>& make) {
        return [to, make](LoadScene& s) {
            s.folder("data", 0755);
            if (make) {
                make(s);
            }
            s.link("data/items.txt", to, 0);
        };
    };
    row.path = "data/items.txt";
    row.setup = rootsLinkTo("missing.txt", nullptr);
    row.outcome = "EFOpenError: Cannot open file %S/data/items.txt";
    row.systemError = ENOENT;
    add("root: its own link to no file", row);

    row.setup = rootsLinkTo("fifo", [](LoadScene& s) { s.fifo("data/fifo"); });
    row.systemError = 0;
    add("root: its own link to a FIFO without a writer", row);

    row.setup = rootsLinkTo("..", nullptr);
    row.systemError = EISDIR;
    add("root: its own link to a folder", row);

    row.setup = [](LoadScene& s) {
        s.folder("data", 0755);
        s.file("data/items.txt", "secret", 0644);
    };
    row.path = "data/items.txt/";
    row.outcome = "EFOpenError: Cannot open file %S/data/items.txt/";
    row.systemError = ENOTDIR;
    add("root: a file named as a folder", row);

    // An ordinary user's load: the kernel follows the link for her, as for any program of hers.
    row = LoadRow();
    row.who = Loader::A;
    row.path = "home-m/srv/db/items.txt";
    row.setup = [server](LoadScene& s) {
        server(s);
        s.link("home-m/srv/db", "db-real", s.m());
    };
    row.outcome = "loaded served";
    add("a: a folder on the way is another user's link", row);

    row.setup = [server](LoadScene& s) {
        server(s);
        s.folder("home-m/srv/db", 0755, s.m());
        s.folder("home-a", 0700, s.a());
        s.file("home-a/items.txt", "hers", 0600, s.a());
        s.link("home-m/srv/db/items.txt", "%S/home-a/items.txt", s.m());
    };
    row.outcome = "loaded hers";
    add("a: the file is another user's link to hers", row);

    row.setup = withFolderLink(false);
    row.outcome = "EFOpenError: Cannot open file %S/home-m/srv/db/items.txt";
    row.systemError = EACCES;
    add("a: another user's link to what she may not read", row);
}

// Whoever loads through whose links: what the load read, or why it refused, and the system's
// code that the failure carries. A refused load returns nothing, so that the list keeps what it
// had.
void TestLoadTrust::loadTrust() {
    QFETCH(LoadRow, row);
    if (!a_.missing.isEmpty() || !m_.missing.isEmpty()) {
        QSKIP(qPrintable(a_.missing.isEmpty() ? m_.missing : a_.missing));
    }
    const QByteArray root = QFile::encodeName(dir_.filePath("load-" + QString::number(++scenes_)));
    QCOMPARE(mkdir(root.constData(), 0755), 0);
    LoadScene scene(root, a_, m_);
    row.setup(scene);
    QCOMPARE(scene.failures, QStringList());

    const uid_t uid = row.who == Loader::A ? a_.uid : 0;
    const gid_t gid = row.who == Loader::A ? a_.gid : 0;
    const QByteArray report = runInChild([&] {
        if (uid != 0 && (setgroups(1, &gid) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) {
            return QByteArray("cannot become the loader");
        }
        int systemError = 0;
        LoadedItemDb loaded;
        bool returned = false;
        QByteArray result = ::outcome([&] {
            try {
                loaded = ReadItemDbFile(FilePath::FromNative(scene.path(row.path)));
                returned = true;
            } catch (const Exception& failure) {
                systemError = failure.SystemError();
                throw;
            }
        });
        if (returned) {
            result = "loaded " + scene.nameOf(loaded.lines);
            if (loaded.leftBackup) {
                result += "; " + QByteArray::fromStdString(loaded.leftBackup->Message());
            }
        }
        return result + '\x1e' + QByteArray::number(systemError);
    });
    const QByteArrayList parts = report.split('\x1e');
    QVERIFY2(parts.size() == 2, report.constData());
    QCOMPARE(parts[0], QByteArray(row.outcome).replace("%S", root));
    QCOMPARE(parts[1].toInt(), row.systemError);
    QVERIFY(removeTree(root));
}

QTEST_GUILESS_MAIN(TestLoadTrust)
#include "tst_loadtrust.moc"
