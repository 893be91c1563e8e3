#pragma once
// The logic of the handlers that move the selected line into the controls and back:
// selecting a line, rebuilding it from the twenty field controls, and storing raw edits.

#include "flags/flagboxes.h"
#include "toolkit/combobox.h"
#include "toolkit/edit.h"
#include "toolkit/listbox.h"

#include "record/itemline.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

// The twenty field controls, in field order.
struct FieldControls {
    Edit* id;
    Edit* name;
    Edit* jname;
    ComboBox* type;
    Edit* price;
    Edit* sell;
    Edit* weight;
    Edit* atk;
    Edit* def;
    Edit* range;
    Edit* slot;
    Edit* job;
    Edit* upper;
    ComboBox* sex;
    Edit* place;
    Edit* wlv;
    Edit* elv;
    Edit* refineable;
    Edit* view;
    Edit* script;
};

// What a selection needs beyond the list and the edits: the three box groups, reached through
// the form's own mask methods so that every changed box runs its handler.
struct SelectionTargets {
    ListBox* list;
    Edit* item;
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

// The line as the twenty controls show it: nineteen separators, drop-downs as their index.
std::string ComposeFromControls(const FieldControls& fields);

// UpdateLineClick: rebuild the selected record line from the controls into the raw edit.
// `changed` is the control whose change asked for it.
void RebuildSelectedLine(const ListBox& list, const FieldControls& fields, Edit& item,
                         EditorState& state, const QObject* changed);

// LEI_ITEMChange: the raw edit's text becomes the selected line.
void StoreRawLine(ListBox& list, const Edit& item, EditorState& state);

// ListBoxIClick: move the selected line into the controls.
void ShowSelectedLine(const SelectionTargets& targets, EditorState& state);
