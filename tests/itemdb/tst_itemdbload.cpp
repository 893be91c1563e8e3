// Loading the item DB file, and the round trip of a load and a save: what loads, and that every
// refusal is clean: the right message, nothing read from odd files (a FIFO, a device, a socket),
// the previous lines kept when memory runs out, and names that are not UTF-8 found again. The
// memory cgroup case needs root, and is skipped with the reason where it cannot run.

#include "core/exceptions.h"
#include "itemdb/contentdigest.h"
#include "itemdb/itemdbfile.h"
#include "tests/support/bytes.h"
#include "tests/support/childprocess.h"
#include "tests/support/filemessages.h"
#include "tests/support/files.h"
#include "tests/support/itemdbscene.h"
#include "tests/support/loadandsave.h"
#include "tests/support/outcome.h"
#include "tests/support/storeof.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

using namespace Tallyforge;

namespace {

// The process's mapped size now: address-space limits are set relative to it, so that they
// also work under sanitizers, which reserve terabytes of address space at start.
rlim_t mappedBytes() {
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    return static_cast<rlim_t>(statm.readAll().split(' ').value(0).toULongLong()) *
           static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// A progress call's reports, in order.
struct Told {
    std::uint64_t done;
    std::uint64_t total;
};

// The most the bar may move in one report over the file below: a step that tells nothing (the
// digest did, once) would move it by a fifth of the file or more in one go, and stand still
// meanwhile.
constexpr std::uint64_t kMostBetweenReports = std::uint64_t{4} << 20;

// Some 40 MB of item lines: several reports of each step.
const QByteArray& fortyMegabytes() {
    static const QByteArray text = itemText(400000, "Progress");
    return text;
}

} // namespace

class TestItemDbLoad : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void loadAndSave_data();
    void loadAndSave();
    void loadRefused_data();
    void loadRefused();
    void loadReadsToTheEnd_data();
    void loadReadsToTheEnd();
    void outOfMemoryKeepsPreviousStore_data();
    void outOfMemoryKeepsPreviousStore();
    void memoryLimitRefusesTheLoad_data();
    void memoryLimitRefusesTheLoad();
    void namesThatAreNotUtf8_data();
    void namesThatAreNotUtf8();
    void changedNameThatFitsTwoFiles();
    void exactNameBesideOneShownAlike();
    void largeAndBinaryRoundTrip_data();
    void largeAndBinaryRoundTrip();
    void loadTellsEveryStep();
    void loadStopsInEveryStep_data();
    void loadStopsInEveryStep();
    void digestTellsItsProgress_data();
    void digestTellsItsProgress();

private:
    QString pathOf(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    int socket_ = -1;
};

void TestItemDbLoad::initTestCase() {
    QVERIFY(dir_.isValid());
    // What a load refuses to read: a folder, a FIFO without a writer and a socket.
    QVERIFY(QDir(dir_.path()).mkdir("folder"));
    QCOMPARE(mkfifo(QFile::encodeName(pathOf("fifo")).constData(), 0600), 0);

    socket_ = socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(socket_ >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(pathOf("socket"));
    QVERIFY(socketPath.size() < qsizetype(sizeof address.sun_path));
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    QCOMPARE(bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    QCOMPARE(listen(socket_, 1), 0);
}

void TestItemDbLoad::cleanupTestCase() {
    if (socket_ >= 0) {
        close(socket_);
    }
    QVERIFY(removeTree(QFile::encodeName(dir_.path())));
}

// The file's part of loading and saving: its bytes reach the line store, the lines go back over
// a longer file as CR LF lines, and a NUL byte is reported with the file's name. The read rules
// themselves, row by row, are tst_linestore's.
void TestItemDbLoad::loadAndSave_data() {
    addLoadAndSaveRows();
}

void TestItemDbLoad::loadAndSave() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArray, saved);
    QFETCH(int, nulLine);

    // A target of its own per row: rewriting one this run saved would be another program's
    // change, which a save does not overwrite unasked.
    const QString source = pathOf("source.txt");
    const QString target = pathOf(QString("target-%1.txt").arg(QTest::currentDataTag()));
    QVERIFY(writeFile(source, text));
    QVERIFY(writeFile(target, "old contents, longer than the new ones\r\n"));

    const LoadedItemDb loaded = ReadItemDbFile(source);
    QCOMPARE(linesOf(loaded.lines), lines);
    if (nulLine == 0) {
        QVERIFY(!loaded.cutShort);
    } else {
        QVERIFY(loaded.cutShort);
        QCOMPARE(QByteArray::fromStdString(loaded.cutShort->Message()),
                 "File " + source.toUtf8() + " holds a NUL byte in line " +
                     QByteArray::number(nulLine) + ": the text after it was not loaded");
        QVERIFY(loaded.cutShort->Encoding() == MessageEncoding::Utf8);
    }
    QVERIFY(WriteItemDbFile(target, loaded.lines) == SaveOutcome::Saved);
    QCOMPARE(readFile(target), saved);
}

void TestItemDbLoad::loadRefused_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("missing file") << pathOf("missing.txt");
    QTest::newRow("missing folder") << pathOf("nowhere/item_db.txt");
    QTest::newRow("folder") << pathOf("folder");
    QTest::newRow("FIFO without writer") << pathOf("fifo");
    QTest::newRow("character device") << QStringLiteral("/dev/zero");
    QTest::newRow("unix socket") << pathOf("socket");
    QTest::newRow("empty name") << QString();
    QTest::newRow("name beyond Latin-1") << pathOf(QString::fromUtf8("Предметы.txt"));
}

