#include "bytes.h"

#include "record/scan.h"
#include "core/exceptions.h"

#include <QTest>

#include <cstdint>
#include <limits>

namespace {
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
} // namespace

class TestScan : public QObject {
    Q_OBJECT

private slots:
    void fieldAt_data();
    void fieldAt();
    void nthCharPos_data();
    void nthCharPos();
    void nthCharPosRejectsEmptyText();
    void leftText_data();
    void leftText();
    void midText_data();
    void midText();
    void textToIntAccepts_data();
    void textToIntAccepts();
    void textToIntRejects_data();
    void textToIntRejects();
    void textToIntMessage_data();
    void textToIntMessage();
    void intToText_data();
    void intToText();
};

void TestScan::fieldAt_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<char>("separator");
    QTest::addColumn<std::int32_t>("number");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("first") << QByteArray("a,b,c") << ',' << 1 << QByteArray("a");
    QTest::newRow("middle") << QByteArray("a,b,c") << ',' << 2 << QByteArray("b");
    QTest::newRow("last runs to end") << QByteArray("a,b,c") << ',' << 3 << QByteArray("c");
    QTest::newRow("zero") << QByteArray("a,b,c") << ',' << 0 << QByteArray();
    QTest::newRow("negative") << QByteArray("a,b,c") << ',' << -1 << QByteArray();
    QTest::newRow("lowest number") << QByteArray("a,b,c") << ',' << kMin << QByteArray();
    QTest::newRow("beyond last") << QByteArray("a,b,c") << ',' << 4 << QByteArray();
    QTest::newRow("highest number") << QByteArray("a,b,c") << ',' << kMax << QByteArray();
    QTest::newRow("separator first") << QByteArray(",a") << ',' << 1 << QByteArray();
    QTest::newRow("after leading sep") << QByteArray(",a") << ',' << 2 << QByteArray("a");
    QTest::newRow("adjacent separators") << QByteArray("a,,b") << ',' << 2 << QByteArray();
    QTest::newRow("after adjacent") << QByteArray("a,,b") << ',' << 3 << QByteArray("b");
    QTest::newRow("separator last") << QByteArray("a,") << ',' << 2 << QByteArray();
    QTest::newRow("no separator") << QByteArray("abc") << ',' << 1 << QByteArray("abc");
    QTest::newRow("no separator, 2") << QByteArray("abc") << ',' << 2 << QByteArray();
    QTest::newRow("only separators") << QByteArray(",,,") << ',' << 4 << QByteArray();
    QTest::newRow("empty text") << QByteArray() << ',' << 1 << QByteArray();
    QTest::newRow("blanks kept") << QByteArray(" a , b ") << ',' << 2 << QByteArray(" b ");
    QTest::newRow("other separator") << QByteArray("a,b;c") << ';' << 1 << QByteArray("a,b");
    QTest::newRow("high byte separator")
        << QByteArray("\xe9t\xe9\xff\xe0") << '\xff' << 2 << QByteArray("\xe0");
    QTest::newRow("high bytes kept") << QByteArray("x,\xe9p\xe9"
                                                   "e,y")
                                     << ',' << 2
                                     << QByteArray("\xe9p\xe9"
                                                   "e");
}

void TestScan::fieldAt() {
    QFETCH(QByteArray, text);
    QFETCH(char, separator);
    QFETCH(std::int32_t, number);
    QFETCH(QByteArray, expected);
    QCOMPARE(bytes(FieldAt(stdText(text), separator, number)), expected);
}

void TestScan::nthCharPos_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<char>("c");
    QTest::addColumn<std::int32_t>("number");
    QTest::addColumn<std::int32_t>("expected");

    QTest::newRow("inside") << QByteArray("ab{c}") << '{' << 1 << 3;
    QTest::newRow("missing is length + 1") << QByteArray("ab") << '{' << 1 << 3;
    QTest::newRow("last character") << QByteArray("ab{") << '{' << 1 << 3;
    QTest::newRow("only character") << QByteArray("{") << '{' << 1 << 1;
    QTest::newRow("first character") << QByteArray("{x") << '{' << 1 << 1;
    QTest::newRow("second occurrence") << QByteArray("a{b{c") << '{' << 2 << 4;
    QTest::newRow("fewer occurrences") << QByteArray("a{b{c") << '{' << 3 << 6;
    QTest::newRow("second is last") << QByteArray("{a{") << '{' << 2 << 3;
    // The count is compared after each position: with 0 the scan stops at once unless the
    // first byte is the one counted.
    QTest::newRow("zero, first differs") << QByteArray("ab{") << '{' << 0 << 1;
    QTest::newRow("zero, first matches") << QByteArray("{ab") << '{' << 0 << 4;
    QTest::newRow("negative") << QByteArray("a{b") << '{' << -1 << 4;
    QTest::newRow("lowest number") << QByteArray("{{{") << '{' << kMin << 4;
    QTest::newRow("high byte") << QByteArray("a\x80\xff") << '\xff' << 1 << 3;
}

