// Reading the Upper text, as the record load does for the four upper-flag boxes, in several
// locales: plain integers, the editor's own integer forms, "True"/"False" and text that is
// neither read the same in all of them; the lenient number forms follow the locale.

#include "flags/boxtables.h"
#include "flags/upperflags.h"
#include "core/exceptions.h"

#include <QtTest>

namespace {

const QByteArray kTypeCast =
    "EVariantTypeCastError: Could not convert variant of type (String) into type (Boolean)";
const QByteArray kOverflow =
    "EVariantOverflowError: Overflow while converting variant of type (String) into type (Integer)";
const QByteArray kAllFour = "CBI_L21 CBI_L22 CBI_U CBI_B";

LocaleDescription Locale(const QByteArray& name) {
    if (name == "English") {
        return EnglishLocale();
    }
    if (name == "German") {
        return {",", ".", "Wahr", "Falsch"};
    }
    if (name == "French") {
        return {",", "\xA0", "Vrai", "Faux"};
    }
    if (name == "Icelandic") {
        return {",", ".", "Satt", "\xD3satt"};
    }
    qFatal("no locale named %s", name.constData());
}

const QList<QByteArray> kLocales{"English", "German", "French"};

// A row name that shows control bytes and bytes above ASCII as \xHH.
QByteArray Printable(const QByteArray& text) {
    QByteArray shown;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            shown += "\\x" + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
        } else {
            shown += c;
        }
    }
    return shown;
}

// Runs a conversion and tells its result or the exception it ended with.
template <typename Conversion> QByteArray Outcome(Conversion conversion) {
    try {
        return conversion();
    } catch (const EVariantOverflowError& e) {
        return "EVariantOverflowError: " + QByteArray::fromStdString(e.message());
    } catch (const EVariantTypeCastError& e) {
        return "EVariantTypeCastError: " + QByteArray::fromStdString(e.message());
    }
}

// The boxes the record load checks, in its refresh order.
QByteArray CheckedBoxes(const QByteArray& text, const LocaleDescription& locale) {
    QByteArrayList checked;
    for (const int bit : kUpperFlagRefreshBits) {
        if (TextAndMask(text.toStdString(), std::int32_t{1} << bit, locale) != 0) {
            const std::string_view name = kUpperFlagBoxes[std::size_t(bit)].name;
            checked << QByteArray(name.data(), qsizetype(name.size()));
        }
    }
    return checked.join(' ');
}

} // namespace

class TestUpperFlags : public QObject {
    Q_OBJECT

private slots:
    void refreshInEveryLocale_data() {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("outcome");

        const QList<std::pair<QByteArray, QByteArray>> cases{
            {"0", ""},
            {"15", kAllFour},
            {"16", ""},
            {"3", "CBI_U CBI_B"},
            {"12", "CBI_L21 CBI_L22"},
            {"4", "CBI_L21"},
            {"-1", kAllFour},
            {"+5", "CBI_L21 CBI_B"},
            {" 6", "CBI_L21 CBI_U"},
            {"007", "CBI_L21 CBI_U CBI_B"},
            {"2147483647", kAllFour},
            {"-2147483648", ""},
            {"x1F", kAllFour},
            {"$1F", kAllFour},
            {"0x1F", kAllFour},
            {"0X2", "CBI_U"},
            {"0xFFFFFFFF", kAllFour},
            {"True", "CBI_B"},
            {"true", "CBI_B"},
            {"TRUE", "CBI_B"},
            {"tRuE", "CBI_B"},
            {"False", ""},
            {"false", ""},
            {"FALSE", ""},
            {"abc", kTypeCast},
            {"", kTypeCast},
            {"Truex", kTypeCast},
            {"99999999999", kOverflow},
            {"-99999999999", kOverflow},
            {"2147483648", kOverflow},
            {"-2147483649", kOverflow},
        };
        for (const QByteArray& locale : kLocales) {
            for (const auto& [text, outcome] : cases) {
                QTest::addRow("%s %s", locale.constData(), text.constData())
                    << locale << text << outcome;
            }
        }
    }
    void refreshInEveryLocale() {
        QFETCH(QByteArray, locale);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, outcome);
        const LocaleDescription description = Locale(locale);
        QCOMPARE(Outcome([&] { return CheckedBoxes(text, description); }), outcome);
    }

    void lenientForms_data() {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("outcome");

        const auto row = [](const char* locale, const char* text, const QByteArray& outcome) {
            QTest::addRow("%s '%s'", locale, Printable(text).constData())
                << QByteArray(locale) << QByteArray(text) << outcome;
        };
        // Blanks around the number and grouping.
        row("English", " 12 ", "12");
        row("English", "\t12\xA0", "12");
        row("English", "12 ", "12");
        row("English", "1,000", "1000");
        row("English", "-1,234,567", "-1234567");
        row("English", "1,5", "15");
        row("English", "00000000000000000042", "42");
        row("German", "1.000", "1000");
        row("French",
            "1\xA0"
            "000",
            "1000");
        row("French", "1 000", "1000");
        row("English", "1 000", kTypeCast);
        row("English", "1,,000", kTypeCast);
        row("English", ",1", kTypeCast);
        row("English", "1,", kTypeCast);
        row("English", "- 12", kTypeCast);
        row("German", "1,000.5", kTypeCast);
        // A fraction rounds half to even.
        row("English", "2.5", "2");
        row("English", "3.5", "4");
        row("English", "2.51", "3");
        row("English", "2.500", "2");
        row("English", "-2.5", "-2");
        row("English", "0.5", "0");
        row("English", ".6", "1");
        row("English", "5.", "5");
        row("English", "1.000", "1");
        row("German", "2,5", "2");
        row("German", "2.5", "25");
        row("French", "1 000,5", "1000");
        row("English", "-2147483648.5", "-2147483648");
        row("English", "-2147483647.5", "-2147483648");
        row("English", "2147483647.4", "2147483647");
        row("English", "2147483647.5", kOverflow);
        row("English", "99999999999.1", kOverflow);
        // Truth words: the locale's, then a floating-point number, then the English ones.
        row("German", "Wahr", "1");
        row("German", " wahr ", "1");
        row("German", "FALSCH", "0");
        row("English", "Wahr", kTypeCast);
        row("French", "vrai", "1");
        row("Icelandic", "\xF3SATT", "0");
        row("English", "1e3", "1");
        row("English", "0e3", "0");
        row("English", "0.0e-5", "0");
        row("English", "-2.5E+2", "1");
        row("German", "1,5e1", "1");
        row("English", "1e", kTypeCast);
        row("English", "e3", kTypeCast);
    }
    void lenientForms() {
        QFETCH(QByteArray, locale);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, outcome);
        const LocaleDescription description = Locale(locale);
        QCOMPARE(Outcome([&] {
                     return QByteArray::number(LenientTextToInt(text.toStdString(), description));
                 }),
                 outcome);
    }

    void textAndMaskKeepsTheHighBits() {
        QCOMPARE(TextAndMask("-1", std::int32_t(0x80000000), EnglishLocale()),
                 std::int32_t(0x80000000));
        QCOMPARE(TextAndMask("0x12345678", 0x0000FF00, EnglishLocale()), 0x5600);
    }
};

QTEST_APPLESS_MAIN(TestUpperFlags)
#include "tst_upperflags.moc"
