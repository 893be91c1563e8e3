#include "bytes.h"

#include "record/itemline.h"
#include "record/scan.h"
#include "core/exceptions.h"

#include <QByteArrayList>
#include <QTest>

#include <cstdint>
#include <limits>

namespace {

// An item line as the editor reads it: nineteen comma fields and the script.
ItemFields readLine(const std::string& line) {
    ItemFields values;
    for (int number = FieldId; number < kScriptField; ++number) {
        values[static_cast<std::size_t>(number - 1)] = ReadField(line, number);
    }
    values[kScriptField - 1] = ReadScript(line);
    return values;
}

const QByteArray kWorkedExample =
    "777,Test_Blade,Test Blade,4,100,50,60,25,0,1,2,6,0,2,2,1,10,1,3,{ a,b; }";
const QByteArray kPlain = "778,Plain,Plain,,10,5,1,,,,,,,,,,,,,{}";
const QByteArray kCommaInName =
    "779,Sword, Long,Long Sword,4,300,150,100,40,0,1,3,2,0,2,2,1,20,1,5,{}";
const QByteArray kShort = "780,Short,Short,3,{ x; }";
const QByteArray kJunkBeforeScript = "782,Junk,Junk,0,1,1,1,0,0,1,0,0,0,2,0,0,1,0,0,lost{ z; }";

} // namespace

class TestItemLine : public QObject {
    Q_OBJECT

private slots:
    void isCommentLine_data();
    void isCommentLine();
    void readFields_data();
    void readFields();
    void readScript_data();
    void readScript();
    void readScriptRejectsEmptyLine();
    void listFieldsOfWorkedExample_data();
    void listFieldsOfWorkedExample();
    void typeThatIsNotANumberFails();
    void listIndexFor_data();
    void listIndexFor();
    void composeLine_data();
    void composeLine();
    void readThenCompose_data();
    void readThenCompose();
};

void TestItemLine::isCommentLine_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("comment");

    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("lone slash") << QByteArray("/") << true;
    QTest::newRow("double slash") << QByteArray("// weapons") << true;
    QTest::newRow("commented record") << QByteArray("/ 777,Test_Blade,Test Blade,4") << true;
    QTest::newRow("blank before slash") << QByteArray(" /777,Lead,Lead,0") << false;
    QTest::newRow("only blanks") << QByteArray("   ") << false;
    QTest::newRow("no comma") << QByteArray("abc") << false;
    QTest::newRow("slash later") << QByteArray("a/b") << false;
    QTest::newRow("record") << kWorkedExample << false;
}

void TestItemLine::isCommentLine() {
    QFETCH(QByteArray, line);
    QFETCH(bool, comment);
    QCOMPARE(IsCommentLine(stdText(line)), comment);
}