void TestScan::nthCharPos() {
    QFETCH(QByteArray, text);
    QFETCH(char, c);
    QFETCH(std::int32_t, number);
    QFETCH(std::int32_t, expected);
    QCOMPARE(NthCharPos(stdText(text), c, number), expected);
}

void TestScan::nthCharPosRejectsEmptyText() {
    QCOMPARE(messageOf<ERangeError>([] { NthCharPos("", '{', 1); }),
             QByteArray("Range check error"));
}

void TestScan::leftText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<std::int32_t>("count");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("shorter") << QByteArray("abcdef") << 3 << QByteArray("abc");
    QTest::newRow("count above length") << QByteArray("ab") << 24 << QByteArray("ab");
    QTest::newRow("count equals length") << QByteArray("abc") << 3 << QByteArray("abc");
    QTest::newRow("zero") << QByteArray("abc") << 0 << QByteArray();
    QTest::newRow("negative") << QByteArray("abc") << -1 << QByteArray();
    QTest::newRow("lowest count") << QByteArray("abc") << kMin << QByteArray();
    QTest::newRow("highest count") << QByteArray("abc") << kMax << QByteArray("abc");
    QTest::newRow("empty text") << QByteArray() << 5 << QByteArray();
    QTest::newRow("26 letters to 24")
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ") << 24 << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWX");
}

void TestScan::leftText() {
    QFETCH(QByteArray, text);
    QFETCH(std::int32_t, count);
    QFETCH(QByteArray, expected);
    QCOMPARE(bytes(LeftText(stdText(text), count)), expected);
}

void TestScan::midText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<std::int32_t>("position");
    QTest::addColumn<std::int32_t>("count");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("to the end") << QByteArray("abc{x}") << 4 << 1000 << QByteArray("{x}");
    QTest::newRow("inside") << QByteArray("abcdef") << 2 << 3 << QByteArray("bcd");
    QTest::newRow("last byte") << QByteArray("abc") << 3 << 5 << QByteArray("c");
    QTest::newRow("past the end") << QByteArray("abc") << 4 << 1000 << QByteArray();
    QTest::newRow("position 0 is 1") << QByteArray("abc") << 0 << 2 << QByteArray("ab");
    QTest::newRow("negative position") << QByteArray("abc") << -7 << 2 << QByteArray("ab");
    QTest::newRow("lowest position") << QByteArray("abc") << kMin << 9 << QByteArray("abc");
    QTest::newRow("count 0") << QByteArray("abc") << 2 << 0 << QByteArray();
    QTest::newRow("negative count") << QByteArray("abc") << 2 << -1 << QByteArray();
    QTest::newRow("highest count") << QByteArray("abc") << 2 << kMax << QByteArray("bc");
    QTest::newRow("highest position") << QByteArray("abc") << kMax << kMax << QByteArray();
    QTest::newRow("empty text") << QByteArray() << 1 << 1 << QByteArray();
}

void TestScan::midText() {
    QFETCH(QByteArray, text);
    QFETCH(std::int32_t, position);
    QFETCH(std::int32_t, count);
    QFETCH(QByteArray, expected);
    QCOMPARE(bytes(MidText(stdText(text), position, count)), expected);
}

