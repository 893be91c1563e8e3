#pragma once
// Keeping a window on the screen. The main window has a designed position and size; on a small
// or strongly scaled screen (1280 x 1024 at 200 % leaves 640 x 512 design pixels) they would put
// most of it, the item list included, outside the screen.

#include <QRect>

class QWidget;

namespace Tallyforge {

// Where a window whose frame (title bar and borders included) covers `frame` goes in the
// available area of a screen: unchanged where it fits; otherwise moved just far enough to lie
// inside, and shrunk only in a direction in which it is larger than the area.
QRect FitInto(const QRect& frame, const QRect& available);

// Fits a top-level window into the available area of the screen its position lies on, keeping
// its designed position and size where they fit; a least size larger than the area is lowered
// to it. Call it before the window is shown; where the
// platform learns the frame only once the window is mapped (X11 window managers), the window is
// fitted once more when its frame is first known.
void FitOnScreen(QWidget* window);

} // namespace Tallyforge