void TestItemLine::readFields_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("fields"); // fields 1..19 joined by '|'
    QTest::addColumn<QByteArray>("script");

    QTest::newRow("worked example")
        << kWorkedExample
        << QByteArray("777|Test_Blade|Test Blade|4|100|50|60|25|0|1|2|6|0|2|2|1|10|1|3")
        << QByteArray("{ a,b; }");
    QTest::newRow("empty fields") << kPlain << QByteArray("778|Plain|Plain||10|5|1||||||||||||")
                                  << QByteArray("{}");
    QTest::newRow("comma in name shifts later fields")
        << kCommaInName
        << QByteArray("779|Sword| Long|Long Sword|4|300|150|100|40|0|1|3|2|0|2|2|1|20|1")
        << QByteArray("{}");
    QTest::newRow("names longer than 24 bytes are read whole")
        << QByteArray("791,ABCDEFGHIJKLMNOPQRSTUVWXYZ,\xe9p\xe9"
                      "e_\xe0_deux_mains_tr\xe8s_lourde,"
                      "3,1,1,1,0,0,1,0,0,0,2,0,0,1,0,0,{}")
        << QByteArray("791|ABCDEFGHIJKLMNOPQRSTUVWXYZ|\xe9p\xe9"
                      "e_\xe0_deux_mains_tr\xe8s_lourde|"
                      "3|1|1|1|0|0|1|0|0|0|2|0|0|1|0|0")
        << QByteArray("{}");
    QTest::newRow("few commas run into the script")
        << kShort << QByteArray("780|Short|Short|3|{ x; }||||||||||||||") << QByteArray("{ x; }");
    QTest::newRow("blank before slash is a record")
        << QByteArray(" /777,Lead,Lead,0,1,1,1,0,0,1,0,0,0,2,0,0,1,0,0,{}")
        << QByteArray(" /777|Lead|Lead|0|1|1|1|0|0|1|0|0|0|2|0|0|1|0|0") << QByteArray("{}");
    QTest::newRow("brace in name starts the script")
        << QByteArray("781,Cur{ly,Curly,0,1,1,1,0,0,1,0,0,0,2,0,0,1,0,0,{ y; }")
        << QByteArray("781|Cur{ly|Curly|0|1|1|1|0|0|1|0|0|0|2|0|0|1|0|0")
        << QByteArray("{ly,Curly,0,1,1,1,0,0,1,0,0,0,2,0,0,1,0,0,{ y; }");
    QTest::newRow("text before the brace belongs nowhere")
        << kJunkBeforeScript << QByteArray("782|Junk|Junk|0|1|1|1|0|0|1|0|0|0|2|0|0|1|0|0")
        << QByteArray("{ z; }");
    QTest::newRow("no brace, no script")
        << QByteArray("783,Bare,Bare,0,1,1,1,0,0,1,0,0,0,2,0,0,1,0,0,plain")
        << QByteArray("783|Bare|Bare|0|1|1|1|0|0|1|0|0|0|2|0|0|1|0|0") << QByteArray();
    QTest::newRow("only brace is last")
        << QByteArray("784,Open,Open,0,1,1,1,0,0,1,0,0,0,2,0,0,1,0,0,{")
        << QByteArray("784|Open|Open|0|1|1|1|0|0|1|0|0|0|2|0|0|1|0|0") << QByteArray("{");
    QTest::newRow("only blanks") << QByteArray("  ") << QByteArray("  ||||||||||||||||||")
                                 << QByteArray();
}

void TestItemLine::readFields() {
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, fields);
    QFETCH(QByteArray, script);

    const QByteArrayList expected = fields.split('|');
    QCOMPARE(expected.size(), kFieldCount - 1);
    for (int number = FieldId; number < kScriptField; ++number) {
        QCOMPARE(bytes(ReadField(stdText(line), number)), expected.at(number - 1));
    }
    QCOMPARE(bytes(ReadScript(stdText(line))), script);
}

void TestItemLine::readScript_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("script");

    const QByteArray head = "790,Long,Long,0,1,1,1,0,0,1,0,0,0,2,0,0,1,0,0,";
    const QByteArray script1000 = "{" + QByteArray(998, 's') + "}";
    QTest::newRow("1000 bytes kept whole") << head + script1000 << script1000;
    // A longer script is read whole: a cut one would lose its closing brace on the next rebuild.
    const QByteArray script1500 = "{" + QByteArray(1498, 't') + "}";
    QTest::newRow("1500 bytes kept whole") << head + script1500 << script1500;
    const QByteArray script100k = "{" + QByteArray(99998, 'u') + "}";
    QTest::newRow("100000 bytes kept whole") << head + script100k << script100k;
    QTest::newRow("lone brace line") << QByteArray("{") << QByteArray("{");
    QTest::newRow("script with commas and braces")
        << head + "{ if (a,b) { c; } }" << QByteArray("{ if (a,b) { c; } }");
}

void TestItemLine::readScript() {
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, script);
    QCOMPARE(bytes(ReadScript(stdText(line))), script);
}

void TestItemLine::readScriptRejectsEmptyLine() {
    QCOMPARE(messageOf<ERangeError>([] { ReadScript(""); }), QByteArray("Range check error"));
}

void TestItemLine::listFieldsOfWorkedExample_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");

    QTest::newRow("Type 4, weapon") << int(FieldType) << kTypeCount << 4;
    QTest::newRow("Sex 2, for all") << int(FieldSex) << kSexCount << 2;
}

void TestItemLine::listFieldsOfWorkedExample() {
    QFETCH(int, field);
    QFETCH(int, count);
    QFETCH(int, index);
    const std::string line = stdText(kWorkedExample);
    QCOMPARE(ListIndexFor(TextToInt(ReadField(line, field)), count), index);
    // The two masks read in the same pass: Job has bits 1 and 2, Place bit 1.
    QCOMPARE(TextToInt(ReadField(line, FieldJob)), 0b110);
    QCOMPARE(TextToInt(ReadField(line, FieldLoc)), 0b10);
}

