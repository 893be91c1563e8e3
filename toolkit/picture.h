#pragma once
// A picture control: a bitmap drawn unscaled at the control's top-left corner, like a label
// holding a pixmap. It may hold the same picture drawn for several screen scales; on a scaled
// screen it shows the drawing Qt picks for the device pixel ratio (an exact one when there is
// one), where a plain label would enlarge the 1x bitmap with smoothing and blur it.

#include <QIcon>
#include <QLabel>
#include <QStringList>

namespace Tallyforge {

class Picture : public QLabel {
    Q_OBJECT
public:
    Picture(QWidget* parent, const QString& name);

    // The first file is the picture at scale 1; the others are drawings of it for larger
    // scales, each of the size the design size times its scale. pixmap() stays the first.
    void SetPicture(const QStringList& files);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The drawing shown on a device with this pixel ratio.
    QPixmap PixmapFor(qreal devicePixelRatio) const;

    QIcon drawings_;
    QSize designSize_;
};

} // namespace Tallyforge
