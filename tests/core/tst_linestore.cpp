// The line store: how file bytes become lines and lines become file bytes, and that editing one
// line leaves every other line alone.

#include "core/exceptions.h"
#include "core/linestore.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QTest>

#include <cstring>
#include <string>

namespace {

ByteBuffer bufferOf(const QByteArray& bytes) {
    ByteBuffer buffer(static_cast<std::size_t>(bytes.size()));
    if (!bytes.isEmpty()) {
        std::memcpy(buffer.data(), bytes.constData(), buffer.size());
    }
    return buffer;
}

QByteArray bytesOf(const ByteBuffer& buffer) {
    return QByteArray(buffer.data(), static_cast<qsizetype>(buffer.size()));
}

// The file text as a save hands it out, pieces joined.
QByteArray fileTextOf(const LineStore& store, std::size_t pieceSize = 4096) {
    QByteArray text;
    store.writeFileText(pieceSize, [&text](const char* bytes, std::size_t size) {
        text.append(bytes, static_cast<qsizetype>(size));
        return true;
    });
    return text;
}

QByteArray bytesOf(std::string_view view) {
    return QByteArray(view.data(), static_cast<qsizetype>(view.size()));
}

QByteArrayList linesOf(const LineStore& store) {
    QByteArrayList lines;
    for (std::size_t i = 0; i < store.size(); ++i) {
        lines.append(bytesOf(store.line(i)));
    }
    return lines;
}

QByteArray allBytesExceptBreaksAndNul() {
    QByteArray bytes;
    for (int b = 1; b < 256; ++b) {
        if (b != '\r' && b != '\n') {
            bytes.append(static_cast<char>(b));
        }
    }
    return bytes;
}

} // namespace

class TestLineStore : public QObject {
    Q_OBJECT

private slots:
    void readAndWriteRules_data();
    void readAndWriteRules();
    void fileTextInPieces_data();
    void fileTextInPieces();
    void writerStopsTheText();
    void breakFoundAtEveryOffset();
    void manyLinesKeepOrder();
    void replaceKeepsOthers();
    void indexOutOfRange();
    void byteBufferSizes_data();
    void byteBufferSizes();
    void byteBufferMove();
};

void TestLineStore::readAndWriteRules_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<int>("nulLine"); // the line in which a NUL byte ended the text; 0: none

    const QByteArray any = allBytesExceptBreaksAndNul();

    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QByteArrayList{"a", "b"}
                           << QByteArray("a\r\nb\r\n") << 0;
    QTest::newRow("lone LF") << QByteArray("a\nb\n") << QByteArrayList{"a", "b"}
                             << QByteArray("a\r\nb\r\n") << 0;
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QByteArrayList{"a", "b"}
                             << QByteArray("a\r\nb\r\n") << 0;
    QTest::newRow("mixed breaks count one each")
        << QByteArray("a\r\nb\nc\rd") << QByteArrayList{"a", "b", "c", "d"}
        << QByteArray("a\r\nb\r\nc\r\nd\r\n") << 0;
    QTest::newRow("LF CR is a break then an empty line")
        << QByteArray("a\n\rb") << QByteArrayList{"a", "", "b"} << QByteArray("a\r\n\r\nb\r\n")
        << 0;
    QTest::newRow("CR LF CR LF") << QByteArray("a\r\n\r\nb") << QByteArrayList{"a", "", "b"}
                                 << QByteArray("a\r\n\r\nb\r\n") << 0;
    QTest::newRow("CR CR is two breaks") << QByteArray("a\r\rb") << QByteArrayList{"a", "", "b"}
                                         << QByteArray("a\r\n\r\nb\r\n") << 0;
    QTest::newRow("no final break")
        << QByteArray("a\r\nb") << QByteArrayList{"a", "b"} << QByteArray("a\r\nb\r\n") << 0;
    QTest::newRow("one final break adds no line")
        << QByteArray("a\r\n") << QByteArrayList{"a"} << QByteArray("a\r\n") << 0;
    QTest::newRow("two final breaks add one empty line")
        << QByteArray("a\r\n\r\n") << QByteArrayList{"a", ""} << QByteArray("a\r\n\r\n") << 0;
    QTest::newRow("two final lone LF")
        << QByteArray("a\n\n") << QByteArrayList{"a", ""} << QByteArray("a\r\n\r\n") << 0;
    QTest::newRow("empty file") << QByteArray() << QByteArrayList{} << QByteArray() << 0;
    QTest::newRow("only CR LF") << QByteArray("\r\n") << QByteArrayList{""} << QByteArray("\r\n")
                                << 0;
    QTest::newRow("only LF") << QByteArray("\n") << QByteArrayList{""} << QByteArray("\r\n") << 0;
    QTest::newRow("only CR") << QByteArray("\r") << QByteArrayList{""} << QByteArray("\r\n") << 0;
    QTest::newRow("NUL in the middle ends the text")
        << QByteArray("a\r\nb\0c\r\nd\r\n", 11) << QByteArrayList{"a", "b"}
        << QByteArray("a\r\nb\r\n") << 2;
    QTest::newRow("NUL first gives nothing")
        << QByteArray("\0a\r\n", 4) << QByteArrayList{} << QByteArray() << 1;
    QTest::newRow("NUL right after a break")
        << QByteArray("a\r\n\0b\r\n", 6) << QByteArrayList{"a"} << QByteArray("a\r\n") << 2;
    QTest::newRow("NUL between CR and LF")
        << QByteArray("a\r\0\nb", 5) << QByteArrayList{"a"} << QByteArray("a\r\n") << 2;
    QTest::newRow("bytes 0x80 to 0xFF")
        << QByteArray("\x80\xA0\xFF\r\n\xE9t\xE9") << QByteArrayList{"\x80\xA0\xFF", "\xE9t\xE9"}
        << QByteArray("\x80\xA0\xFF\r\n\xE9t\xE9\r\n") << 0;
    QTest::newRow("tabs and control bytes stay")
        << QByteArray("\ta,\x01\x1F\x7F\t\r\n") << QByteArrayList{"\ta,\x01\x1F\x7F\t"}
        << QByteArray("\ta,\x01\x1F\x7F\t\r\n") << 0;
    QTest::newRow("byte-order mark kept")
        << QByteArray("\xEF\xBB\xBF// x\r\n1,A") << QByteArrayList{"\xEF\xBB\xBF// x", "1,A"}
        << QByteArray("\xEF\xBB\xBF// x\r\n1,A\r\n") << 0;
    QTest::newRow("every other byte value")
        << any + "\n" + any << QByteArrayList{any, any} << any + "\r\n" + any + "\r\n"
        << 0;
}

