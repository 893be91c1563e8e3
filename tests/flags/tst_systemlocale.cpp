// The locale description taken from Qt, and the promise that plain integers, the editor's own
// integer forms, "True"/"False" and text that is neither read alike in every locale Qt knows.

#include "core/exceptions.h"
#include "flags/systemlocale.h"
#include "tests/support/bytes.h"

#include <QLocale>
#include <QtTest>

using namespace Tallyforge;

// Checks two things: the description built for a handful of chosen locales, and a sweep that reads
// the same texts through the description of every locale Qt lists.
class TestSystemLocale : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the locale and the separator bytes its description must hold. The Arabic row
    // expects an empty group separator.
    void description_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QByteArray>("decimalSeparator");
        QTest::addColumn<QByteArray>("groupSeparator");

        QTest::newRow("C") << QLocale(QLocale::C) << QByteArray(".") << QByteArray(",");
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << QByteArray(",")
                                << QByteArray(".");
        QTest::newRow("Afrikaans, no-break space")
            << QLocale(QLocale::Afrikaans, QLocale::SouthAfrica) << QByteArray(",")
            << QByteArray("\xA0");
        QTest::newRow("French, narrow no-break space")
            << QLocale(QLocale::French, QLocale::France) << QByteArray(",") << QByteArray(" ");
        QTest::newRow("Swiss German, typographic apostrophe")
            << QLocale(QLocale::German, QLocale::Switzerland) << QByteArray(".") << QByteArray("'");
        QTest::newRow("Arabic, separators beyond Latin-1")
            << QLocale(QLocale::Arabic, QLocale::Egypt) << QByteArray(".") << QByteArray("");
    }
    // The separators follow the locale, but the truth words are "True" and "False" in every row.
    void description() {
        QFETCH(QLocale, locale);
        QFETCH(QByteArray, decimalSeparator);
        QFETCH(QByteArray, groupSeparator);
        const LocaleDescription description = LocaleDescriptionOf(locale);
        QCOMPARE(bytes(description.decimalSeparator), decimalSeparator);
        QCOMPARE(bytes(description.groupSeparator), groupSeparator);
        QCOMPARE(bytes(description.trueWord), QByteArray("True"));
        QCOMPARE(bytes(description.falseWord), QByteArray("False"));
    }

    // Each value must read the same whatever the separators are. "0xFFFFFFFF" wraps to -1 within
    // 32 bits, and "tRUE"/"fALSE" show that case is ignored.
    void sameReadingInEveryLocale() {
        const QList<std::pair<const char*, std::int32_t>> values{
            {"0", 0},     {"12", 12},   {" 12", 12},        {"+12", 12},
            {"-12", -12}, {"007", 7},   {"1000", 1000},     {"$1F", 31},
            {"x1f", 31},  {"0X1F", 31}, {"0xFFFFFFFF", -1}, {"2147483647", 2147483647},
            {"True", 1},  {"tRUE", 1},  {"False", 0},       {"fALSE", 0},
        };
        // The list holds every locale Qt knows, with the system locale appended so the one the
        // program starts in is covered too.
        QList<QLocale> locales = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                          QLocale::AnyTerritory);
        locales << QLocale::system();
        for (const QLocale& locale : locales) {
            const LocaleDescription description = LocaleDescriptionOf(locale);
            for (const auto& [text, value] : values) {
                QVERIFY2(LenientTextToInt(text, description) == value,
                         qPrintable(locale.name() + ": " + text));
            }
            // In every locale, non-numeric text must throw a type-cast error and a number too
            // large for 32 bits an overflow error.
            QVERIFY_THROWS_EXCEPTION(EVariantTypeCastError, LenientTextToInt("abc", description));
            QVERIFY_THROWS_EXCEPTION(EVariantOverflowError,
                                     LenientTextToInt("99999999999", description));
        }
    }
};

QTEST_MAIN(TestSystemLocale)
#include "tst_systemlocale.moc"
