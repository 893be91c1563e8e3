#pragma once
// The Edit menu's commands on the lines of the list: inserting, duplicating and deleting a line,
// going to an item by its ID, and undo and redo. Each change of the list is one step of the undo
// history; the line a command leaves selected is shown as a click shows it, and when no line is
// left the editor is blank, as at start. Every line keeps its break; a line added takes the
// break of its neighbour (core/linestore.h), and undo and redo give back the bytes exactly.

#include "editor/recordeditor.h"

namespace Tallyforge {

// A new item after the selected line, or at the end when none is selected: its ID one more than
// the largest the lines have had (record/itemid.h), every other field empty but the script "{}".
// It is selected and shown, and the NAME edit takes the keyboard focus.
void InsertNewLine(const EditorControls& controls, EditorState& state);

// The largest item ID of lines just loaded, for EditorState::largestItemId. It reads every
// line, so a load finds it while its work runs apart from the window, and Insert need not.
std::int32_t LargestItemIdOf(const LineStore& lines);

// A copy of the selected line, after it; nothing when no line is selected.
void DuplicateSelectedLine(const EditorControls& controls, EditorState& state);

// The selected line removed once the user agrees; the line that takes its place is selected
// (the one before it, when it was the last).
void DeleteSelectedLine(const EditorControls& controls, EditorState& state);

// Asks for an item ID and selects the first line of the item that has it. An ID that no item
// has is said in the ID window, which stays open for the next try.
void GoToItemId(const EditorControls& controls, EditorState& state);

// The last change taken back, or the last one taken back done again, its line selected; a beep
// when there is none.
void UndoChange(const EditorControls& controls, EditorState& state);
void RedoChange(const EditorControls& controls, EditorState& state);

} // namespace Tallyforge
