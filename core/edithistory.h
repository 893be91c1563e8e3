#pragma once
// The undo history of the item DB: every change of its lines since the load, as steps that can
// be undone and redone. A step is what one user action changed. Typing into one field of one
// line is many changes but one step: a change merges into the step before it when both replace
// the same line through the same source (a field, or the raw line) and nothing sealed the step
// in between (a selection, an undo or redo, a save). A step that leaves its line as it was is
// dropped. Only the lines a step touched are kept, so the history grows with the changes made,
// not with the file.

#include "core/linebreak.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Tallyforge {

class EditHistory {
public:
    // A line's break before and after a change.
    struct BreakChange {
        LineBreak before = LineBreak::None;
        LineBreak after = LineBreak::None;
    };
    struct Change {
        enum class Kind { Replace, Insert, Delete };
        Kind kind = Kind::Replace;
        std::size_t index = 0;
        std::string before; // the line before the change (Replace, Delete)
        std::string after;  // the line after it (Replace, Insert)
        // The break of the line inserted or deleted; a replaced line keeps its own.
        LineBreak lineBreak = LineBreak::None;
        // An insert after a last line without a break gave that line one, in the same step.
        std::optional<BreakChange> lineBefore;
    };

    // Line `index` went from `before` to `after` through `source` (any number that names where
    // the change came from; equal numbers merge).
    void RecordReplace(std::size_t index, std::string before, std::string after, int source);
    void RecordInsert(std::size_t index, std::string text, LineBreak lineBreak,
                      std::optional<BreakChange> lineBefore = std::nullopt);
    void RecordDelete(std::size_t index, std::string text, LineBreak lineBreak);

    // The next change starts a step of its own.
    void Seal() noexcept { sealed_ = true; }

    // The step to take back, or forwards again; none at either end. The caller applies it to the
    // lines: an undone Replace puts `before` back, an undone Insert removes its line (and gives
    // the line before it its break from before), an undone Delete puts its line back with its
    // break; a redone step does what it did.
    std::optional<Change> Undo();
    std::optional<Change> Redo();

    bool CanUndo() const noexcept { return position_ > 0; }
    bool CanRedo() const noexcept { return position_ < steps_.size(); }

    // A new item DB: no history, and its state is the saved one.
    void Clear();
    // The lines as they stand now are the saved ones.
    void MarkSaved() noexcept;
    // Whether the lines differ from the ones last loaded or saved: the history stands at another
    // step.
    bool Changed() const noexcept { return !saved_ || *saved_ != position_; }

private:
    void Push(Change change, int source);

    struct Step {
        Change change;
        int source;
    };
    std::vector<Step> steps_;
    std::size_t position_ = 0;             // steps applied
    std::optional<std::size_t> saved_ = 0; // steps applied when saved; none when unreachable
    bool sealed_ = true;
};

} // namespace Tallyforge
