/*
 * Checks where a window frame ends up inside a screen's available area, first as plain rectangles
 * through FitInto and then on real widgets through FitOnScreen. The cases expect a frame that fits
 * to stay as it is, and one that sticks out to be moved back inside. A side longer than the area
 * is expected to be cut to the area's length and to start at its edge.
 */
#include "toolkit/screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtTest>

using namespace Tallyforge;

class TestScreenFit : public QObject {
    Q_OBJECT
private slots:
    void fitInto_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("fitted");
        // The main window's designed frame: at 226, 122, outer size 638 x 531.
        const QRect design(226, 122, 638, 531);
        QTest::newRow("fits: stays as designed") << design << QRect(0, 0, 1280, 1024) << design;
        QTest::newRow("fits exactly to the right and bottom edges")
            << design << QRect(0, 0, 864, 653) << design;
        // The right edge, 226 + 638 = 864, passes 640, so x becomes 640 - 638 = 2. The height 531
        // exceeds 512, so it is cut to 512 at top 0, while the width 638 still fits.
        QTest::newRow("1280 x 1024 at 200 %: moved left, shrunk only in height")
            << design << QRect(0, 0, 640, 512) << QRect(2, 0, 638, 512);
        QTest::newRow("a panel at the top: the window starts below it")
            << QRect(226, 10, 638, 531) << QRect(0, 32, 1280, 992) << QRect(226, 32, 638, 531);
        QTest::newRow("one pixel past the right edge: moved one pixel")
            << design << QRect(0, 0, 863, 1024) << QRect(225, 122, 638, 531);
        QTest::newRow("smaller than the window both ways: fills the area")
            << design << QRect(0, 0, 600, 400) << QRect(0, 0, 600, 400);
        // The bottom, 900 + 531 = 1431, passes 768, so y becomes 768 - 531 = 237. The right edge
        // 2138 lies within 1280 + 1024 = 2304, so x stays 1500.
        QTest::newRow("second screen to the right: moved into it, not onto the first")
            << QRect(1500, 900, 638, 531) << QRect(1280, 0, 1024, 768)
            << QRect(1500, 237, 638, 531);
        QTest::newRow("left of the area: moved right")
            << QRect(-50, 122, 638, 531) << QRect(0, 0, 1280, 1024) << QRect(0, 122, 638, 531);
    }
    void fitInto() {
        QFETCH(QRect, frame);
        QFETCH(QRect, available);
        QFETCH(QRect, fitted);
        QCOMPARE(FitInto(frame, available), fitted);
    }

    // A real window on the (offscreen) screen: where it fits it keeps its place and size; a
    // window larger than the screen ends inside the available area.
    void fitOnScreenKeepsWhatFitsAndMovesWhatDoesNot() {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget fits;
        fits.setGeometry(available.left() + 10, available.top() + 20, 200, 100);
        const QRect before = fits.geometry();
        FitOnScreen(&fits);
        QCOMPARE(fits.geometry(), before);

        QWidget large;
        large.move(available.left() + available.width() / 2, available.top() + 40);
        // Only the width exceeds the area, so the expected frame is cut to the area's width at its
        // left edge, while the height and the top stay.
        large.resize(available.width() + 100, available.height() / 2);
        FitOnScreen(&large);
        QCOMPARE(large.geometry(), QRect(available.left(), available.top() + 40, available.width(),
                                         available.height() / 2));
    }
};

QTEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
