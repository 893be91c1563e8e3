#pragma once
// Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z belong to the text edit that has the focus, whatever the
// platform binds them to: there they undo and redo the edit's own typing, and no shortcut of
// the window sees them. Elsewhere they are free for the window's own undo and redo.

class QObject;

namespace Tallyforge {

// From now on, while `owner` lives.
void KeepUndoKeysInEdits(QObject* owner);

} // namespace Tallyforge