void TestLineStore::readAndWriteRules() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArray, saved);
    QFETCH(int, nulLine);

    std::size_t foundNul = 99;
    const LineStore store = LineStore::fromFileText(bufferOf(text), &foundNul);
    QCOMPARE(linesOf(store), lines);
    QCOMPARE(foundNul, std::size_t(nulLine));
    QCOMPARE(fileTextOf(store), saved);
    QCOMPARE(store.fileTextSize(), std::uint64_t(saved.size()));
}

void TestLineStore::fileTextInPieces_data() {
    QTest::addColumn<int>("pieceSize");
    QTest::newRow("one byte") << 1;
    QTest::newRow("CR LF split across pieces") << 3;
    QTest::newRow("shorter than the long line") << 7;
    QTest::newRow("exactly one line and its break") << 12;
    QTest::newRow("larger than the text") << 4096;
}

// A save takes the text piece by piece; the pieces must join to exactly the file text, each no
// larger than asked, replaced and empty lines included.
void TestLineStore::fileTextInPieces() {
    QFETCH(int, pieceSize);
    LineStore store =
        LineStore::fromFileText(bufferOf("1101,Sword\r\n\r\n// a comment that runs long\n502"));
    store.replace(3, "502,Orange Potion");
    store.replace(1, "");
    QByteArray text;
    bool oversized = false;
    const bool whole = store.writeFileText(
        static_cast<std::size_t>(pieceSize), [&](const char* bytes, std::size_t size) {
            oversized = oversized || size == 0 || size > static_cast<std::size_t>(pieceSize);
            text.append(bytes, static_cast<qsizetype>(size));
            return true;
        });
    QVERIFY(whole);
    QVERIFY(!oversized);
    QCOMPARE(text,
             QByteArray("1101,Sword\r\n\r\n// a comment that runs long\r\n502,Orange Potion\r\n"));
    QCOMPARE(store.fileTextSize(), std::uint64_t(text.size()));
}

// A write that fails (a full disk) ends the text there: no piece is handed out after it.
void TestLineStore::writerStopsTheText() {
    const LineStore store = LineStore::fromFileText(bufferOf("aaaa\nbbbb\ncccc\n"));
    int calls = 0;
    const bool whole = store.writeFileText(4, [&calls](const char*, std::size_t) {
        ++calls;
        return calls < 2;
    });
    QVERIFY(!whole);
    QCOMPARE(calls, 2);
}

// The break search looks at blocks of bytes; a break must be found wherever it falls in one.
void TestLineStore::breakFoundAtEveryOffset() {
    for (int length = 0; length < 70; ++length) {
        for (const char* brk : {"\r", "\n", "\r\n"}) {
            const QByteArray first(length, 'x');
            const QByteArray second(70 - length, 'y');
            const LineStore store =
                LineStore::fromFileText(bufferOf(first + brk + second + brk + "z"));
            const QByteArrayList expected{first, second, "z"};
            QCOMPARE(linesOf(store), expected);
        }
    }
}

