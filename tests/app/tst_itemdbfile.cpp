// The item DB file on disk: what loads, what saves, and that every refusal is clean: the right
// message, nothing read from odd files, and an existing file never damaged by a failed save.

#include "app/itemdbfile.h"
#include "toolkit/exceptions.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return "<unreadable>";
    }
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QByteArray bytesOf(std::string_view view) {
    return QByteArray(view.data(), static_cast<qsizetype>(view.size()));
}

LineStore storeOf(const QByteArray& text) {
    ByteBuffer buffer(static_cast<std::size_t>(text.size()));
    if (!text.isEmpty()) {
        std::memcpy(buffer.data(), text.constData(), buffer.size());
    }
    return LineStore::fromFileText(std::move(buffer));
}

QByteArrayList linesOf(const LineStore& store) {
    QByteArrayList lines;
    for (std::size_t i = 0; i < store.size(); ++i) {
        lines.append(bytesOf(store.line(i)));
    }
    return lines;
}

QByteArray expectedOpenError(const QString& path) {
    return "Cannot open file " + path.toUtf8();
}

QByteArray expectedCreateError(const QString& path) {
    return "Cannot create file " + path.toUtf8();
}

// What a call threw, as "<class>: <message>", or "no exception".
QByteArray outcome(const std::function<void()>& call) {
    try {
        call();
    } catch (const EFOpenError& e) {
        return "EFOpenError: " + QByteArray::fromStdString(e.message());
    } catch (const EFCreateError& e) {
        return "EFCreateError: " + QByteArray::fromStdString(e.message());
    } catch (const EWriteError& e) {
        return "EWriteError: " + QByteArray::fromStdString(e.message());
    } catch (const EOutOfResources& e) {
        return "EOutOfResources: " + QByteArray::fromStdString(e.message());
    } catch (const std::exception& e) {
        return QByteArray("other exception: ") + e.what();
    }
    return "no exception";
}

// Runs body in a forked child (for process limits and identities that must not reach the test
// runner) and returns what the child reported, and how it ended if not normally. The child
// never returns into the test framework.
QByteArray runInChild(const std::function<QByteArray()>& body) {
    int fds[2];
    if (pipe(fds) != 0) {
        return "pipe failed";
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        QByteArray report;
        try {
            report = body();
        } catch (...) {
            report = "child threw";
        }
        const ssize_t ignored = write(fds[1], report.constData(), report.size());
        static_cast<void>(ignored);
        _exit(0);
    }
    close(fds[1]);
    QByteArray report;
    char chunk[256];
    for (ssize_t got; (got = read(fds[0], chunk, sizeof chunk)) > 0;) {
        report.append(chunk, got);
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) {
        report += "killed by signal " + QByteArray::number(WTERMSIG(status));
    } else if (!WIFEXITED(status)) {
        report += " (child died)";
    }
    return report;
}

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

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

bool isRoot() {
    return geteuid() == 0;
}

} // namespace

class TestItemDbFile : public QObject {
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
    void saveRefused_data();
    void saveRefused();
    void saveReplacesAndKeepsPermissions_data();
    void saveReplacesAndKeepsPermissions();
    void failedWriteKeepsOldFile();
    void outOfMemoryKeepsPreviousStore_data();
    void outOfMemoryKeepsPreviousStore();
    void memoryLimitRefusesTheLoad_data();
    void memoryLimitRefusesTheLoad();
    void largeAndBinaryRoundTrip_data();
    void largeAndBinaryRoundTrip();

private:
    QString pathOf(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    int socket_ = -1;
};

void TestItemDbFile::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(QDir(dir_.path()).mkdir("folder"));
    QCOMPARE(mkfifo(QFile::encodeName(pathOf("fifo")).constData(), 0600), 0);

