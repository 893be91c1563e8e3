#pragma once
// The logic of the handlers that move the selected line into the controls and back:
// selecting a line, rebuilding it from the twenty field controls, and storing raw edits.

#include "flags/flagboxes.h"
#include "toolkit/combobox.h"
#include "toolkit/edit.h"
#include "toolkit/listbox.h"

#include <functional>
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

// The little state the editor keeps across handlers. A selection that fails part way restores
// the line it was reading and holds rebuilds back until the next selection, so no value of the
// previously shown line can reach it.
struct EditorState {
    unsigned rebuilds = 0;     // rebuilds composed so far, to tell whether a selection ran any
    bool rebuildsHeld = false; // set by a failed selection, cleared by the next one
};

// The line as the twenty controls show it: nineteen separators, drop-downs as their index.
std::string ComposeFromControls(const FieldControls& fields);

// UpdateLineClick: rebuild the selected record line from the controls into the raw edit.
void RebuildSelectedLine(const ListBox& list, const FieldControls& fields, Edit& item,
                         EditorState& state);

// LEI_ITEMChange: the raw edit's text becomes the selected line.
void StoreRawLine(ListBox& list, const Edit& item);

// ListBoxIClick: move the selected line into the controls.
void ShowSelectedLine(const SelectionTargets& targets, EditorState& state);
