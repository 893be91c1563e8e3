// Find without case over the bytes of each code page: the letters of the code page that have
// another case in it match it, every other character only itself; a character of two bytes
// folds as a whole or not at all.

#include "core/linesearch.h"
#include "tests/support/storeof.h"
#include "toolkit/bytes.h"

#include <QtTest>

using namespace Tallyforge;

class TestCaseFold : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { UseCodePage(1252); }

    void foldsTheCodePagesLetters_data() {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("found");

        QTest::newRow("1251 Cyrillic, other case")
            << 1251 << u"кольцо"_qs << u"30100,Кольцо_Силы,Кольцо Силы"_qs << true;
        QTest::newRow("1251 Ё and ё") << 1251 << u"ёжик"_qs << u"Ёжик_в_тумане"_qs << true;
        QTest::newRow("1251 capitals find small letters")
            << 1251 << u"ЁЖИК"_qs << u"// ёжик"_qs << true;
        QTest::newRow("1251 Ђ and ђ") << 1251 << u"ђ"_qs << u"Ђ"_qs << true;
        QTest::newRow("1251 ё is not е") << 1251 << u"ёжик"_qs << u"Ежик"_qs << false;
        QTest::newRow("1251 other letters") << 1251 << u"кольцо"_qs << u"Колечко"_qs << false;

        QTest::newRow("1252 É and é") << 1252 << u"épée"_qs << u"ÉPÉE_de_Feu"_qs << true;
        QTest::newRow("1252 Ÿ and ÿ, Š and š, Œ and œ")
            << 1252 << u"ÿšœ"_qs << u"x,ŸŠŒ,"_qs << true;
        QTest::newRow("1252 Ø and ø, Þ and þ") << 1252 << u"øþ"_qs << u"ØÞ"_qs << true;
        QTest::newRow("1252 é is not e") << 1252 << u"épée"_qs << u"EPEE"_qs << false;
        QTest::newRow("1252 ß has no capital here") << 1252 << u"ß"_qs << u"SS"_qs << false;

        QTest::newRow("1253 Greek") << 1253 << u"σοφία"_qs << u"ΣΟΦΊΑ"_qs << true;
        QTest::newRow("1253 final sigma") << 1253 << u"ς"_qs << u"Σ"_qs << true;
        QTest::newRow("1253 micro sign and mu") << 1253 << u"µ"_qs << u"Μ"_qs << true;
        QTest::newRow("1253 an accent is no case") << 1253 << u"ά"_qs << u"Α"_qs << false;
        QTest::newRow("1253 other letters") << 1253 << u"α"_qs << u"Β"_qs << false;

        QTest::newRow("1254 I finds ı") << 1254 << u"I"_qs << u"ı"_qs << true;
        QTest::newRow("1254 I finds İ") << 1254 << u"I"_qs << u"İ"_qs << true;
        QTest::newRow("1254 i finds I") << 1254 << u"i"_qs << u"I"_qs << true;
        QTest::newRow("1254 ı finds i") << 1254 << u"ı"_qs << u"i"_qs << true;
        QTest::newRow("1254 İ finds ı") << 1254 << u"İ"_qs << u"ı"_qs << true;
        QTest::newRow("1254 Ğ and ğ, Ş and ş") << 1254 << u"ğış"_qs << u"DAĞIŞ"_qs << true;
        QTest::newRow("1254 ş is not s") << 1254 << u"ş"_qs << u"S"_qs << false;
        QTest::newRow("1254 i is not j") << 1254 << u"i"_qs << u"J"_qs << false;

        QTest::newRow("949 full-width Latin") << 949 << u"ａｂｃ"_qs << u"ＡＢＣ"_qs << true;
        QTest::newRow("949 full-width among Korean") << 949 << u"검ａ"_qs << u"명검Ａ_1"_qs << true;
        QTest::newRow("949 ASCII letters") << 949 << u"tonic"_qs << u"가_TONIC"_qs << true;
        QTest::newRow("949 full-width is not ASCII") << 949 << u"ａ"_qs << u"A"_qs << false;
        QTest::newRow("949 other full-width") << 949 << u"ａ"_qs << u"Ｂ"_qs << false;
        // Syllables whose second bytes are the bytes of 'A' and 'a': no case.
        QTest::newRow("949 Korean never folds")
            << 949 << QString(QChar(0xAC02)) << QString(QChar(0xAC35)) << false;
        QTest::newRow("949 Korean finds itself")
            << 949 << QString(QChar(0xAC02)) << QString(QChar(0xAC02)) << true;
        QTest::newRow("949 a second byte is no letter")
            << 949 << u"a"_qs << QString(QChar(0xAC02)) << false;
    }
    void foldsTheCodePagesLetters() {
        QFETCH(int, codePage);
        QFETCH(QString, text);
        QFETCH(QString, line);
        QFETCH(bool, found);
        UseCodePage(codePage);
        const std::optional<std::string> wanted = BytesOf(text);
        const std::optional<std::string> bytes = BytesOf(line);
        QVERIFY(wanted && bytes); // every character is one of the code page
        const LineSearch withoutCase(*wanted, false, CodePageLeadBytes(), CodePageCaseFold());
        QCOMPARE(withoutCase.FoundIn(*bytes), found);
        // The same through a whole store, where lines as loaded are scanned as one stretch, many
        // places at a time: the line stands among lines of digits.
        std::string digits;
        for (int i = 0; i < 40; ++i) {
            digits += "30100,1200,600,80,12345678901234567890\r\n";
        }
        const LineStore lines = storeOf(digits + *bytes + "\r\n" + digits);
        QCOMPARE(withoutCase.FindLine(lines, 0, true),
                 found ? std::optional<std::size_t>(40) : std::nullopt);
        QCOMPARE(withoutCase.FindLine(lines, 79, false),
                 found ? std::optional<std::size_t>(40) : std::nullopt);
        // With case only the same bytes match.
        const LineSearch withCase(*wanted, true, CodePageLeadBytes(), CodePageCaseFold());
        QCOMPARE(withCase.FoundIn(*bytes), bytes->find(*wanted) != std::string::npos);
    }
};

QTEST_GUILESS_MAIN(TestCaseFold)
#include "tst_casefold.moc"
