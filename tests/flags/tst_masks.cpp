// Masks read from the boxes, the text written for them, and the place value limit.

#include "flags/boxtables.h"
#include "flags/masks.h"

#include <QtTest>

#include <algorithm>
#include <string>

namespace {

template <std::size_t N>
std::array<bool, N> CheckedByBit(const std::array<BoxSpec, N>& table, const QStringList& names) {
    std::array<bool, N> checked{};
    for (const QString& name : names) {
        const auto box = std::find_if(table.begin(), table.end(), [&](const BoxSpec& row) {
            return QLatin1String(row.name.data(), qsizetype(row.name.size())) == name;
        });
        if (box == table.end()) {
            qFatal("no box named %s", qPrintable(name));
        }
        checked[static_cast<std::size_t>(box->bit)] = true;
    }
    return checked;
}

QStringList Names(const QString& prefix, int first, int last) {
    QStringList names;
    for (int i = first; i <= last; ++i) {
        names << prefix + QString::number(i);
    }
    return names;
}

} // namespace

class TestMasks : public QObject {
    Q_OBJECT

private slots:
    void classMask_data() {
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QByteArray>("text");

        QTest::newRow("none") << QStringList{} << QByteArray("");
        QTest::newRow("Novice") << QStringList{"CBI_0"} << QByteArray("1");
        QTest::newRow("Novice and Swordman") << QStringList{"CBI_0", "CBI_1"} << QByteArray("3");
        QTest::newRow("Knight") << QStringList{"CBI_7"} << QByteArray("128");
        QTest::newRow("n/a 30") << QStringList{"CBI_30"} << QByteArray("1073741824");
        QTest::newRow("all 31") << Names("CBI_", 0, 30) << QByteArray("2147483647");
    }
    void classMask() {
        QFETCH(QStringList, checked);
        QFETCH(QByteArray, text);
        const std::int32_t mask = ClassMaskOfBits(CheckedByBit(kClassBoxes, checked));
        QCOMPARE(QByteArray::fromStdString(MaskText(mask)), text);
    }

    void placeMask_data() {
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QByteArray>("text");

        QTest::newRow("none") << QStringList{} << QByteArray("");
        QTest::newRow("mouth") << QStringList{"CBI_E9"} << QByteArray("1");
        QTest::newRow("sword") << QStringList{"CBI_E3"} << QByteArray("2");
        QTest::newRow("hair") << QStringList{"CBI_E0"} << QByteArray("256");
        QTest::newRow("band across the eyes") << QStringList{"CBI_E8"} << QByteArray("512");
        QTest::newRow("first margin box") << QStringList{"CBI_E10"} << QByteArray("1024");
        QTest::newRow("arrow") << QStringList{"CBI_E15"} << QByteArray("32768");
        QTest::newRow("all eleven enabled")
            << Names("CBI_E", 0, 9) + QStringList{"CBI_E15"} << QByteArray("33791");
        QTest::newRow("all 16") << Names("CBI_E", 0, 15) << QByteArray("65535");
    }
    void placeMask() {
        QFETCH(QStringList, checked);
        QFETCH(QByteArray, text);
        const std::int32_t mask = PlaceMaskOfBits(CheckedByBit(kPlaceBoxes, checked));
        QCOMPARE(QByteArray::fromStdString(MaskText(mask)), text);
    }

    // The text comes from the text order, not from a comparison with 0: a negative mask, which
    // the boxes never give, sorts before "0" as well.
    void maskText_data() {
        QTest::addColumn<int>("mask");
        QTest::addColumn<QByteArray>("text");

        QTest::newRow("0") << 0 << QByteArray("");
        QTest::newRow("1") << 1 << QByteArray("1");
        QTest::newRow("10") << 10 << QByteArray("10");
        QTest::newRow("largest") << 2147483647 << QByteArray("2147483647");
        QTest::newRow("-1") << -1 << QByteArray("");
    }
    void maskText() {
        QFETCH(int, mask);
        QFETCH(QByteArray, text);
        QCOMPARE(QByteArray::fromStdString(MaskText(mask)), text);
    }

    void limitPlaceValue_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("limited");

        QTest::newRow("0") << 0 << 0;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("32767") << 32767 << 32767;
        QTest::newRow("32768 is the last kept") << 32768 << 32768;
        QTest::newRow("32769") << 32769 << 65535;
        QTest::newRow("33000") << 33000 << 65535;
        QTest::newRow("40000") << 40000 << 65535;
        QTest::newRow("65535") << 65535 << 65535;
        QTest::newRow("65536") << 65536 << 65535;
        QTest::newRow("largest") << 2147483647 << 65535;
        QTest::newRow("-1, also 0xFFFFFFFF") << -1 << 65535;
        QTest::newRow("smallest") << (-2147483647 - 1) << 65535;
    }
    void limitPlaceValue() {
        QFETCH(int, value);
        QFETCH(int, limited);
        QCOMPARE(LimitPlaceValue(value), limited);
    }
};

QTEST_APPLESS_MAIN(TestMasks)
#include "tst_masks.moc"