    socket_ = socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(socket_ >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(pathOf("socket"));
    QVERIFY(socketPath.size() < qsizetype(sizeof address.sun_path));
    std::memcpy(address.sun_path, socketPath.constData(), socketPath.size());
    QCOMPARE(bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    QCOMPARE(listen(socket_, 1), 0);
}

void TestItemDbFile::cleanupTestCase() {
    if (socket_ >= 0) {
        close(socket_);
    }
}

void TestItemDbFile::loadAndSave_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<int>("nulLine"); // where a NUL byte ended the text, for the report; 0: none

    QTest::newRow("mixed breaks become CR LF")
        << QByteArray("// weapons\r\n1101,Sword,Sword,4,100\n\r1102,Falchion\r")
        << QByteArrayList{"// weapons", "1101,Sword,Sword,4,100", "", "1102,Falchion"}
        << QByteArray("// weapons\r\n1101,Sword,Sword,4,100\r\n\r\n1102,Falchion\r\n") << 0;
    QTest::newRow("empty file saves empty")
        << QByteArray() << QByteArrayList{} << QByteArray() << 0;
    QTest::newRow("NUL at the start of a line drops the rest")
        << QByteArray("501,Red\r\n\0"
                      "502,Orange\r\n",
                      22)
        << QByteArrayList{"501,Red"} << QByteArray("501,Red\r\n") << 2;
    QTest::newRow("NUL inside a line keeps the bytes before it")
        << QByteArray("501,Red\r\n502,Ora\0nge\r\n503,Yellow\r\n", 34)
        << QByteArrayList{"501,Red", "502,Ora"} << QByteArray("501,Red\r\n502,Ora\r\n") << 2;
}

void TestItemDbFile::loadAndSave() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArray, saved);
    QFETCH(int, nulLine);

    const QString source = pathOf("source.txt");
    const QString target = pathOf("target.txt");
    QVERIFY(writeFile(source, text));
    QVERIFY(writeFile(target, "old contents, longer than the new ones\r\n"));

    const LoadedItemDb loaded = ReadItemDbFile(source);
    QCOMPARE(linesOf(loaded.lines), lines);
    if (nulLine == 0) {
        QVERIFY(!loaded.cutShort);
    } else {
        QVERIFY(loaded.cutShort);
        QCOMPARE(QByteArray::fromStdString(loaded.cutShort->message()),
                 "File " + source.toUtf8() + " holds a NUL byte in line " +
                     QByteArray::number(nulLine) + ": the text after it was not loaded");
        QVERIFY(loaded.cutShort->encoding() == MessageEncoding::Utf8);
    }
    WriteItemDbFile(target, loaded.lines);
    QCOMPARE(readFile(target), saved);
}

