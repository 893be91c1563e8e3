#pragma once
// The notes shown beside controls, recorded instead of shown, and the beeps, counted instead of
// sounded, each for as long as its recorder lives.

#include "toolkit/beep.h"
#include "toolkit/note.h"

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <utility>

namespace Tallyforge {

struct RecordedNotes {
    QStringList texts;  // every note, in order
    QStringList places; // the control each was shown at, by its name (a drop-down's own)

    RecordedNotes()
        : previous(SetNoteDisplay([this](const QWidget* at, const QRect&, const QString& text) {
              texts << text;
              // A drop-down's edit part says what the drop-down says.
              if (qobject_cast<const QComboBox*>(at->parentWidget()) != nullptr) {
                  at = at->parentWidget();
              }
              places << at->objectName();
          })) {}
    ~RecordedNotes() { SetNoteDisplay(std::move(previous)); }
    RecordedNotes(const RecordedNotes&) = delete;
    RecordedNotes& operator=(const RecordedNotes&) = delete;

private:
    NoteDisplay previous;
};

struct CountedBeeps {
    int count = 0;

    CountedBeeps() : previous(SetBeepSound([this] { ++count; })) {}
    ~CountedBeeps() { SetBeepSound(std::move(previous)); }
    CountedBeeps(const CountedBeeps&) = delete;
    CountedBeeps& operator=(const CountedBeeps&) = delete;

private:
    BeepSound previous;
};

} // namespace Tallyforge
