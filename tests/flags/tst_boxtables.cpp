// The layout tables the form is built from: each mask bit has exactly one box, the names say the
// bits, and the boxes the user must not click are exactly the disabled ones.

#include "flags/boxtables.h"

#include <QtTest>

#include <algorithm>
#include <span>

namespace {

QString Text(std::string_view text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QStringList NamesOf(std::span<const BoxSpec> boxes) {
    QStringList names;
    for (const BoxSpec& box : boxes) {
        names << Text(box.name);
    }
    return names;
}

const BoxSpec* Find(std::span<const BoxSpec> boxes, std::string_view name) {
    const auto box = std::find_if(boxes.begin(), boxes.end(),
                                  [&](const BoxSpec& row) { return row.name == name; });
    return box == boxes.end() ? nullptr : &*box;
}

bool Inside(const BoxSpec& box, int width, int height) {
    return box.left >= 0 && box.top >= 0 && box.width > 0 && box.left + box.width <= width &&
           box.top + box.height <= height;
}

// Client area of GBI_JOBS and of GroupBox1.
constexpr int kJobsWidth = 233, kJobsHeight = 425;
constexpr int kPlacesWidth = 185, kPlacesHeight = 145;

} // namespace

class TestBoxTables : public QObject {
    Q_OBJECT

private slots:
    void classBoxesAreInBitOrder() {
        for (int bit = 0; bit < int(kClassBoxes.size()); ++bit) {
            const BoxSpec& box = kClassBoxes[std::size_t(bit)];
            QCOMPARE(Text(box.name), QStringLiteral("CBI_%1").arg(bit));
            QCOMPARE(box.bit, bit);
            QCOMPARE(box.tabOrder, bit);
            QCOMPARE(box.height, 17);
            QVERIFY2(Inside(box, kJobsWidth, kJobsHeight), box.name.data());
            QVERIFY(!box.caption.empty());
        }
    }

    void upperFlagBoxes() {
        QStringList inBitOrder = NamesOf(kUpperFlagBoxes);
        QCOMPARE(inBitOrder, (QStringList{"CBI_B", "CBI_U", "CBI_L21", "CBI_L22"}));
        for (int bit = 0; bit < int(kUpperFlagBoxes.size()); ++bit) {
            const BoxSpec& box = kUpperFlagBoxes[std::size_t(bit)];
            QCOMPARE(box.bit, bit);
            QCOMPARE(box.height, 17);
            QVERIFY2(Inside(box, kJobsWidth, kJobsHeight), box.name.data());
        }
        QCOMPARE(Find(kUpperFlagBoxes, "CBI_L21")->tabOrder, 31);
        QCOMPARE(Find(kUpperFlagBoxes, "CBI_L22")->tabOrder, 32);
        QCOMPARE(Find(kUpperFlagBoxes, "CBI_U")->tabOrder, 33);
        QCOMPARE(Find(kUpperFlagBoxes, "CBI_B")->tabOrder, 34);
    }

    void jobsGroupTabOrderIsOneToThirtyFive() {
        std::vector<int> order;
        for (const BoxSpec& box : kClassBoxes) {
            order.push_back(box.tabOrder);
        }
        for (const BoxSpec& box : kUpperFlagBoxes) {
            order.push_back(box.tabOrder);
        }
        order.push_back(kCheckAllBox.tabOrder);
        std::sort(order.begin(), order.end());
        for (int i = 0; i < int(order.size()); ++i) {
            QCOMPARE(order[std::size_t(i)], i);
        }
        QCOMPARE(int(order.size()), 36);
        QCOMPARE(kCheckAllBox.tabOrder, 35);
        QVERIFY(Inside(kCheckAllBox, kJobsWidth, kJobsHeight));
    }

    // The refresh sets 2-1, 2-2, Upper, then Baby.
    void upperFlagRefreshOrder() {
        QStringList names;
        for (const int bit : kUpperFlagRefreshBits) {
            names << Text(kUpperFlagBoxes[std::size_t(bit)].name);
        }
        QCOMPARE(names, (QStringList{"CBI_L21", "CBI_L22", "CBI_U", "CBI_B"}));
    }

    void placeBoxesHaveOneBoxPerBit() {
        QStringList names = NamesOf(kPlaceBoxes);
        std::vector<int> tabOrders;
        for (int bit = 0; bit < int(kPlaceBoxes.size()); ++bit) {
            const BoxSpec& box = kPlaceBoxes[std::size_t(bit)];
            QCOMPARE(box.bit, bit);
            QCOMPARE(box.width, 12);
            QCOMPARE(box.height, 15);
            QVERIFY2(Inside(box, kPlacesWidth, kPlacesHeight), box.name.data());
            QCOMPARE(Text(box.caption), box.name == "CBI_E10" ? "Load the whole DB" : "");
            tabOrders.push_back(box.tabOrder);
        }
        names.sort();
        QStringList expected;
        for (int i = 0; i < 16; ++i) {
            expected << QStringLiteral("CBI_E%1").arg(i);
        }
        expected.sort();
        QCOMPARE(names, expected);
        std::sort(tabOrders.begin(), tabOrders.end());
        for (int i = 0; i < 16; ++i) {
            QCOMPARE(tabOrders[std::size_t(i)], i);
        }
    }

    // Names and bits checked together: a swapped row in the table shows up here.
    void placeBoxSetOrder() {
        QStringList names;
        for (int bit : kPlaceBoxSetOrder) {
            names << Text(kPlaceBoxes[std::size_t(bit)].name);
        }
        QCOMPARE(names, (QStringList{"CBI_E3", "CBI_E2", "CBI_E0", "CBI_E9", "CBI_E8", "CBI_E4",
                                     "CBI_E6", "CBI_E1", "CBI_E5", "CBI_E7", "CBI_E10", "CBI_E11",
                                     "CBI_E12", "CBI_E13", "CBI_E14", "CBI_E15"}));
        const QList<int> bits{1, 5, 8, 0, 9, 2, 3, 4, 6, 7, 10, 11, 12, 13, 14, 15};
        QCOMPARE(QList<int>(kPlaceBoxSetOrder.begin(), kPlaceBoxSetOrder.end()), bits);
    }

    void disabledBoxes() {
        QStringList disabled;
        for (std::span<const BoxSpec> table :
             {std::span<const BoxSpec>(kClassBoxes), std::span<const BoxSpec>(kUpperFlagBoxes),
              std::span<const BoxSpec>(&kCheckAllBox, 1), std::span<const BoxSpec>(kPlaceBoxes)}) {
            for (const BoxSpec& box : table) {
                if (!box.enabled) {
                    disabled << Text(box.name);
                }
            }
        }
        disabled.sort();
        QStringList expected{"CBI_29",  "CBI_30",  "CBI_E10", "CBI_E11", "CBI_E12", "CBI_E13",
                             "CBI_E14", "CBI_L21", "CBI_L22", "CBI_U",   "CBI_B"};
        expected.sort();
        QCOMPARE(disabled, expected);
    }
};

QTEST_APPLESS_MAIN(TestBoxTables)
#include "tst_boxtables.moc"