void TestScan::textToIntAccepts_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<std::int32_t>("expected");

    QTest::newRow("decimal") << QByteArray("12") << 12;
    QTest::newRow("leading space") << QByteArray(" 12") << 12;
    QTest::newRow("leading spaces, hex") << QByteArray("   $1F") << 31;
    QTest::newRow("plus") << QByteArray("+12") << 12;
    QTest::newRow("minus") << QByteArray("-12") << -12;
    QTest::newRow("spaces then minus") << QByteArray("  -5") << -5;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("minus zero") << QByteArray("-0") << 0;
    QTest::newRow("leading zeros") << QByteArray("007") << 7;
    QTest::newRow("dollar") << QByteArray("$1F") << 31;
    QTest::newRow("dollar lower case") << QByteArray("$fF") << 255;
    QTest::newRow("x") << QByteArray("x1f") << 31;
    QTest::newRow("X") << QByteArray("X1f") << 31;
    QTest::newRow("0x") << QByteArray("0x1F") << 31;
    QTest::newRow("0X") << QByteArray("0X1F") << 31;
    QTest::newRow("all bits") << QByteArray("0xFFFFFFFF") << -1;
    QTest::newRow("top bit") << QByteArray("$80000000") << kMin;
    QTest::newRow("hex highest") << QByteArray("0x7FFFFFFF") << kMax;
    QTest::newRow("hex leading zeros") << QByteArray("0x00000000FFFFFFFF") << -1;
    QTest::newRow("hex just under check") << QByteArray("$0FFFFFFF0") << -16;
    QTest::newRow("highest") << QByteArray("2147483647") << kMax;
    QTest::newRow("lowest") << QByteArray("-2147483648") << kMin;
    QTest::newRow("plus highest") << QByteArray("+2147483647") << kMax;
    QTest::newRow("decimal leading zeros") << QByteArray("-00000000002147483648") << kMin;
}

void TestScan::textToIntAccepts() {
    QFETCH(QByteArray, text);
    QFETCH(std::int32_t, expected);
    QCOMPARE(TextToInt(stdText(text)), expected);
}

void TestScan::textToIntRejects_data() {
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("space") << QByteArray(" ");
    QTest::newRow("trailing space") << QByteArray("12 ");
    QTest::newRow("inner space") << QByteArray("1 2");
    QTest::newRow("space after sign") << QByteArray("- 12");
    QTest::newRow("sign only") << QByteArray("-");
    QTest::newRow("two signs") << QByteArray("+-1");
    QTest::newRow("minus hex") << QByteArray("-0x10");
    QTest::newRow("plus dollar") << QByteArray("+$10");
    QTest::newRow("0x alone") << QByteArray("0x");
    QTest::newRow("dollar alone") << QByteArray("$");
    QTest::newRow("x alone") << QByteArray("x");
    QTest::newRow("sign after prefix") << QByteArray("$-1");
    QTest::newRow("space after prefix") << QByteArray("$ 1");
    QTest::newRow("not a hex digit") << QByteArray("0x1G");
    QTest::newRow("letter after digits") << QByteArray("1a");
    QTest::newRow("one above highest") << QByteArray("2147483648");
    QTest::newRow("one below lowest") << QByteArray("-2147483649");
    QTest::newRow("caught before digit") << QByteArray("21474836470");
    QTest::newRow("32 bits unsigned") << QByteArray("4294967295");
    QTest::newRow("33 bits hex") << QByteArray("0x100000000");
    QTest::newRow("leading tab") << QByteArray("\t12");
    QTest::newRow("trailing tab") << QByteArray("12\t");
    QTest::newRow("high byte") << QByteArray("1\xb2");
    QTest::newRow("words") << QByteArray("Long Sword");
}

void TestScan::textToIntRejects() {
    QFETCH(QByteArray, text);
    // The message carries the whole text as it was passed, blanks included.
    QCOMPARE(messageOf<EConvertError>([&] { TextToInt(stdText(text)); }),
             "'" + text + "' is not a valid integer value");
}

void TestScan::textToIntMessage_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("trailing space")
        << QByteArray("12 ") << QByteArray("'12 ' is not a valid integer value");
    QTest::newRow("empty") << QByteArray() << QByteArray("'' is not a valid integer value");
    QTest::newRow("blank") << QByteArray(" ") << QByteArray("' ' is not a valid integer value");
}

void TestScan::textToIntMessage() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, message);
    QCOMPARE(messageOf<EConvertError>([&] { TextToInt(stdText(text)); }), message);
}

void TestScan::intToText_data() {
    QTest::addColumn<std::int32_t>("value");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("zero") << 0 << QByteArray("0");
    QTest::newRow("minus one") << -1 << QByteArray("-1");
    QTest::newRow("minus five") << -5 << QByteArray("-5");
    QTest::newRow("round number") << 1000000 << QByteArray("1000000");
    QTest::newRow("highest") << kMax << QByteArray("2147483647");
    QTest::newRow("lowest") << kMin << QByteArray("-2147483648");
}

void TestScan::intToText() {
    QFETCH(std::int32_t, value);
    QFETCH(QByteArray, expected);
    QCOMPARE(bytes(IntToText(value)), expected);
    QCOMPARE(TextToInt(IntToText(value)), value);
}

QTEST_APPLESS_MAIN(TestScan)
#include "tst_scan.moc"