// None of these may block or read: a FIFO would wait for a writer, /dev/zero never ends.
void TestItemDbLoad::loadRefused() {
    QFETCH(QString, path);
    QCOMPARE(outcome([&] { ReadItemDbFile(path); }), "EFOpenError: " + expectedOpenError(path));
}

void TestItemDbLoad::loadReadsToTheEnd_data() {
    QTest::addColumn<QString>("path");
    // Files under /proc report a size of 0 and yet hold text; kallsyms runs to megabytes, so
    // the buffer has to grow many times.
    QTest::newRow("short /proc file") << QStringLiteral("/proc/version");
    QTest::newRow("long /proc file") << QStringLiteral("/proc/kallsyms");
}

void TestItemDbLoad::loadReadsToTheEnd() {
    QFETCH(QString, path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QSKIP(qPrintable(path + " cannot be read here: " + file.errorString()));
    }
    QCOMPARE(file.size(), 0); // what makes the case
    const QByteArray text = file.readAll();
    QVERIFY(!text.isEmpty());

    const LoadedItemDb loaded = ReadItemDbFile(path);
    const QByteArrayList lines = linesOf(loaded.lines);
    QCOMPARE(lines.size(), linesOf(storeOf(text)).size());
    QVERIFY(lines == linesOf(storeOf(text))); // QCOMPARE would print every line on failure
}

void TestItemDbLoad::outOfMemoryKeepsPreviousStore_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("sparseSize");

    // Far beyond the limit, so the text buffer itself cannot be had (the file can stay sparse:
    // the buffer is refused before anything is read).
    QTest::newRow("text larger than memory")
        << pathOf("huge-text.txt") << QByteArray() << qint64{256} * 1024 * 1024;
    // A small text of many empty lines, whose index is what no longer fits.
    QTest::newRow("index larger than memory")
        << pathOf("many-lines.txt") << QByteArray(4 * 1024 * 1024, '\n') << qint64{0};
}

void TestItemDbLoad::outOfMemoryKeepsPreviousStore() {
    QFETCH(QString, path);
    QFETCH(QByteArray, text);
    QFETCH(qint64, sparseSize);

    QVERIFY(writeFile(path, text));
    if (sparseSize != 0) {
        QVERIFY(QFile::resize(path, sparseSize));
    }
    const QString previousPath = pathOf("previous.txt");
    QVERIFY(writeFile(previousPath, "501,Red Potion\r\n502,Orange Potion\r\n"));

    const QByteArray report = runInChild([&] {
        LineStore lines = ReadItemDbFile(previousPath).lines;
        const rlim_t headroom = rlim_t{16} * 1024 * 1024;
        const rlimit limit{mappedBytes() + headroom, RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &limit);
        QByteArray result = outcome([&] { lines = ReadItemDbFile(path).lines; });
        for (std::size_t i = 0; i < lines.size(); ++i) {
            result += " | " + bytes(lines.Line(i));
        }
        return result;
    });
    QCOMPARE(report, QByteArray("EOutOfResources: Unable to insert a line"
                                " | 501,Red Potion | 502,Orange Potion"));
}

