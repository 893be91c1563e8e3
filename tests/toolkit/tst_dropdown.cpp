#include "toolkit/combobox.h"

#include <QAbstractItemView>
#include <QtTest>

using namespace Tallyforge;

class TestDropDown : public QObject {
    Q_OBJECT
private slots:
    // The Type list's box is 161 pixels wide; its entries are longer. Each entry shows whole in
    // the open list instead of being cut in the middle ("1 - (Why we …stead of 1?)").
    void theOpenListShowsEveryEntryWhole() {
        QWidget window;
        window.resize(400, 300);
        const QStringList entries = {"0 - Potion / Food", "1 - (Why we use 11 instead of 1?)",
                                     "9 - Two Hand Weapon (not used?)", "10 - Arrows"};
        ComboBox combo(&window, "CBI_TYPE", entries);
        combo.setGeometry(48, 72, 161, 21);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        combo.showPopup();
        QAbstractItemView* list = combo.view();
        QTRY_VERIFY(list->isVisible());
        QVERIFY(list->width() > combo.width());
        for (int row = 0; row < entries.size(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            QVERIFY2(list->sizeHintForIndex(index).width() <= list->viewport()->width(),
                     qPrintable(entries[row]));
        }
        // The list still opens under the box, at its left edge.
        QCOMPARE(list->window()->x(), combo.mapToGlobal(QPoint(0, 0)).x());
        combo.hidePopup();
    }
};

QTEST_MAIN(TestDropDown)
#include "tst_dropdown.moc"
