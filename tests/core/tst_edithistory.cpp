// The undo history on its own: what merges into a step, what seals it, and where the saved
// state stands as steps are undone, redone and dropped.

#include "core/edithistory.h"
#include "core/linestore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace Tallyforge;

namespace {

using Kind = EditHistory::Change::Kind;

// Passed as the source of each replace; two replaces of one line merge into one step only when
// their sources match, as WhatEndsAStep checks.
constexpr int kPrice = 5;
constexpr int kSell = 6;

} // namespace

TEST(EditHistory, TypingIntoOneFieldIsOneStep) {
    EditHistory history;
    history.RecordReplace(3, "a,1", "a,12", kPrice);
    history.RecordReplace(3, "a,12", "a,123", kPrice);
    const auto undone = history.Undo();
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->kind, Kind::Replace);
    EXPECT_EQ(undone->index, 3U);
    EXPECT_EQ(undone->before, "a,1");
    EXPECT_EQ(undone->after, "a,123");
    EXPECT_FALSE(history.CanUndo());
}

TEST(EditHistory, WhatEndsAStep) {
    const struct {
        const char* name;
        std::size_t secondIndex;
        int secondSource;
        bool sealBetween;
        int steps;
    } rows[] = {
        {"same line, same field", 1, kPrice, false, 1},
        {"another field", 1, kSell, false, 2},
        {"another line", 2, kPrice, false, 2},
        {"sealed between (a selection, a save)", 1, kPrice, true, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EditHistory history;
        history.RecordReplace(1, "x", "xa", kPrice);
        if (row.sealBetween) {
            history.Seal();
        }
        history.RecordReplace(row.secondIndex, "xa", "xab", row.secondSource);
        int steps = 0;
        // Undo yields an empty result once nothing is left, which ends the count.
        while (history.Undo()) {
            ++steps;
        }
        EXPECT_EQ(steps, row.steps);
    }
}

// When a merged step comes back to its first before ("100" to "1007" to "100"), it is removed
// whole, so Changed is false again. A replace whose before equals its after records nothing.
TEST(EditHistory, AStepBackWhereItBeganIsDropped) {
    EditHistory history;
    history.RecordReplace(0, "100", "1007", kPrice);
    EXPECT_TRUE(history.Changed());
    history.RecordReplace(0, "1007", "100", kPrice);
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.Changed());
    history.RecordReplace(0, "100", "100", kPrice); // no change, no step
    EXPECT_FALSE(history.CanUndo());
}

// Insert and delete never merge with a neighbour, so three records take three undos, last first.
// The insert passed no line-before change, so its lineBefore is empty.
TEST(EditHistory, InsertAndDeleteAreStepsOfTheirOwn) {
    EditHistory history;
    history.RecordInsert(2, "new", LineBreak::Lf);
    history.RecordReplace(2, "new", "newer", kPrice);
    history.RecordDelete(0, "first", LineBreak::Cr);
    const auto removal = history.Undo();
    EXPECT_EQ(removal->kind, Kind::Delete);
    EXPECT_EQ(removal->lineBreak, LineBreak::Cr);
    EXPECT_EQ(history.Undo()->kind, Kind::Replace);
    const auto insert = history.Undo();
    EXPECT_EQ(insert->kind, Kind::Insert);
    EXPECT_EQ(insert->after, "new");
    EXPECT_EQ(insert->lineBreak, LineBreak::Lf);
    EXPECT_FALSE(insert->lineBefore);
    EXPECT_FALSE(history.Undo());
    EXPECT_EQ(history.Redo()->kind, Kind::Insert);
}

// A change applied to the lines as the editor applies it: taken back (`undo`) or done again.
void apply(LineStore& lines, const EditHistory::Change& change, bool undo) {
    // For a replace, undo writes the text from before the step and redo the text after it.
    if (change.kind == Kind::Replace) {
        lines.ReplaceLine(change.index, undo ? change.before : change.after);
        return;
    }
    // True for a redone insert and an undone delete, the two cases that put a line back. The line
    // before first gets the break it had after the step, then the line is inserted with its own
    // break.
    if ((change.kind == Kind::Insert) != undo) {
        if (change.lineBefore) {
            lines.SetBreak(change.index - 1, change.lineBefore->after);
        }
        lines.InsertLine(change.index, undo ? change.before : change.after, change.lineBreak);
        return;
    }
    // Undoing an insert or redoing a delete removes the line, then gives the line before the break
    // it had before the step.
    lines.DeleteLine(change.index);
    if (change.lineBefore) {
        lines.SetBreak(change.index - 1, change.lineBefore->before);
    }
}

// A change made and recorded as the editor makes it.
struct Editing {
    // Held by reference, so the store and the history must outlive this.
    LineStore& lines;
    EditHistory& history;