namespace {

// A memory cgroup of its own under the test's, with a limit, removed at the end. Version 2
// where the memory controller is there, else version 1.
class LimitedGroup {
public:
    explicit LimitedGroup(qint64 limit) {
        QFile own("/proc/self/cgroup");
        if (!own.open(QIODevice::ReadOnly)) {
            reason = "no /proc/self/cgroup";
            return;
        }
        QByteArray v1;
        QByteArray v2;
        for (const QByteArray& line : own.readAll().split('\n')) {
            const QByteArrayList parts = line.split(':');
            if (parts.size() == 3 && parts[1].split(',').contains("memory")) {
                v1 = "/sys/fs/cgroup/memory" + parts[2];
            } else if (parts.size() == 3 && parts[0] == "0" && parts[1].isEmpty()) {
                v2 = "/sys/fs/cgroup" + parts[2];
            }
        }
        const bool version2 = v1.isEmpty();
        const QByteArray parent = version2 ? v2 : v1;
        if (parent.isEmpty() || !QFile::exists(QString::fromLocal8Bit(parent))) {
            reason = "no memory cgroup mounted at /sys/fs/cgroup";
            return;
        }
        // Version 2 limits memory in a child group only where the controller is on for the
        // groups below; turning it on is the system's business, not a test's.
        if (version2) {
            QFile controllers(QString::fromLocal8Bit(parent + "/cgroup.subtree_control"));
            if (!controllers.open(QIODevice::ReadOnly) ||
                !controllers.readAll().trimmed().split(' ').contains("memory")) {
                reason = "the memory controller is not on for groups under this one";
                return;
            }
        }
        folder_ = parent + "/tallyforge-test-" + QByteArray::number(getpid());
        if (mkdir(folder_.constData(), 0755) != 0) {
            reason = "cannot make a memory cgroup: " + QString::fromLocal8Bit(strerror(errno));
            folder_.clear();
            return;
        }
        const QByteArray limitFile = version2 ? "/memory.max" : "/memory.limit_in_bytes";
        if (!writeTo(folder_ + limitFile, QByteArray::number(limit))) {
            reason = "cannot limit a memory cgroup (is the controller on?)";
        }
    }
    LimitedGroup(const LimitedGroup&) = delete;
    LimitedGroup& operator=(const LimitedGroup&) = delete;
    ~LimitedGroup() {
        if (!folder_.isEmpty()) {
            rmdir(folder_.constData());
        }
    }

    // Moves the calling process into the group.
    bool join() const { return writeTo(folder_ + "/cgroup.procs", QByteArray::number(getpid())); }

