#pragma once
// The logic of the handlers that move the selected line into the controls and back: selecting a
// line shows it and changes nothing; a user's change of a field control replaces that field's
// bytes in the line and no other byte; a raw edit replaces the line. Every change of the list is
// a step of the undo history.

#include "editor/fieldcontrols.h"
#include "toolkit/checkbox.h"
#include "toolkit/combobox.h"
#include "toolkit/edit.h"
#include "toolkit/listbox.h"

#include "core/edithistory.h"
#include "record/itemline.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace Tallyforge {

// The controls the editor works on: the list, the raw edit, the field controls and the three
// box groups, these reached through functions the window binds to its own boxes, so that every
// changed box runs its handler, and Check All. The window builds it once and hands the same
// object to every handler.
struct EditorControls {
    ListBox* list = nullptr;
    Edit* item = nullptr;
    FieldControls fields;
    std::function<void(std::int32_t)> classMaskToBoxes;
    std::function<void(std::int32_t)> placeMaskToBoxes;
    std::function<void()> refreshUpperFlags;
    std::function<void()> clearUpperFlags;
    CheckBox* checkAll = nullptr;
};

// What the editor keeps across handlers.
struct EditorState {
    bool showing = false;   // a selection is writing the controls: nothing may reach the list
    int composingField = 0; // the field whose change is being stored through the raw edit
    bool rawEdited = false; // the user changed the raw edit since the line was last shown
    EditHistory history;
    // The largest item ID the lines have had since the load (found by the load, or else by the
    // first insert); the ID of a new item follows it.
    std::optional<std::int32_t> largestItemId;
};

// The source number under which raw edits of a line merge in the history.
constexpr int kRawLineSource = 0;

// Whether a selection is writing the controls, so that handlers its writes run change nothing.
inline bool ShowingLine(const EditorState& state) {
    return state.showing;
}

// Why a user's change of a field control, a class or place box or Check All cannot be taken now:
// with a comment line, an empty line or no line selected, no field would keep it. Empty while
// an item line is selected. The controls ask it before they change, so a refused change leaves
// them as they were.
QString WhyFieldChangeRefused(const EditorControls& controls);

// The same for the raw edit, in which a comment line is edited: refused only with no line
// selected.
QString WhyRawChangeRefused(const EditorControls& controls);

// Makes the controls ask the two above before every change of the user's: the field controls
// and `boxes` the first, the raw edit the second.
void RefuseChangesNoLineWouldKeep(const EditorControls& controls, std::span<CheckBox* const> boxes);

// UpdateLineClick: the field that `changed` shows takes its control's value in the selected
// record line, every other byte of which stays as it is.
void RebuildSelectedLine(const EditorControls& controls, EditorState& state,
                         const QObject* changed);

// LEI_ITEMChange: the raw edit's text becomes the selected line.
void StoreRawLine(const EditorControls& controls, EditorState& state);

// ListBoxIClick: show the selected line in the controls. Nothing is stored into the list.
void ShowSelectedLine(const EditorControls& controls, EditorState& state);

// Selects line `index` and shows it, as a user's click selects and shows it.
void SelectLine(const EditorControls& controls, EditorState& state, std::size_t index);

// No line selected, and the editor as at start: every edit empty, no drop-down entry, no box
// checked. No line is selected, so none of these writes reaches a line.
void ShowNoLine(const EditorControls& controls);

// The raw edit lost the focus: after a change by the user the controls show the new line.
void RawLineLeft(const EditorControls& controls, EditorState& state);

} // namespace Tallyforge
