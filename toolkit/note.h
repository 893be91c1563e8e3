#pragma once
// A short note beside a control that says why the user's input was not taken, or not taken
// whole. A beep alone is inaudible on many machines, so every refusal and every cut says why in
// words too, for a few seconds, where the user is looking.

#include <QString>

#include <functional>

class QAbstractItemView;
class QRect;
class QWidget;

namespace Tallyforge {

// Shows `text` just below `at` for a few seconds, in the colours of a tooltip. A new note
// replaces the one shown; typing on does not take it away (a tooltip would go at the release of
// the very key that was refused).
void ShowNote(const QWidget* at, const QString& text);

// The same just below the view's current item, where the user looks after a search (below the
// view itself when no item is current): a tall list's own bottom edge may be far from it.
void ShowNoteAtCurrentItem(const QAbstractItemView* view, const QString& text);

// A refused input: the beep and the note that says why.
void RefuseInput(const QWidget* at, const QString& why);

// What actually shows a note: by default the label described above, just below `area` (in
// `at`'s own coordinates). Tests swap in a recorder. Returns the one it replaces; an empty one
// puts the default back.
using NoteDisplay = std::function<void(const QWidget* at, const QRect& area, const QString& text)>;
NoteDisplay SetNoteDisplay(NoteDisplay display);

// Why a user's change of a control may not be taken now; an empty text when it may. Asked
// before the control changes, so that a refused change leaves it as it was.
using ChangeGate = std::function<QString()>;

} // namespace Tallyforge