    QString reason; // why there is no limited group; empty when there is

private:
    static bool writeTo(const QByteArray& file, const QByteArray& text) {
        const int fd = open(file.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        const bool ok = write(fd, text.constData(), size_t(text.size())) == text.size();
        close(fd);
        return ok;
    }

    QByteArray folder_;
};

} // namespace

void TestItemDbLoad::memoryLimitRefusesTheLoad_data() {
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<QByteArray>("result");
    QTest::newRow("file that fits") << qint64{16} * 1024 * 1024 << QByteArray("no exception");
    QTest::newRow("file beyond the limit")
        << qint64{256} * 1024 * 1024 << QByteArray("EOutOfResources: Unable to insert a line");
}

// Under a memory limit the kernel would kill the process halfway through a load too large,
// with the user's list; the load is refused first, and the list stays. A file that fits still
// loads. The process runs in a memory cgroup of its own, with a limit of 96 MiB.
void TestItemDbLoad::memoryLimitRefusesTheLoad() {
    QFETCH(qint64, fileSize);
    QFETCH(QByteArray, result);
    if (!isRoot()) {
        QSKIP("needs root, to make a memory cgroup");
    }
    const LimitedGroup group(qint64{96} * 1024 * 1024);
    if (!group.reason.isEmpty()) {
        QSKIP(qPrintable(group.reason));
    }
    // Lines of a hundred bytes; beyond the limit the file stays sparse, as it is never read.
    const QString path = pathOf("limited.txt");
    QByteArray line(99, 'x');
    line += '\n';
    const bool fits = result == "no exception";
    QVERIFY(writeFile(path, fits ? line.repeated(fileSize / 100) : QByteArray()));
    if (!fits) {
        QVERIFY(QFile::resize(path, fileSize));
    }
    const QString previousPath = pathOf("previous.txt");
    QVERIFY(writeFile(previousPath, "501,Red Potion\r\n502,Orange Potion\r\n"));

    const QByteArray report = runInChild([&] {
        if (!group.join()) {
            return QByteArray("cannot join the memory cgroup");
        }
        LineStore lines = ReadItemDbFile(previousPath).lines;
        QByteArray text = outcome([&] { lines = ReadItemDbFile(path).lines; });
        text += " | " + QByteArray::number(qulonglong(lines.size())) + " lines, the first " +
                bytes(lines.Line(0)).left(20);
        return text;
    });
    const QByteArray kept =
        fits ? " | " + QByteArray::number(fileSize / 100) + " lines, the first " + line.left(20)
             : QByteArray(" | 2 lines, the first 501,Red Potion");
    QCOMPARE(report, result + kept);
    QFile::remove(path);
}

void TestItemDbLoad::namesThatAreNotUtf8_data() {
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("given"); // how the path arrives
    QTest::newRow("exact bytes") << QByteArray("latin1") << QByteArray("it\xE9ms.txt") << "bytes";
    QTest::newRow("a dialog's URL, stray bytes percent-encoded")
        << QByteArray("latin1-url") << QByteArray("it\xE9ms.txt") << "url";
    // As Qt shows the path, its stray bytes lost.
    QTest::newRow("found again from the name as shown")
        << QByteArray("latin1-shown") << QByteArray("it\xE9ms.txt") << "shown";
    QTest::newRow("folder and file, found again from the names as shown")
        << QByteArray("d\xFF\xFE") << QByteArray("\xE9p\xE9\x65s.txt") << "shown";
}

// A file whose name is not UTF-8 loads, and a save writes the very same file: no second file
// under the name as shown.
void TestItemDbLoad::namesThatAreNotUtf8() {
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, name);
    QFETCH(QString, given);

    const QByteArray at = QFile::encodeName(dir_.path()) + "/" + folder;
    QCOMPARE(mkdir(at.constData(), 0755), 0);
    const QByteArray native = at + "/" + name;
    const QByteArray old = "501,Red Potion\r\n502,Orange Potion\r\n";
    {
        const int fd = open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(write(fd, old.constData(), size_t(old.size())), old.size());
        close(fd);
    }
    const FilePath path =
        given == "shown" ? FilePath(QFile::decodeName(native))
        : given == "url"
            ? FilePath::FromUrl(QUrl::fromEncoded("file://" + native.toPercentEncoding("/")))
            : FilePath::FromNative(native);
    QVERIFY(path.Shown().contains(QChar(QChar::ReplacementCharacter)));
    if (given != "shown") {
        QCOMPARE(path.Native(), native); // the bytes arrive whole
    }

    LoadedItemDb loaded;
    QCOMPARE(outcome([&] { loaded = ReadItemDbFile(path); }), QByteArray("no exception"));
    QCOMPARE(linesOf(loaded.lines), (QByteArrayList{"501,Red Potion", "502,Orange Potion"}));
    loaded.lines.ReplaceLine(1, "502,Yellow Potion");
    QCOMPARE(outcome([&] { WriteItemDbFile(path, loaded.lines); }), QByteArray("no exception"));

