/*
 * Every note goes through one replaceable display function, which tests can swap with
 * SetNoteDisplay. By default it reuses or makes one tooltip-style label per window and places it
 * below the given area, inside the screen's free space. The label hides itself four seconds after
 * each Show and raises an accessibility alert so screen readers announce the note.
 */
#include "toolkit/note.h"

#include "toolkit/beep.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace Tallyforge {

using namespace Qt::StringLiterals;

namespace {

constexpr int kNoteMilliseconds = 4000;

// One note label per window, made on the first note and gone with the window. A tool-tip
// window takes no focus and no key, so typing goes on in the control.
class NoteLabel : public QLabel {
public:
    explicit NoteLabel(QWidget* window) : QLabel(window, Qt::ToolTip) {
        setObjectName(u"Note"_s);
        setPalette(QToolTip::palette());
        setFont(QToolTip::font());
        setForegroundRole(QPalette::ToolTipText);
        setBackgroundRole(QPalette::ToolTipBase);
        setAutoFillBackground(true);
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setMargin(3);
        // Single shot: each Show restarts the timer, so a newer note gets its full time before it
        // hides.
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &QWidget::hide);
    }

    void Show(const QWidget* at, const QRect& area, const QString& text) {
        setText(text);
        adjustSize();
        QPoint place = at->mapToGlobal(area.bottomLeft() + QPoint(0, 3));
        if (const QScreen* screen = at->screen()) {
            const QRect room = screen->availableGeometry();
            // This keeps the label's left and right edges inside the screen's available area.
            place.setX(std::clamp(place.x(), room.left(), room.right() - width()));
            // When the label would run past the screen's bottom, it goes above the area instead, 2
            // pixels clear of its top.
            if (place.y() + height() > room.bottom()) {
                place.setY(at->mapToGlobal(area.topLeft()).y() - height() - 2); // above it
            }
        }
        move(place);
        show();
        raise();
        timer_.start(kNoteMilliseconds);
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }

private:
    QTimer timer_;
};

void ShowNoteLabel(const QWidget* at, const QRect& area, const QString& text) {
    QWidget* window = at->window();
    // The label is looked up by its object name among the window's direct children, so each later
    // note reuses the one label.
    auto* label = window->findChild<NoteLabel*>(u"Note"_s, Qt::FindDirectChildrenOnly);
    if (label == nullptr) {
        label = new NoteLabel(window);
    }
    label->Show(at, area, text);
}

NoteDisplay& CurrentDisplay() {
    // As a function-local static, the default is set on first use, before any test swaps it.
    static NoteDisplay display = ShowNoteLabel;
    return display;
}

} // namespace

void ShowNote(const QWidget* at, const QString& text) {
    CurrentDisplay()(at, at->rect(), text);
}

void ShowNoteAtCurrentItem(const QAbstractItemView* view, const QString& text) {
    // The item's place is given in the viewport's coordinates, inside the view's frame.
    const QRect item = view->visualRect(view->currentIndex());
    // Translating by the viewport's position turns viewport coordinates into the view's own.
    // Intersecting clips an item partly scrolled out of the view. The result is empty when it lies
    // wholly outside the view.
    const QRect inView = item.translated(view->viewport()->pos()).intersected(view->rect());
    CurrentDisplay()(view, inView.isEmpty() ? view->rect() : inView, text);
}

void RefuseInput(const QWidget* at, const QString& why) {
    Beep();
    ShowNote(at, why);
}

NoteDisplay SetNoteDisplay(NoteDisplay display) {
    // The current display is moved out before it is replaced, so the caller gets it back to
    // restore later.
    NoteDisplay previous = std::move(CurrentDisplay());
    CurrentDisplay() = display ? std::move(display) : NoteDisplay(ShowNoteLabel);
    return previous;
}

} // namespace Tallyforge
