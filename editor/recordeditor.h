#pragma once
// The logic of the handlers that move the selected line into the controls and back:
// selecting a line, rebuilding it from the twenty field controls, and storing raw edits.

#include "editor/fieldcontrols.h"
#include "flags/flagboxes.h"
#include "toolkit/combobox.h"
#include "toolkit/edit.h"
#include "toolkit/listbox.h"

#include "record/itemline.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace Tallyforge {

// The controls the editor works on: the list, the raw edit, the field controls and the three
// box groups, these reached through functions the window binds to its own boxes, so that every
// changed box runs its handler. The window builds it once and hands the same object to every
// handler.
struct EditorControls {
    ListBox* list = nullptr;
    Edit* item = nullptr;
    FieldControls fields;
    std::function<void(std::int32_t)> classMaskToBoxes;
    std::function<void(std::int32_t)> placeMaskToBoxes;
    std::function<void()> refreshUpperFlags;
};

// The little state the editor keeps across handlers.
//
// A selection that fails part way puts back the line it was reading and blanks the controls it
// did not reach, which would otherwise still show the previously selected line. Until the next
// selection a rebuild then takes from the controls only the fields the selection reached and
// those the user has changed since; every other field keeps the value the line itself held (as
// read when the selection failed, or when the user last edited the raw line). So an edit
// changes just its field, and nothing of another line can reach this one.
struct FailedSelection {
    std::array<bool, kFieldCount> fromControls{};
    ItemFields kept; // the line's own values, the script whole from its first "{"
};

struct EditorState {
    unsigned rebuilds = 0;  // rebuilds composed so far, to tell whether a selection ran any
    bool clearing = false;  // a failed selection is blanking what it did not reach
    bool composing = false; // a rebuild is storing its line (not the user editing the raw line)
    std::optional<FailedSelection> failed;
};

// UpdateLineClick: rebuild the selected record line from the controls into the raw edit.
// `changed` is the control whose change asked for it.
void RebuildSelectedLine(const EditorControls& controls, EditorState& state,
                         const QObject* changed);

// LEI_ITEMChange: the raw edit's text becomes the selected line.
void StoreRawLine(const EditorControls& controls, EditorState& state);

// ListBoxIClick: move the selected line into the controls.
void ShowSelectedLine(const EditorControls& controls, EditorState& state);

} // namespace Tallyforge