    // Asks the store which breaks the new line and the line before it need. The old break of the
    // line before is read before SetBreak changes it, so that undo can put it back. In "1\n2\n3",
    // adding at 3 gives the breakless "3" a "\n" and leaves "new" breakless.
    void Add(std::size_t index, const std::string& text) {
        const LineStore::AddedBreaks breaks = lines.BreaksForAddedLine(index);
        std::optional<EditHistory::BreakChange> lineBefore;
        if (breaks.lineBefore) {
            lineBefore = EditHistory::BreakChange{lines.Break(index - 1), *breaks.lineBefore};
        }
        history.RecordInsert(index, text, breaks.line, lineBefore);
        if (breaks.lineBefore) {
            lines.SetBreak(index - 1, *breaks.lineBefore);
        }
        lines.InsertLine(index, text, breaks.line);
    }
    // The text and break are read from the store, so they are recorded before the line is deleted.
    void Remove(std::size_t index) {
        history.RecordDelete(index, std::string(lines.Line(index)), lines.Break(index));
        lines.DeleteLine(index);
    }
    // Seal after each record makes every Replace a step of its own, even on the same line and
    // source.
    void Replace(std::size_t index, const std::string& text) {
        history.RecordReplace(index, std::string(lines.Line(index)), text, kPrice);
        history.Seal();
        lines.ReplaceLine(index, text);
    }
};

// Gathers every piece the store writes into one string; the sink returns true for each piece.
std::string fileTextOf(const LineStore& lines) {
    std::string text;
    lines.WriteFileText(64, [&text](const char* bytes, std::size_t size) {
        text.append(bytes, size);
        return true;
    });
    return text;
}

// Copies the bytes into a buffer of the same size and builds the store from it.
LineStore storeOf(const std::string& text) {
    ByteBuffer buffer(text.size());
    std::copy(text.begin(), text.end(), buffer.data());
    return LineStore::FromFileText(std::move(buffer));
}

// Undo gives back the bytes as they were before each step, breaks included (a breakless last
// line that an insert after it gave a break loses it again in the same step), and redo the
// bytes as they were after it.
TEST(EditHistory, UndoAndRedoRestoreTheBytes) {
    // Each row gives the starting bytes, the edits made, and the bytes expected after them.
    const struct {
        const char* name;
        std::string text;
        std::function<void(Editing&)> edit;
        std::string edited;
    } rows[] = {
        {"insert after a breakless last line", "1\n2\n3", [](Editing& e) { e.Add(3, "new"); },
         "1\n2\n3\nnew"},
        {"insert before a breakless only line", "1", [](Editing& e) { e.Add(0, "new"); },
         "new\r\n1"},
        {"inserts, then the breakless end deleted", "1\r2\r3\r\n4",
         [](Editing& e) { e.Add(4, "x"), e.Add(5, "y"), e.Remove(5), e.Remove(0); },
         "2\r3\r\n4\rx\r"},
        {"replace, delete and insert in a mixed file", "1\r\n2\n3\r4\n",
         [](Editing& e) { e.Replace(1, "two"), e.Remove(2), e.Add(0, "zero"), e.Replace(3, "4"); },
         "zero\r\n1\r\ntwo\n4\n"},
        {"into an empty list", "", [](Editing& e) { e.Add(0, "1"), e.Add(1, "2"); }, "1\r\n2\r\n"},
        {"every line deleted", "1\r2", [](Editing& e) { e.Remove(1), e.Remove(0); }, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LineStore lines = storeOf(row.text);
        EditHistory history;
        Editing editing{lines, history};
        row.edit(editing);
        EXPECT_EQ(fileTextOf(lines), row.edited);
        // Each step taken back gives the bytes the one before it left.
        std::vector<std::string> undone{fileTextOf(lines)};
        // After the edits, undone holds the text, then the text after each undo. For "1\r2" it
        // ends as "", "1\r", "1\r2". Each redo pops the last entry and must match the entry that
        // is then last.
        while (const auto change = history.Undo()) {
            apply(lines, *change, true);
            undone.push_back(fileTextOf(lines));
        }
        EXPECT_EQ(undone.back(), row.text);
        while (const auto change = history.Redo()) {
            apply(lines, *change, false);
            undone.pop_back();
            EXPECT_EQ(fileTextOf(lines), undone.back());
        }
        EXPECT_EQ(fileTextOf(lines), row.edited);
        // The size the store reports must agree with the bytes it writes.
        EXPECT_EQ(lines.FileTextSize(), row.edited.size());
    }
}

// MarkSaved remembers the current position, and Changed is true wherever the history stands
// elsewhere. Recording after an undo drops the redo steps, so the saved position can no longer be
// reached. Clear empties the history and counts as saved.
TEST(EditHistory, TheSavedState) {
    EditHistory history;
    history.RecordReplace(0, "a", "b", kPrice);
    history.MarkSaved();
    EXPECT_FALSE(history.Changed());
    history.RecordReplace(0, "b", "c", kPrice); // the save sealed the step before
    EXPECT_TRUE(history.Changed());
    history.Undo();
    EXPECT_FALSE(history.Changed());
    history.Undo();
    EXPECT_TRUE(history.Changed());
    // A new change where the saved state could still be redone makes it unreachable.
    history.RecordReplace(0, "a", "z", kSell);
    EXPECT_TRUE(history.Changed());
    history.Undo();
    EXPECT_TRUE(history.Changed());
    ASSERT_TRUE(history.Redo());
    EXPECT_TRUE(history.Changed());
    history.Clear();
    EXPECT_FALSE(history.Changed());
    EXPECT_FALSE(history.CanUndo());
}