    QCOMPARE(nativeEntriesOf(at), QByteArrayList{name});
    QFile saved;
    const int fd = open(native.constData(), O_RDONLY);
    QVERIFY(saved.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    QCOMPARE(saved.readAll(), QByteArray("501,Red Potion\r\n502,Yellow Potion\r\n"));
}

// Two names that Qt shows alike: which one was meant cannot be told, so nothing is read or
// written, and the message says why.
void TestItemDbLoad::changedNameThatFitsTwoFiles() {
    const QByteArray at = QFile::encodeName(dir_.path()) + "/alike";
    QCOMPARE(mkdir(at.constData(), 0755), 0);
    for (const QByteArray& name : {QByteArray("it\xE9ms.txt"), QByteArray("it\xE8ms.txt")}) {
        const int fd = open((at + "/" + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(write(fd, "1,A\r\n", 5), 5);
        close(fd);
    }
    const QString shown = QFile::decodeName(at + "/it\xE9ms.txt");
    QCOMPARE(shown, QFile::decodeName(at + "/it\xE8ms.txt"));
    const QByteArray note = ": the name is not valid UTF-8, and more than one file matches it "
                            "as shown";

    QCOMPARE(outcome([&] { ReadItemDbFile(shown); }),
             "EFOpenError: " + expectedOpenError(shown) + note);
    QCOMPARE(outcome([&] { WriteItemDbFile(shown, storeOf("2,B\n")); }),
             "EFCreateError: " + expectedCreateError(shown) + note);
    QCOMPARE(nativeEntriesOf(at), (QByteArrayList{"it\xE8ms.txt", "it\xE9ms.txt"}));
    for (const QByteArray& name : nativeEntriesOf(at)) {
        QFile file;
        const int fd = open((at + "/" + name).constData(), O_RDONLY);
        QVERIFY(file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        QCOMPARE(file.readAll(), QByteArray("1,A\r\n"));
    }
}

// Bytes given exactly are the name: a save creates that file even where another one shows
// alike, and leaves the other one alone.
void TestItemDbLoad::exactNameBesideOneShownAlike() {
    const QByteArray at = QFile::encodeName(dir_.path()) + "/exact";
    QCOMPARE(mkdir(at.constData(), 0755), 0);
    const int fd = open((at + "/it\xE9ms.txt").constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(write(fd, "1,A\r\n", 5), 5);
    close(fd);

    const FilePath path = FilePath::FromNative(at + "/it\xE8ms.txt");
    QCOMPARE(outcome([&] { WriteItemDbFile(path, storeOf("2,B\n")); }), QByteArray("no exception"));
    QCOMPARE(nativeEntriesOf(at), (QByteArrayList{"it\xE8ms.txt", "it\xE9ms.txt"}));
    for (const auto& [name, text] : {std::pair<QByteArray, QByteArray>{"it\xE8ms.txt", "2,B\n"},
                                     {"it\xE9ms.txt", "1,A\r\n"}}) {
        QFile file;
        QVERIFY(file.open(open((at + "/" + name).constData(), O_RDONLY), QIODevice::ReadOnly,
                          QFileDevice::AutoCloseHandle));
        QCOMPARE(file.readAll(), text);
    }
}

void TestItemDbLoad::largeAndBinaryRoundTrip_data() {
    QTest::addColumn<QByteArray>("text");

    // The size can be lowered for slow builds through TF_TEST_LONG_LINE_BYTES.
    qsizetype longLine = 100 * 1000 * 1000;
    if (const char* bytes = std::getenv("TF_TEST_LONG_LINE_BYTES")) {
        longLine = std::strtoll(bytes, nullptr, 10);
    }
    QByteArray single(longLine + 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < longLine; ++i) {
        single[i] = static_cast<char>(0x20 + i % 0x5F);
    }
    single[longLine] = '\r';
    single[longLine + 1] = '\n';
    QTest::newRow("one very long line") << single;

    QByteArray allowed;
    for (int b = 1; b < 256; ++b) {
        if (b != '\r' && b != '\n') {
            allowed += static_cast<char>(b);
        }
    }
    QByteArray binary;
    for (int line = 0; line < 64; ++line) {
        binary += allowed.mid(line) + allowed.left(line) + "\r\n";
    }
    QTest::newRow("every byte value but NUL and breaks") << binary;
}

void TestItemDbLoad::largeAndBinaryRoundTrip() {
    QFETCH(QByteArray, text);
    const QString source = pathOf("big-source.txt");
    const QString target = pathOf("big-target.txt");
    QVERIFY(writeFile(source, text));
    WriteItemDbFile(target, ReadItemDbFile(source).lines);
    const QByteArray saved = readFile(target);
    QCOMPARE(saved.size(), text.size());
    QVERIFY(saved == text); // QCOMPARE would print a hundred megabytes on failure
    QFile::remove(source);
    QFile::remove(target);
}

// The load tells its progress through every step, the read, the digest of the text and the
// cutting into lines: in bytes of the file, never going back, never moving far in one report,
// and ending at the whole file.
void TestItemDbLoad::loadTellsEveryStep() {
    const QByteArray& text = fortyMegabytes();
    const QString path = pathOf("progress.txt");
    QVERIFY(writeFile(path, text));
    std::vector<Told> told;
    const LoadedItemDb loaded =
        ReadItemDbFile(path, [&told](std::uint64_t done, std::uint64_t total) {
            told.push_back({done, total});
        });
    QFile::remove(path);
    QCOMPARE(loaded.lines.size(), std::size_t{400000});

    const auto size = static_cast<std::uint64_t>(text.size());
    QVERIFY(!told.empty());
    std::uint64_t before = 0;
    for (std::size_t i = 0; i < told.size(); ++i) {
        const QByteArray at = "report " + QByteArray::number(qulonglong(i)) + ": " +
                              QByteArray::number(qulonglong(told[i].done)) + " of " +
                              QByteArray::number(qulonglong(told[i].total));
        QVERIFY2(told[i].total == size, at.constData());
        QVERIFY2(told[i].done >= before,
                 (at + ", back from " + QByteArray::number(qulonglong(before))).constData());
        QVERIFY2(told[i].done - before <= kMostBetweenReports,
                 (at + ", too far from " + QByteArray::number(qulonglong(before))).constData());
        before = told[i].done;
    }
    QCOMPARE(told.back().done, size);
}

void TestItemDbLoad::loadStopsInEveryStep_data() {
    QTest::addColumn<double>("stopAt"); // the share of the file at which the call asks to stop
    QTest::newRow("while reading") << 0.05;
    QTest::newRow("while taking the digest") << 0.3;
    QTest::newRow("while cutting into lines") << 0.7;
}

// A stop asked in any step is heard at once: WorkStopped passes out of the load, and nothing
// is kept.
void TestItemDbLoad::loadStopsInEveryStep() {
    QFETCH(double, stopAt);
    const QByteArray& text = fortyMegabytes();
    const QString path = pathOf("stopped.txt");
    QVERIFY(writeFile(path, text));
    const auto size = static_cast<std::uint64_t>(text.size());
    std::uint64_t stoppedAt = 0;
    int reportsAfter = 0;
    bool stopped = false;
    try {
        ReadItemDbFile(path, [&](std::uint64_t done, std::uint64_t) {
            if (stoppedAt != 0) {
                ++reportsAfter;
            } else if (static_cast<double>(done) >= stopAt * static_cast<double>(size)) {
                stoppedAt = done;
                throw WorkStopped();
            }
        });
    } catch (const WorkStopped&) {
        stopped = true;
    }
    QFile::remove(path);
    QVERIFY(stopped);
    QCOMPARE(reportsAfter, 0);
    QVERIFY(static_cast<double>(stoppedAt) <
            stopAt * static_cast<double>(size) + static_cast<double>(kMostBetweenReports));
}

void TestItemDbLoad::digestTellsItsProgress_data() {
    QTest::addColumn<qsizetype>("size");
    constexpr qsizetype MiB = 1 << 20;
    QTest::newRow("empty") << qsizetype{0};
    QTest::newRow("one byte") << qsizetype{1};
    QTest::newRow("a byte short of a piece") << 4 * MiB - 1;
    QTest::newRow("one piece") << 4 * MiB;
    QTest::newRow("a byte past a piece") << 4 * MiB + 1;
    QTest::newRow("pieces and an odd rest") << 9 * MiB + 13;
}

// The digest with progress is the digest without, told at least every 4 MiB and at its end.
void TestItemDbLoad::digestTellsItsProgress() {
    QFETCH(qsizetype, size);
    QByteArray text(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        text[i] = static_cast<char>((i * 131) >> 7);
    }
    const auto bytes = static_cast<std::size_t>(size);
    std::vector<Told> told;
    const std::uint64_t value = ContentDigest::Of(text.constData(), bytes,
                                                  [&told](std::uint64_t done, std::uint64_t total) {
                                                      told.push_back({done, total});
                                                  });
    QCOMPARE(value, ContentDigest::Of(text.constData(), bytes));
    std::uint64_t before = 0;
    for (const Told& report : told) {
        QCOMPARE(report.total, std::uint64_t(bytes));
        QVERIFY(report.done > before);
        QVERIFY(report.done - before <= std::uint64_t{4} << 20);
        before = report.done;
    }
    QCOMPARE(before, std::uint64_t(bytes));
}

QTEST_GUILESS_MAIN(TestItemDbLoad)
#include "tst_itemdbload.moc"