void TestItemDbFile::loadRefused_data() {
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
void TestItemDbFile::loadRefused() {
    QFETCH(QString, path);
    QCOMPARE(outcome([&] { ReadItemDbFile(path); }), "EFOpenError: " + expectedOpenError(path));
}

void TestItemDbFile::loadReadsToTheEnd_data() {
    QTest::addColumn<QString>("path");
    // Files under /proc report a size of 0 and yet hold text; kallsyms runs to megabytes, so
    // the buffer has to grow many times.
    QTest::newRow("short /proc file") << QStringLiteral("/proc/version");
    QTest::newRow("long /proc file") << QStringLiteral("/proc/kallsyms");
}

void TestItemDbFile::loadReadsToTheEnd() {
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

void TestItemDbFile::saveRefused_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("readOnlyFile");
    QTest::newRow("missing folder") << pathOf("nowhere/item_db.txt") << false;
    QTest::newRow("folder") << pathOf("folder") << false;
    QTest::newRow("FIFO") << pathOf("fifo") << false;
    QTest::newRow("read-only file") << pathOf("readonly.txt") << true;
}

void TestItemDbFile::saveRefused() {
    QFETCH(QString, path);
    QFETCH(bool, readOnlyFile);

    const QByteArray old("1101,Sword\r\n");
    if (readOnlyFile) {
        QFile::remove(path);
        QVERIFY(writeFile(path, old));
        QCOMPARE(chmod(QFile::encodeName(path).constData(), 0440), 0);
    }
    const QStringList before = entriesOf(dir_.path());

    const LineStore lines = LineStore::fromFileText([] {
        ByteBuffer text(6);
        std::memcpy(text.data(), "501,X\n", 6);
        return text;
    }());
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

void TestItemDbFile::saveReplacesAndKeepsPermissions_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("owner only") << 0600;
    QTest::newRow("group readable") << 0640;
    QTest::newRow("everyone writes") << 0666;
}

void TestItemDbFile::saveReplacesAndKeepsPermissions() {
    QFETCH(int, mode);
    const QString path = pathOf("kept.txt");
    QFile::remove(path);
    QVERIFY(writeFile(path, "an older and much longer item DB text\r\n"));
    const QByteArray native = QFile::encodeName(path);
    QCOMPARE(chmod(native.constData(), static_cast<mode_t>(mode)), 0);

    LineStore lines = LineStore::fromFileText([] {
        ByteBuffer text(8);
        std::memcpy(text.data(), "1\r\n2\r\n3\n", 8);
        return text;
    }());
    lines.replace(1, "two");
    WriteItemDbFile(path, lines);

    QCOMPARE(readFile(path), QByteArray("1\r\ntwo\r\n3\r\n"));
    struct stat status {};
    QCOMPARE(stat(native.constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 07777), mode);
}

// A full disk, simulated by a file size limit in a child process: the save reports the short
// write and the file that was there keeps every byte.
void TestItemDbFile::failedWriteKeepsOldFile() {
    const QString path = pathOf("full-disk.txt");
    QByteArray old;
    for (int i = 0; i < 300; ++i) {
        old += "1" + QByteArray::number(i) + ",Old Item,Old Item,5,10,,20,,,,,0xFFFFFFFF\r\n";
    }
    QVERIFY(writeFile(path, old));
    const QStringList before = entriesOf(dir_.path());

    const QByteArray report = runInChild([&] {
        ByteBuffer text(200000);
        std::memset(text.data(), 'x', text.size());
        for (std::size_t i = 99; i < text.size(); i += 100) {
            text.data()[i] = '\n';
        }
        const LineStore lines = LineStore::fromFileText(std::move(text));
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{8192, 8192};
        setrlimit(RLIMIT_FSIZE, &limit);
        return outcome([&] { WriteItemDbFile(path, lines); });
    });
    QCOMPARE(report, QByteArray("EWriteError: Stream write error"));
    QCOMPARE(readFile(path), old);
    QCOMPARE(entriesOf(dir_.path()), before);
}

void TestItemDbFile::outOfMemoryKeepsPreviousStore_data() {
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

void TestItemDbFile::outOfMemoryKeepsPreviousStore() {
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
            result += " | " + bytesOf(lines.line(i));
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
        if (version2) {
            writeTo(parent + "/cgroup.subtree_control", "+memory"); // may be on already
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
        const bool ok = write(fd, text.constData(), text.size()) == text.size();
        close(fd);
        return ok;
    }

    QByteArray folder_;
};

} // namespace

void TestItemDbFile::memoryLimitRefusesTheLoad_data() {
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<QByteArray>("result");
    QTest::newRow("file that fits") << qint64{16} * 1024 * 1024 << QByteArray("no exception");
    QTest::newRow("file beyond the limit")
        << qint64{256} * 1024 * 1024 << QByteArray("EOutOfResources: Unable to insert a line");
}

// Under a memory limit the kernel would kill the process halfway through a load too large,
// with the user's list; the load is refused first, and the list stays. A file that fits still
// loads. The process runs in a memory cgroup of its own, with a limit of 96 MiB.
void TestItemDbFile::memoryLimitRefusesTheLoad() {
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
                bytesOf(lines.line(0)).left(20);
        return text;
    });
    const QByteArray kept =
        fits ? " | " + QByteArray::number(fileSize / 100) + " lines, the first " + line.left(20)
             : QByteArray(" | 2 lines, the first 501,Red Potion");
    QCOMPARE(report, result + kept);
    QFile::remove(path);
}

void TestItemDbFile::largeAndBinaryRoundTrip_data() {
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

void TestItemDbFile::largeAndBinaryRoundTrip() {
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

QTEST_GUILESS_MAIN(TestItemDbFile)
#include "tst_itemdbfile.moc"