void TestItemLine::typeThatIsNotANumberFails() {
    const std::string line = stdText(kCommaInName);
    QCOMPARE(messageOf<EConvertError>([&] { TextToInt(ReadField(line, FieldType)); }),
             QByteArray("'Long Sword' is not a valid integer value"));
}

void TestItemLine::listIndexFor_data() {
    QTest::addColumn<std::int32_t>("value");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");

    QTest::newRow("first type") << 0 << kTypeCount << 0;
    QTest::newRow("last type") << 21 << kTypeCount << 21;
    QTest::newRow("one past types") << 22 << kTypeCount << -1;
    QTest::newRow("minus one") << -1 << kTypeCount << -1;
    QTest::newRow("minus five") << -5 << kTypeCount << -1;
    QTest::newRow("last sex") << 2 << kSexCount << 2;
    QTest::newRow("one past sexes") << 3 << kSexCount << -1;
    QTest::newRow("lowest") << std::numeric_limits<std::int32_t>::min() << kSexCount << -1;
    QTest::newRow("highest") << std::numeric_limits<std::int32_t>::max() << kTypeCount << -1;
}

void TestItemLine::listIndexFor() {
    QFETCH(std::int32_t, value);
    QFETCH(int, count);
    QFETCH(int, index);
    QCOMPARE(ListIndexFor(value, count), index);
}

void TestItemLine::composeLine_data() {
    QTest::addColumn<QByteArrayList>("values");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("all empty") << QByteArrayList(kFieldCount) << QByteArray(kFieldCount - 1, ',');
    QByteArrayList numbered;
    for (int number = 1; number <= kFieldCount; ++number) {
        numbered << QByteArray::number(number);
    }
    QTest::newRow("field order") << numbered
                                 << QByteArray(
                                        "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20");
    QByteArrayList withCommas(kFieldCount, "0");
    withCommas[FieldName - 1] = "Sword, Long";
    withCommas[FieldType - 1] = "-1";
    withCommas[FieldScript - 1] = "{ a,b; }";
    QTest::newRow("commas in values kept")
        << withCommas << QByteArray("0,Sword, Long,0,-1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,{ a,b; }");
    QByteArrayList noBraces(kFieldCount, "1");
    noBraces[FieldScript - 1] = "no braces";
    QTest::newRow("script unchanged")
        << noBraces << QByteArray("1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,no braces");
}

void TestItemLine::composeLine() {
    QFETCH(QByteArrayList, values);
    QFETCH(QByteArray, line);
    ItemFields fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        fields[i] = stdText(values.at(static_cast<qsizetype>(i)));
    }
    QCOMPARE(bytes(ComposeLine(fields)), line);
}

void TestItemLine::readThenCompose_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("composed");

    // Well-formed lines come back unchanged.
    QTest::newRow("worked example") << kWorkedExample << kWorkedExample;
    QTest::newRow("empty fields") << kPlain << kPlain;
    const QByteArray highBytes = "792,\xe9p\xe9"
                                 "e_\xe0_deux_mains_tr\xe8s_lourde,Blade,4,1,1,1,"
                                 "0,0,1,0,0xFFFFFFFF,0,2,2,0,1,0,0,{ \xab a,{b} \xbb }";
    QTest::newRow("long name, high bytes") << highBytes << highBytes;
    // Lines that are not well formed come back in the editor's form.
    QTest::newRow("text before the brace is dropped")
        << kJunkBeforeScript << QByteArray("782,Junk,Junk,0,1,1,1,0,0,1,0,0,0,2,0,0,1,0,0,{ z; }");
    QTest::newRow("comma in name drops field 20")
        << kCommaInName
        << QByteArray("779,Sword, Long,Long Sword,4,300,150,100,40,0,1,3,2,0,2,2,1,20,1,{}");
    QTest::newRow("script read twice")
        << kShort << QByteArray("780,Short,Short,3,{ x; },,,,,,,,,,,,,,,{ x; }");
    const QByteArray head = "793,Long,Long,0,1,1,1,0,0,1,0,0,0,2,0,0,1,0,0,";
    QTest::newRow("long script kept whole")
        << head + "{" + QByteArray(1400, 'u') << head + "{" + QByteArray(1400, 'u');
}

void TestItemLine::readThenCompose() {
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, composed);
    QCOMPARE(bytes(ComposeLine(readLine(stdText(line)))), composed);
}

QTEST_APPLESS_MAIN(TestItemLine)
#include "tst_itemline.moc"
