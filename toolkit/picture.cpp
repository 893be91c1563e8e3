#include "toolkit/picture.h"

#include <QPaintEngine>
#include <QPainter>

namespace Tallyforge {

Picture::Picture(QWidget* parent, const QString& name) : QLabel(parent) {
    setObjectName(name);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void Picture::SetPicture(const QStringList& files) {
    drawings_ = QIcon();
    for (const QString& file : files) {
        // Each file under its own size: QIcon then picks an exact drawing for a ratio it has and
        // the next larger one for any other.
        QPixmap drawing(file);
        drawing.setDevicePixelRatio(1); // Qt reads a ratio from an "@2x" name: sizes say it here
        drawings_.addPixmap(drawing);
    }
    const QPixmap design = files.isEmpty() ? QPixmap() : QPixmap(files.front());
    designSize_ = design.size();
    setPixmap(design);
}

QPixmap Picture::PixmapFor(qreal devicePixelRatio) const {
    QPixmap drawing = drawings_.pixmap(designSize_, devicePixelRatio);
    // At a scale with no drawing of its own the nearest one is brought to this scale's size,
    // pixel for pixel: drawn at another size, the figure would leave the boxes off their spots.
    const QSize wanted = (QSizeF(designSize_) * devicePixelRatio).toSize();
    if (!drawing.isNull() && drawing.size() != wanted) {
        drawing = drawing.scaled(wanted, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    // QIcon marks the drawing with its width ratio, 305 / 174 at 175 %, which would make the
    // painter shrink it by a fraction of a pixel and drop a column; it is made for this ratio.
    drawing.setDevicePixelRatio(devicePixelRatio);
    return drawing;
}

void Picture::paintEvent(QPaintEvent* event) {
    if (designSize_.isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // The device actually painted on: the window's backing store, or a pixmap when the control
    // is rendered into one; their ratios may differ from the screen's.
    const QPaintDevice* device = painter.paintEngine()->paintDevice();
    const QPixmap drawing = PixmapFor(device->devicePixelRatio());
    // A drawing made for this ratio covers exactly its device pixels: no smoothing, no blur.
    painter.drawPixmap(contentsRect().topLeft(), drawing);
}

} // namespace Tallyforge