// Large enough that text and index both sit in the huge-page mappings.
void TestLineStore::manyLinesKeepOrder() {
    const char* breaks[] = {"\r\n", "\n", "\r"};
    QByteArray text;
    const int count = 200000;
    for (int i = 0; i < count; ++i) {
        text += "1" + QByteArray::number(i) + ",Item" + breaks[i % 3];
    }
    const LineStore store = LineStore::fromFileText(bufferOf(text));
    QCOMPARE(store.size(), std::size_t{count});
    for (int i : {0, 1, 2, 99999, count - 1}) {
        QCOMPARE(bytesOf(store.line(static_cast<std::size_t>(i))),
                 "1" + QByteArray::number(i) + ",Item");
    }
}

void TestLineStore::replaceKeepsOthers() {
    LineStore store = LineStore::fromFileText(bufferOf("501,Red Potion\r\n// heal\r\n502,Orange"));
    store.replace(1, "// healing items");
    const std::string_view replaced = store.line(1);
    store.replace(0, "");
    store.replace(2, "502,Orange Potion");
    store.replace(2, "502,Yellow Potion");

    QCOMPARE(linesOf(store), (QByteArrayList{"", "// healing items", "502,Yellow Potion"}));
    // Views of a replaced line survive replacements of other lines.
    QCOMPARE(bytesOf(replaced), QByteArray("// healing items"));
    QCOMPARE(fileTextOf(store), QByteArray("\r\n// healing items\r\n502,Yellow Potion\r\n"));
}

void TestLineStore::indexOutOfRange() {
    LineStore store = LineStore::fromFileText(bufferOf("a\r\nb\r\n"));
    try {
        store.line(2);
        QFAIL("no exception");
    } catch (const ERangeError& e) {
        QCOMPARE(QByteArray::fromStdString(e.message()),
                 QByteArray("List index out of bounds (2)"));
    }
    QVERIFY_THROWS_EXCEPTION(ERangeError, store.replace(2, "c"));
    QCOMPARE(linesOf(store), (QByteArrayList{"a", "b"}));
    QVERIFY_THROWS_EXCEPTION(ERangeError, LineStore().line(0));
}

void TestLineStore::byteBufferSizes_data() {
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("mappedNow"); // all pages mapped when the buffer is made
    const qsizetype huge = qsizetype{2} << 20;
    QTest::newRow("one byte") << qsizetype{1} << false;
    QTest::newRow("one small page") << qsizetype{4096} << false;
    QTest::newRow("just under a huge page") << huge - 1 << false;
    QTest::newRow("one huge page") << huge << false;
    QTest::newRow("just over a huge page") << huge + 1 << false;
    QTest::newRow("several huge pages") << 5 * huge + 3 << false;
    QTest::newRow("one small page, mapped at once") << qsizetype{4096} << true;
    QTest::newRow("several huge pages, mapped at once") << 5 * huge + 3 << true;
}

// Every byte of the asked size is usable, and shrinking keeps the bytes before the new end.
void TestLineStore::byteBufferSizes() {
    QFETCH(qsizetype, size);
    QFETCH(bool, mappedNow);
    ByteBuffer buffer(static_cast<std::size_t>(size),
                      mappedNow ? ByteBuffer::Pages::MappedNow : ByteBuffer::Pages::OnFirstTouch);
    QCOMPARE(buffer.size(), static_cast<std::size_t>(size));
    for (qsizetype i = 0; i < size; ++i) {
        buffer.data()[i] = static_cast<char>(i * 7);
    }
    const std::size_t half = buffer.size() / 2;
    buffer.shrink(half);
    QCOMPARE(buffer.size(), half);
    for (std::size_t i = 0; i < half; ++i) {
        QCOMPARE(buffer.data()[i], static_cast<char>(i * 7));
    }
    buffer.shrink(half + 1);
    QCOMPARE(buffer.size(), half);
    buffer.shrink(0);
    QCOMPARE(buffer.size(), std::size_t{0});
}

void TestLineStore::byteBufferMove() {
    ByteBuffer a(10);
    std::memcpy(a.data(), "0123456789", 10);
    ByteBuffer b(std::move(a));
    QCOMPARE(a.size(), std::size_t{0});
    QVERIFY(a.data() == nullptr);
    ByteBuffer c(3);
    c = std::move(b);
    QCOMPARE(bytesOf(c), QByteArray("0123456789"));
    QCOMPARE(b.size(), std::size_t{0});
}

QTEST_APPLESS_MAIN(TestLineStore)
#include "tst_linestore.moc"
