#include "resources/tallyforge_resources.h"
#include "toolkit/picture.h"

#include <QPainter>
#include <QtTest>

using namespace Tallyforge;

namespace {

const QStringList kFigure = {":/figure.bmp",       ":/figure@1.25x.bmp", ":/figure@1.5x.bmp",
                             ":/figure@1.75x.bmp", ":/figure@2x.bmp",    ":/figure@2.5x.bmp",
                             ":/figure@3x.bmp"};

// The control as a screen of the given pixel ratio shows it.
QImage Rendered(Picture& picture, qreal ratio) {
    QPixmap target(picture.size() * ratio);
    target.setDevicePixelRatio(ratio);
    target.fill(Qt::magenta);
    picture.render(&target);
    QImage image = target.toImage().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1); // compared pixel for pixel with a drawing file
    return image;
}

} // namespace

class TestPicture : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InitTallyforgeResources(); }

    void drawingsHaveTheSizeQtAsksFor_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("100 %") << kFigure[0] << 1.0;
        QTest::newRow("125 %") << kFigure[1] << 1.25;
        QTest::newRow("150 %") << kFigure[2] << 1.5;
        QTest::newRow("175 %") << kFigure[3] << 1.75;
        QTest::newRow("200 %") << kFigure[4] << 2.0;
        QTest::newRow("250 %") << kFigure[5] << 2.5;
        QTest::newRow("300 %") << kFigure[6] << 3.0;
    }
    void drawingsHaveTheSizeQtAsksFor() {
        QFETCH(QString, file);
        QFETCH(qreal, ratio);
        const QImage drawing(file);
        QVERIFY(!drawing.isNull());
        // The size QIcon asks for at this ratio; a drawing one pixel off would be rescaled.
        QCOMPARE(drawing.size(), (QSizeF(174, 129) * ratio).toSize());
        QVERIFY(drawing.colorCount() <= 256);
    }

    // Each device pixel of the figure is the drawing's own pixel: nothing is enlarged or
    // smoothed. A 1x bitmap enlarged by Qt would fail this at every ratio above 1.
    void drawnUnscaledFromTheDrawingForTheRatio_data() { drawingsHaveTheSizeQtAsksFor_data(); }
    void drawnUnscaledFromTheDrawingForTheRatio() {
        QFETCH(QString, file);
        QFETCH(qreal, ratio);
        QWidget parent;
        Picture picture(&parent, "Image1");
        picture.setGeometry(6, 14, 185, 129);
        picture.SetPicture(kFigure);
        QCOMPARE(picture.pixmap().size(), QSize(174, 129)); // its design size, as a label's

        const QImage shown = Rendered(picture, ratio);
        QImage drawing = QImage(file).convertToFormat(QImage::Format_RGB32);
        drawing.setDevicePixelRatio(1);
        QCOMPARE(shown.copy(QRect(QPoint(0, 0), drawing.size())), drawing);
    }

    // At a scale with no drawing of its own the figure still covers the design size at that
    // scale, so the boxes laid over it stay on their spots.
    void aScaleWithoutADrawingKeepsTheFiguresSize_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("110 %") << 1.1;
        QTest::newRow("350 %") << 3.5;
        QTest::newRow("400 %") << 4.0;
    }
    void aScaleWithoutADrawingKeepsTheFiguresSize() {
        QFETCH(qreal, ratio);
        QWidget parent;
        Picture picture(&parent, "Image1");
        picture.SetPicture(kFigure);
        picture.setGeometry(0, 0, 200, 150);
        // Rendered on magenta without the window's background: what the figure leaves shows.
        QPixmap target(picture.size() * ratio);
        target.setDevicePixelRatio(ratio);
        target.fill(Qt::magenta);
        picture.render(&target, QPoint(), QRegion(), QWidget::RenderFlags());
        QImage shown = target.toImage().convertToFormat(QImage::Format_RGB32);
        const QSize figure = (QSizeF(174, 129) * ratio).toSize();
        const QRgb magenta = QColor(Qt::magenta).rgb();
        QVERIFY(shown.pixel(figure.width() - 1, figure.height() - 1) != magenta);
        QCOMPARE(shown.pixel(figure.width(), figure.height() - 1), magenta);
        QCOMPARE(shown.pixel(figure.width() - 1, figure.height()), magenta);
    }
};

QTEST_MAIN(TestPicture)
#include "tst_picture.moc"
